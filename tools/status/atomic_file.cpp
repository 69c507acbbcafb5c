#include "atomic_file.h"

#include <windows.h>

namespace {

// A reader that holds the target open without delete sharing makes the move
// fail for a moment; it is tried again a bounded number of times.
constexpr int kMaxMoveAttempts = 50;
constexpr DWORD kMoveRetryDelayMs = 20;
constexpr wchar_t kTemporarySuffix[] = L".tmp-";

// Beside the target, so that the move stays on one volume and is a rename;
// named after the process so that two writers do not share it.
std::wstring TemporaryPath(const std::wstring& path)
{
    return path + kTemporarySuffix + std::to_wstring(GetCurrentProcessId());
}

bool WriteWholeFile(const std::wstring& path, std::string_view bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool written = true;
    while (written && !bytes.empty()) {
        constexpr std::size_t kMaxPieceBytes = std::size_t{1} << 20;
        const std::size_t pieceBytes = bytes.size() < kMaxPieceBytes ? bytes.size() : kMaxPieceBytes;
        DWORD writtenBytes = 0;
        written = WriteFile(file, bytes.data(), static_cast<DWORD>(pieceBytes), &writtenBytes, nullptr) &&
                  writtenBytes != 0;
        bytes.remove_prefix(writtenBytes);
    }
    // On disk before it takes the target's place, so that a crash leaves the
    // old text or the new one.
    written = written && FlushFileBuffers(file);
    CloseHandle(file);
    return written;
}

bool MoveOver(const std::wstring& from, const std::wstring& to)
{
    for (int attempt = 0; attempt < kMaxMoveAttempts; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
            return false;
        }
        Sleep(kMoveRetryDelayMs);
    }
    return false;
}

}  // namespace

bool ReplaceFileContents(const std::wstring& path, std::string_view bytes)
{
    const std::wstring temporary = TemporaryPath(path);
    if (WriteWholeFile(temporary, bytes) && MoveOver(temporary, path)) {
        return true;
    }
    DeleteFileW(temporary.c_str());
    return false;
}
