// The announcement format read the plain way, for the tests alone: byte by
// byte, std::string::find, 32-bit positions that wrap, substrings clamped to
// the text. Nothing here is tuned; the fuzzer and the parser tests hold the
// program's parser to what this gives, widened through code page 1252.
#pragma once

#include "playback_notice.h"
#include "reference_widening.h"

#include <cstdint>
#include <optional>
#include <string>

namespace reference {

inline const std::string kTag = "ZUNE";
inline const std::string kSeparator = "\\0";
inline constexpr std::uint32_t kStopBackslashCount = 4;
inline constexpr std::uint32_t kNotFound = 0xFFFFFFFF;
inline constexpr int kFieldsBeforeTitle = 4;

struct Narrowed {
    std::string text;
    std::uint32_t backslashCount = 0;
};

inline Narrowed Narrow(const void* data, std::uint32_t byteCount)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t stride = 1;
    if (byteCount > 2 && bytes[1] == 0) {
        stride = 2;
    }
    Narrowed narrowed;
    // A 64-bit index: a 32-bit one would wrap past the largest odd count.
    for (std::uint64_t i = 0; i < byteCount; i += stride) {
        narrowed.text += static_cast<char>(bytes[i]);
        if (bytes[i] == '\\') {
            narrowed.backslashCount += 1;
        }
    }
    return narrowed;
}

// The first separator at `from` or later, as a 32-bit position.
inline std::uint32_t Find(const std::string& text, std::uint32_t from)
{
    const std::size_t found = text.find(kSeparator, from);
    return found == std::string::npos ? kNotFound : static_cast<std::uint32_t>(found);
}

// At most `length` bytes from `start`, never past the end of the text.
inline std::string Clamped(const std::string& text, std::uint32_t start, std::uint32_t length)
{
    if (start > text.size()) {
        return {};
    }
    return text.substr(start, length);
}

// The field after the separator at `opening`; `opening` becomes the
// separator that closes it.
inline std::wstring NextField(const std::string& text, std::uint32_t& opening)
{
    const std::uint32_t start = opening + 2;
    const std::uint32_t closing = Find(text, opening + 1);
    std::string field = Clamped(text, start, closing - start);
    opening = closing;
    field = field.substr(0, field.find('\0'));
    return Widen1252(field);
}

inline std::optional<PlaybackNotice> Parse(const void* data, std::uint32_t byteCount)
{
    const Narrowed narrowed = Narrow(data, byteCount);
    const std::string& text = narrowed.text;
    if (text.substr(0, kTag.size()) != kTag) {
        return std::nullopt;
    }
    if (narrowed.backslashCount == kStopBackslashCount) {
        return PlaybackNotice{NoticeKind::Stopped, L"", L"", L""};
    }
    std::uint32_t position = kNotFound;
    for (int search = 0; search < kFieldsBeforeTitle; ++search) {
        position = Find(text, position + 1);
        if (position == kNotFound) {
            break;
        }
    }
    PlaybackNotice notice{NoticeKind::Playing, L"", L"", L""};
    notice.title = NextField(text, position);
    notice.artist = NextField(text, position);
    notice.album = NextField(text, position);
    return notice;
}

}  // namespace reference
