/*
 * Reads a stretch of a file at a given offset and asks for its size, handing back Win32 error
 * codes.
 */
#include "file_bytes.h"

#include <algorithm>

namespace {

// ReadFile takes a DWORD count.
constexpr std::size_t kMaxPieceByteCount = std::size_t{1} << 24;

}  // namespace

DWORD ReadBytesAt(HANDLE file, std::uint64_t offset, std::size_t byteCount, std::string& bytes)
{
    bytes.resize(byteCount);
    std::size_t readCount = 0;
    // A read may give less than asked, so each pass goes on from the count reached. 40 MiB takes
    // at least three reads: 16, 16 and 8.
    while (readCount < byteCount) {
        const std::size_t pieceCount = std::min(byteCount - readCount, kMaxPieceByteCount);
        const std::uint64_t at = offset + readCount;
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD pieceRead = 0;
        if (!ReadFile(file, bytes.data() + readCount, static_cast<DWORD>(pieceCount), &pieceRead, &place)) {
            const DWORD error = GetLastError();
            // With an offset given in OVERLAPPED, a read at the file's end fails with this error
            // instead of giving zero bytes; both mean a short result, not a failure.
            if (error == ERROR_HANDLE_EOF) {
                break;
            }
            bytes.resize(readCount);
            return error;
        }
        if (pieceRead == 0) {
            break;
        }
        readCount += pieceRead;
    }
    bytes.resize(readCount);
    return ERROR_SUCCESS;
}

DWORD FileSize(HANDLE file, std::uint64_t& byteCount)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        return GetLastError();
    }
    byteCount = static_cast<std::uint64_t>(size.QuadPart);
    return ERROR_SUCCESS;
}
