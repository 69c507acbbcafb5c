/*
 * Makes one pass over the status key and turns the raw registry data into a StatusRead.
 * ReadStatusValues hands one fault text to ReadFlag and ReadText; both fetch bytes through
 * ReadData, check the type and append what is wrong, and a fault still empty at the end makes the
 * read Sound. The four values are read one after another, not as a unit, so a pass during a write
 * can mix old and new; ReadArmedKey repeats passes until the key is quiet.
 */
#include "status_key_reader.h"

#include "program_contract.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

// A value that grows between the size query and the read is asked for again,
// a bounded number of times.
constexpr int kMaxSizeRetries = 8;

struct TypeName {
    DWORD type;
    const wchar_t* name;
};

constexpr std::array kTypeNames{
    TypeName{REG_NONE, L"REG_NONE"},
    TypeName{REG_SZ, L"REG_SZ"},
    TypeName{REG_EXPAND_SZ, L"REG_EXPAND_SZ"},
    TypeName{REG_BINARY, L"REG_BINARY"},
    TypeName{REG_DWORD, L"REG_DWORD"},
    TypeName{REG_DWORD_BIG_ENDIAN, L"REG_DWORD_BIG_ENDIAN"},
    TypeName{REG_LINK, L"REG_LINK"},
    TypeName{REG_MULTI_SZ, L"REG_MULTI_SZ"},
    TypeName{REG_QWORD, L"REG_QWORD"},
};

// Types outside the table are shown by number, such as "type 8", so that a fault still tells what
// was found.
std::wstring NameOfType(DWORD type)
{
    for (const TypeName& known : kTypeNames) {
        if (known.type == type) {
            return known.name;
        }
    }
    return L"type " + std::to_wstring(type);
}

// Joins problems with commas, as in "Playing is missing, Title is missing"; the text stays empty
// only while nothing is wrong.
void AddFault(std::wstring& fault, const std::wstring& problem)
{
    if (!fault.empty()) {
        fault += L", ";
    }
    fault += problem;
}

// The data of one value; false when it is missing or cannot be read.
bool ReadData(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data)
{
    DWORD byteCount = 0;
    // Without a buffer the call only reports the type and the size.
    LSTATUS result = RegQueryValueExW(key, name, nullptr, &type, nullptr, &byteCount);
    for (int attempt = 0; result == ERROR_SUCCESS && attempt < kMaxSizeRetries; ++attempt) {
        data.resize(byteCount);
        result = RegQueryValueExW(key, name, nullptr, &type, data.data(), &byteCount);
        if (result == ERROR_SUCCESS) {
            // The value may have shrunk since the size query; byteCount now holds what was really
            // read.
            data.resize(byteCount);
            return true;
        }
        // The value grew in between. The failed call has put the new size in byteCount, so success
        // is restored to let the loop resize and try again; any other error ends it.
        if (result == ERROR_MORE_DATA) {
            result = ERROR_SUCCESS;
        }
    }
    return false;
}

// Seven bytes give three units; the odd byte is dropped.
std::wstring TextOf(const std::vector<BYTE>& data)
{
    // The stored data need not end with a NUL, nor hold an even byte count.
    const std::size_t unitCount = data.size() / sizeof(wchar_t);
    std::wstring text(unitCount, L'\0');
    if (unitCount != 0) {
        memcpy(text.data(), data.data(), unitCount * sizeof(wchar_t));
    }
    // Cuts at the first NUL, which removes the terminator and anything stored behind it. A wstring
    // would otherwise keep them as part of the text.
    const std::size_t end = text.find(L'\0');
    if (end != std::wstring::npos) {
        text.resize(end);
    }
    return text;
}

// A text value; adds to the fault when it is missing or not a string.
std::wstring ReadText(HKEY key, const wchar_t* name, std::wstring& fault)
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!ReadData(key, name, type, data)) {
        AddFault(fault, std::wstring(name) + L" is missing");
        return {};
    }
    // REG_EXPAND_SZ passes as text too, but names such as %PATH% in it stay as stored.
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        AddFault(fault, std::wstring(name) + L" is " + NameOfType(type) + L", not REG_SZ");
        return {};
    }
    return TextOf(data);
}

bool ReadFlag(HKEY key, std::wstring& fault)
{
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    DWORD flag = 0;
    if (!ReadData(key, kPlayingValueName, type, data)) {
        AddFault(fault, std::wstring(kPlayingValueName) + L" is missing");
    } else if (type != REG_DWORD) {
        AddFault(fault, std::wstring(kPlayingValueName) + L" is " + NameOfType(type) + L", not REG_DWORD");
    } else if (data.size() != sizeof(flag)) {
        // The registry keeps whatever byte count a writer gave, so the type alone does not prove
        // that four bytes are there to copy.
        AddFault(fault, std::wstring(kPlayingValueName) + L" is a REG_DWORD of " + std::to_wstring(data.size()) +
                            L" bytes, not 4");
    } else {
        memcpy(&flag, data.data(), sizeof(flag));
    }
    // Any value but zero counts as playing; after a fault the flag is still 0.
    return flag != 0;
}

}  // namespace

RegistryKey OpenStatusKey(REGSAM access)
{
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStatusKeyPath, 0, access, key.Receive()) != ERROR_SUCCESS) {
        // Every failure ends here, a refused access as well as a missing key, and the caller gets
        // an empty key to test for.
        key.Release();
    }
    return key;
}

StatusRead ReadStatusValues(HKEY key)
{
    StatusRead read;
    // All four are read even after a fault, so that the text names each bad value and not just the
    // first.
    read.status.playing = ReadFlag(key, read.fault);
    read.status.title = ReadText(key, kTitleValueName, read.fault);
    read.status.artist = ReadText(key, kArtistValueName, read.fault);
    read.status.album = ReadText(key, kAlbumValueName, read.fault);
    read.state = read.fault.empty() ? KeyState::Sound : KeyState::Faulty;
    if (read.state == KeyState::Faulty) {
        // Drops the values that did read well, so that no half of a track is shown.
        read.status = {};
    }
    return read;
}

std::optional<std::wstring> KeyWriteTime(HKEY key)
{
    FILETIME written{};
    SYSTEMTIME utc{};
    // The time belongs to the key as a whole, not to one value. The text below keeps whole
    // seconds, so two writes within one second look alike.
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &written) != ERROR_SUCCESS ||
        !FileTimeToSystemTime(&written, &utc)) {
        return std::nullopt;
    }
    wchar_t text[32] = {};
    swprintf(text, std::size(text), L"%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth, utc.wDay, utc.wHour,
             utc.wMinute, utc.wSecond);
    return std::wstring(text);
}
