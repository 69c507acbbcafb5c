#include "atomic_file.h"

#include "owned.h"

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

DWORD WriteWholeFile(const std::wstring& path, std::string_view bytes)
{
    const UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return GetLastError();
    }
    DWORD error = ERROR_SUCCESS;
    while (error == ERROR_SUCCESS && !bytes.empty()) {
        constexpr std::size_t kMaxPieceBytes = std::size_t{1} << 20;
        const std::size_t pieceBytes = bytes.size() < kMaxPieceBytes ? bytes.size() : kMaxPieceBytes;
        DWORD writtenBytes = 0;
        if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(pieceBytes), &writtenBytes, nullptr)) {
            error = GetLastError();
        } else if (writtenBytes == 0) {
            error = ERROR_WRITE_FAULT;
        }
        bytes.remove_prefix(writtenBytes);
    }
    // On disk before it takes the target's place, so that a crash leaves the
    // old text or the new one.
    if (error == ERROR_SUCCESS && !FlushFileBuffers(file.get())) {
        error = GetLastError();
    }
    return error;
}

DWORD MoveOver(const std::wstring& from, const std::wstring& to)
{
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kMaxMoveAttempts; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return ERROR_SUCCESS;
        }
        error = GetLastError();
        // Wine refuses the move with ERROR_ACCESS_DENIED while any reader
        // holds the target open, whatever its sharing; Windows only while
        // the reader did not share delete access.
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
            return error;
        }
        Sleep(kMoveRetryDelayMs);
    }
    return error;
}

}  // namespace

DWORD ReplaceFileContents(const std::wstring& path, std::string_view bytes)
{
    const std::wstring temporary = TemporaryPath(path);
    DWORD error = WriteWholeFile(temporary, bytes);
    if (error == ERROR_SUCCESS) {
        error = MoveOver(temporary, path);
    }
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
    }
    return error;
}
