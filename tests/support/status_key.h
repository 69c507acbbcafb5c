// Reads the status key back the way any other program of the user would, and
// checks it value by value: type, stored size and data.
#pragma once

#include "program_contract.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace status_key {

struct StoredValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

inline std::optional<StoredValue> ReadValue(const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStatusKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    StoredValue value;
    DWORD byteCount = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &byteCount);
    if (status == ERROR_SUCCESS) {
        value.data.resize(byteCount);
        status = RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &byteCount);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// The text of a string value without its NUL, or "(missing)" when there is
// none.
inline std::wstring StoredString(const wchar_t* name)
{
    const auto value = ReadValue(name);
    if (!value || value->data.size() < sizeof(wchar_t)) {
        return L"(missing)";
    }
    return std::wstring(reinterpret_cast<const wchar_t*>(value->data.data()),
                        value->data.size() / sizeof(wchar_t) - 1);
}

// The four values as another program reads them, or nothing while one is
// missing or of another type: for a test that waits for a state to arrive.
struct Status {
    DWORD playing = 0;
    std::wstring title;
    std::wstring artist;
    std::wstring album;
    bool operator==(const Status&) const = default;
};

inline std::optional<Status> ReadStatus()
{
    const auto flag = ReadValue(kPlayingValueName);
    if (!flag || flag->type != REG_DWORD || flag->data.size() != sizeof(DWORD)) {
        return std::nullopt;
    }
    Status status;
    memcpy(&status.playing, flag->data.data(), sizeof(status.playing));
    for (const auto& [name, text] : {std::pair{kTitleValueName, &status.title},
                                     std::pair{kArtistValueName, &status.artist},
                                     std::pair{kAlbumValueName, &status.album}}) {
        const auto value = ReadValue(name);
        if (!value || value->type != REG_SZ || value->data.size() < sizeof(wchar_t)) {
            return std::nullopt;
        }
        *text = std::wstring(reinterpret_cast<const wchar_t*>(value->data.data()),
                             value->data.size() / sizeof(wchar_t) - 1);
    }
    return status;
}

inline bool KeyExists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStatusKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Every test starts from a user who never had the key.
inline void Delete()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kStatusKeyPath);
    ASSERT_FALSE(KeyExists()) << "the status key could not be removed";
}

// A REG_SZ of exactly (units + 1) * 2 bytes that holds `expected` and its NUL.
inline void ExpectString(const wchar_t* name, const std::wstring& expected)
{
    SCOPED_TRACE(testing::Message() << "value \"" << std::string(name, name + wcslen(name)) << "\"");
    const auto value = ReadValue(name);
    ASSERT_TRUE(value.has_value()) << "value missing";
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    ASSERT_EQ(value->data.size(), (expected.size() + 1) * sizeof(wchar_t));
    const auto* units = reinterpret_cast<const wchar_t*>(value->data.data());
    EXPECT_TRUE(std::wstring(units, expected.size()) == expected) << "the text differs";
    EXPECT_EQ(units[expected.size()], L'\0') << "the terminating NUL is missing";
}

inline void ExpectFlag(DWORD expected)
{
    const auto value = ReadValue(kPlayingValueName);
    ASSERT_TRUE(value.has_value()) << "value \"Playing\" missing";
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_DWORD));
    ASSERT_EQ(value->data.size(), sizeof(DWORD));
    DWORD flag = 0;
    memcpy(&flag, value->data.data(), sizeof(flag));
    EXPECT_EQ(flag, expected) << "value \"Playing\"";
}

inline void ExpectStatus(DWORD playing, const std::wstring& title, const std::wstring& artist,
                         const std::wstring& album)
{
    ExpectFlag(playing);
    ExpectString(kTitleValueName, title);
    ExpectString(kArtistValueName, artist);
    ExpectString(kAlbumValueName, album);
}

}  // namespace status_key

// Reports failures at the caller's line.
#define EXPECT_STATUS(playing, title, artist, album)                    \
    do {                                                                \
        SCOPED_TRACE("status key as expected here");                    \
        status_key::ExpectStatus((playing), (title), (artist), (album)); \
    } while (0)
