#include "notice_parser.h"

#include "ansi_text.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Positions are 32-bit, as the player's own arithmetic on the text is: a search
// that finds nothing yields all ones, and the next field then starts at index 1
// (all ones + 2). Announcements that carry fewer separators than a playing one
// rely on that wrap for what their fields hold.
using Position = std::uint32_t;
constexpr Position kNotFound = 0xFFFFFFFF;
constexpr Position kFieldsBeforeTitle = 4;
// The most units whose backslashes a byte-wide counter can hold.
constexpr std::size_t kCountBlockUnits = 255;

// The byte of one character: the whole byte for 8-bit text, the low byte of
// a UTF-16LE code unit. Units are read whole so that the loop below works on
// contiguous memory and can be vectorised.
template <std::uint32_t Stride>
unsigned char CharacterAt(const unsigned char* bytes, std::size_t index)
{
    if constexpr (Stride == 1) {
        return bytes[index];
    } else {
        std::uint16_t unit = 0;
        std::memcpy(&unit, bytes + index * Stride, sizeof(unit));
        return static_cast<unsigned char>(unit & 0xFF);
    }
}

template <std::uint32_t Stride>
void NarrowWithStride(const unsigned char* bytes, std::size_t byteCount, NarrowedText& narrowed)
{
    const std::size_t unitCount = (byteCount + Stride - 1) / Stride;
    // With an odd byte count the last unit has only its low byte.
    const std::size_t wholeUnits = byteCount / Stride;
    std::uint32_t backslashCount = 0;
    narrowed.text.resize_and_overwrite(unitCount, [&](char* out, std::size_t) {
        // The count lives in locals of its own, since a char store may alias
        // any object: a captured counter would be reloaded and stored for
        // every byte, and the loop could not be vectorised. Each block counts
        // in a byte-wide counter, so one vector register holds sixteen counts.
        std::uint32_t count = 0;
        for (std::size_t block = 0; block < wholeUnits; block += kCountBlockUnits) {
            const std::size_t blockEnd = std::min(wholeUnits, block + kCountBlockUnits);
            std::uint8_t blockCount = 0;
            for (std::size_t i = block; i < blockEnd; ++i) {
                const unsigned char byte = CharacterAt<Stride>(bytes, i);
                out[i] = static_cast<char>(byte);
                blockCount = static_cast<std::uint8_t>(blockCount + (byte == '\\' ? 1 : 0));
            }
            count += blockCount;
        }
        if (wholeUnits < unitCount) {
            const unsigned char byte = bytes[wholeUnits * Stride];
            out[wholeUnits] = static_cast<char>(byte);
            count += byte == '\\' ? 1u : 0u;
        }
        backslashCount = count;
        return unitCount;
    });
    narrowed.backslashCount = backslashCount;
}

// The first separator at `from` or later. memchr finds each backslash, and
// only the byte after it is compared: the same answer as
// text.find(kFieldSeparator, from), which walks the text byte by byte.
Position FindSeparator(std::string_view text, Position from)
{
    std::size_t at = from;
    while (at < text.size()) {
        const void* found = std::memchr(text.data() + at, kFieldSeparator[0], text.size() - at);
        if (found == nullptr) {
            break;
        }
        const auto index = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (index + 1 < text.size() && text[index + 1] == kFieldSeparator[1]) {
            return static_cast<Position>(index);
        }
        at = index + 1;
    }
    return kNotFound;
}

// The field that follows the separator at `opening` (or index 1 when that is
// kNotFound), up to the next separator or the end of the text, cut at its first
// NUL and widened. Returns the position of the closing separator in `closing`.
std::wstring TakeField(std::string_view text, Position opening, Position& closing)
{
    const Position start = opening + 2;
    closing = FindSeparator(text, opening + 1);
    const Position unitCount = closing - start;

    if (start >= text.size()) {
        return {};
    }
    std::string_view field = text.substr(start, unitCount);
    if (const void* nul = std::memchr(field.data(), '\0', field.size())) {
        field = field.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - field.data()));
    }
    return WidenAnsi(field.data(), field.size());
}

std::optional<PlaybackNotice> ParseNarrowed(const NarrowedText& narrowed)
{
    const std::string_view text = narrowed.text;
    if (!text.starts_with(kNoticeTag)) {
        return std::nullopt;
    }
    if (narrowed.backslashCount == kStopBackslashCount) {
        return PlaybackNotice{NoticeKind::Stopped, {}, {}, {}};
    }

    Position separator = kNotFound;
    for (Position skipped = 0; skipped < kFieldsBeforeTitle; ++skipped) {
        separator = FindSeparator(text, separator + 1);
        if (separator == kNotFound) {
            break;
        }
    }
    PlaybackNotice notice{NoticeKind::Playing, {}, {}, {}};
    notice.title = TakeField(text, separator, separator);
    notice.artist = TakeField(text, separator, separator);
    notice.album = TakeField(text, separator, separator);
    return notice;
}

}  // namespace

NarrowedText NarrowPayload(const void* data, std::uint32_t byteCount)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    NarrowedText narrowed;
    if (byteCount > 2 && bytes[1] == 0) {
        NarrowWithStride<2>(bytes, byteCount, narrowed);
    } else {
        NarrowWithStride<1>(bytes, byteCount, narrowed);
    }
    return narrowed;
}

std::optional<PlaybackNotice> ParseNotice(const void* data, std::uint32_t byteCount)
{
    if (data == nullptr) {
        return std::nullopt;
    }
    // The one place where the intake meets a failed allocation: a payload as
    // large as the 32-bit byte count allows may need more memory than the
    // process can have, and such an announcement is dropped like any other
    // that cannot be read. Below this point every allocation is a plain
    // std::string or std::wstring.
    try {
        return ParseNarrowed(NarrowPayload(data, byteCount));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
