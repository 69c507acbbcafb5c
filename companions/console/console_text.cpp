/*
 * Converts between UTF-16 and UTF-8 and writes text to a standard stream. WriteText chooses the
 * route: a console gets the UTF-16 units directly, any other stream gets the bytes that ToUtf8
 * makes. Both write loops run until the text is used up or a call fails or makes no progress.
 */
#include "console_text.h"

#include <climits>

namespace {

// WriteConsoleW and WriteFile take 32-bit counts; longer text goes in pieces.
constexpr std::size_t kMaxPieceUnits = std::size_t{1} << 20;
constexpr std::size_t kMaxPieceBytes = std::size_t{1} << 20;

// GetConsoleMode succeeds only for a console handle, so its failure marks a pipe or a file; the
// mode itself is not used.
bool IsConsole(HANDLE stream)
{
    DWORD mode = 0;
    return GetConsoleMode(stream, &mode) != 0;
}

bool WriteConsoleUnits(HANDLE console, std::wstring_view text)
{
    while (!text.empty()) {
        const std::size_t pieceUnits = text.size() < kMaxPieceUnits ? text.size() : kMaxPieceUnits;
        DWORD writtenUnits = 0;
        // A call may take fewer units than offered, so the loop advances by the count written.
        // Zero counts as failure, or the loop would never end.
        if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(pieceUnits), &writtenUnits, nullptr) ||
            writtenUnits == 0) {
            return false;
        }
        text.remove_prefix(writtenUnits);
    }
    return true;
}

// A piece may end inside a UTF-8 sequence; that does no harm, as the stream joins the bytes again.
bool WriteBytes(HANDLE stream, std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t pieceBytes = bytes.size() < kMaxPieceBytes ? bytes.size() : kMaxPieceBytes;
        DWORD writtenBytes = 0;
        if (!WriteFile(stream, bytes.data(), static_cast<DWORD>(pieceBytes), &writtenBytes, nullptr) ||
            writtenBytes == 0) {
            return false;
        }
        bytes.remove_prefix(writtenBytes);
    }
    return true;
}

}  // namespace

std::string ToUtf8(std::wstring_view text)
{
    std::string utf8;
    while (!text.empty()) {
        std::size_t pieceUnits = text.size() < kMaxPieceUnits ? text.size() : kMaxPieceUnits;
        // A surrogate pair is never split between two pieces.
        if (pieceUnits < text.size() && IS_HIGH_SURROGATE(text[pieceUnits - 1])) {
            // With a high surrogate as the last of 1048576 units, this piece takes 1048575 and the
            // pair opens the next one.
            --pieceUnits;
        }
        const int unitCount = static_cast<int>(pieceUnits);
        // The first call only measures. The length is passed explicitly, so embedded nulls are
        // converted too and no terminator is added.
        const int byteCount = WideCharToMultiByte(CP_UTF8, 0, text.data(), unitCount, nullptr, 0, nullptr, nullptr);
        if (byteCount > 0) {
            const std::size_t start = utf8.size();
            utf8.resize(start + static_cast<std::size_t>(byteCount));
            WideCharToMultiByte(CP_UTF8, 0, text.data(), unitCount, utf8.data() + start, byteCount, nullptr,
                                nullptr);
        }
        text.remove_prefix(pieceUnits);
    }
    return utf8;
}

std::optional<std::wstring> FromUtf8(std::string_view bytes)
{
    // Handled apart because MultiByteToWideChar fails on a zero length, which would make empty
    // text look like invalid UTF-8.
    if (bytes.empty()) {
        return std::wstring{};
    }
    // The API counts in int; a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    const int byteCount = static_cast<int>(bytes.size());
    // MB_ERR_INVALID_CHARS makes malformed bytes fail with 0 instead of being replaced.
    const int unitCount = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), byteCount, nullptr, 0);
    if (unitCount <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(unitCount), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), byteCount, wide.data(), unitCount);
    return wide;
}

bool WriteText(DWORD standardStream, std::wstring_view text)
{
    const HANDLE stream = GetStdHandle(standardStream);
    // GetStdHandle gives null when the process has no such stream and INVALID_HANDLE_VALUE when
    // the call fails.
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (IsConsole(stream)) {
        return WriteConsoleUnits(stream, text);
    }
    return WriteBytes(stream, ToUtf8(text));
}
