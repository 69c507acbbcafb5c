// Scratch folders and whole-file reads for tests that check files on disk.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace files {

// The whole file, or nothing when it cannot be opened. Opened with every
// sharing mode, so that it can be read while another process replaces it.
inline std::optional<std::string> ReadWholeFile(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    DWORD byteCount = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &byteCount, nullptr) && byteCount != 0) {
        bytes.append(buffer, byteCount);
    }
    CloseHandle(file);
    return bytes;
}

inline void WriteWholeFile(const std::wstring& path, const std::string& bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "could not create a file for the test";
    DWORD byteCount = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &byteCount, nullptr);
    CloseHandle(file);
}

// A fresh folder under the temporary folder, removed with what it holds when
// the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::wstring& purpose)
    {
        static int counter = 0;
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"trackbeacon-" + purpose + L"-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + std::to_wstring(++counter);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        for (const std::wstring& name : Entries()) {
            DeleteFileW((path_ + L"\\" + name).c_str());
        }
        RemoveDirectoryW(path_.c_str());
    }

    const std::wstring& path() const { return path_; }

    // The names in the folder, but for "." and "..".
    std::vector<std::wstring> Entries() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") {
                names.push_back(name);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

private:
    std::wstring path_;
};

}  // namespace files
