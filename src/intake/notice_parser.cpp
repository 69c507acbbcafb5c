#include "notice_parser.h"

#include "ansi_text.h"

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

template <std::uint32_t Stride>
void NarrowWithStride(const unsigned char* bytes, std::size_t unitCount, NarrowedText& narrowed)
{
    std::uint32_t backslashCount = 0;
    narrowed.text.resize_and_overwrite(unitCount, [&](char* out, std::size_t) {
        // The count lives in a local of its own: a char store may alias any
        // object, so a captured counter would be reloaded and stored for every
        // byte, and the loop could not be vectorised.
        std::uint32_t count = 0;
        for (std::size_t i = 0; i < unitCount; ++i) {
            const unsigned char byte = bytes[i * Stride];
            out[i] = static_cast<char>(byte);
            count += byte == '\\' ? 1u : 0u;
        }
        backslashCount = count;
        return unitCount;
    });
    narrowed.backslashCount = backslashCount;
}

Position FindSeparator(std::string_view text, Position from)
{
    const std::size_t found = text.find(kFieldSeparator, from);
    return found == std::string_view::npos ? kNotFound : static_cast<Position>(found);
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
        NarrowWithStride<2>(bytes, (std::size_t{byteCount} + 1) / 2, narrowed);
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
