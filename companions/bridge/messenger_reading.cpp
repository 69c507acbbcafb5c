#include "messenger_reading.h"

#include "ansi_text.h"
#include "ascii_text.h"
#include "notice_parser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Where TrackBeacon reads its fields, counted from 0: the flag after the tag
// and the kind of status, title, artist and album after the format.
constexpr std::size_t kFlagField = 2;
constexpr std::size_t kTitleField = 4;
constexpr std::size_t kArtistField = 5;
constexpr std::size_t kAlbumField = 6;
constexpr std::wstring_view kStopFlag = L"0";
// A block shorter than this is always 8-bit to TrackBeacon; in a longer one
// a NUL second byte makes it UTF-16.
constexpr std::uint32_t kShortestUtf16Block = 3;
constexpr std::uint32_t kUnitBytes = 2;
constexpr std::uint32_t kTagBytes = static_cast<std::uint32_t>(kNoticeTag.size()) * kUnitBytes;

bool IsUtf16(const unsigned char* bytes, std::uint32_t byteCount)
{
    return byteCount >= kShortestUtf16Block && bytes[1] == 0;
}

std::wstring Utf16Text(const unsigned char* bytes, std::uint32_t byteCount)
{
    // A last odd byte is half a unit: not text.
    const std::uint32_t unitCount = byteCount / kUnitBytes;
    std::wstring text;
    for (std::uint32_t i = 0; i < unitCount; ++i) {
        const auto unit = static_cast<wchar_t>(bytes[i * kUnitBytes] | (bytes[i * kUnitBytes + 1] << 8));
        if (unit == L'\0') {
            break;
        }
        text += unit;
    }
    return text;
}

std::wstring EightBitText(const unsigned char* bytes, std::uint32_t byteCount)
{
    const void* nul = std::memchr(bytes, '\0', byteCount);
    const std::size_t textBytes =
        nul == nullptr ? byteCount : static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - bytes);
    return WidenAnsi(reinterpret_cast<const char*>(bytes), textBytes);
}

const std::wstring& Separator()
{
    static const std::wstring separator = AsciiWidened(kFieldSeparator);
    return separator;
}

const std::wstring& FieldOr(const std::vector<std::wstring>& fields, std::size_t index)
{
    static const std::wstring none;
    return index < fields.size() ? fields[index] : none;
}

}  // namespace

std::wstring MessengerText(const void* data, std::uint32_t byteCount)
{
    if (data == nullptr) {
        return {};
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    return IsUtf16(bytes, byteCount) ? Utf16Text(bytes, byteCount) : EightBitText(bytes, byteCount);
}

std::vector<std::wstring> MessengerFields(const void* data, std::uint32_t byteCount)
{
    const std::wstring text = MessengerText(data, byteCount);
    const std::wstring& separator = Separator();
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::wstring::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
}

bool IsProgramsOwn(const void* data, std::uint32_t byteCount)
{
    if (data == nullptr) {
        return false;
    }
    // The tag is all TrackBeacon looks at before it takes a block, and
    // narrowing the first units is narrowing the whole block's start: a
    // shortened block keeps the whole one's form as long as it stays
    // longer than two bytes.
    const NarrowedText start = NarrowPayload(data, std::min(byteCount, kTagBytes));
    return start.text.starts_with(kNoticeTag);
}

std::optional<BridgeTrack> ReadMessengerAnnouncement(const void* data, std::uint32_t byteCount)
{
    if (IsProgramsOwn(data, byteCount)) {
        return std::nullopt;
    }
    const std::vector<std::wstring> fields = MessengerFields(data, byteCount);
    if (fields.size() <= kFlagField) {
        return std::nullopt;
    }
    BridgeTrack track;
    if (fields[kFlagField] == kStopFlag) {
        return track;
    }
    track.title = FieldOr(fields, kTitleField);
    track.artist = FieldOr(fields, kArtistField);
    track.album = FieldOr(fields, kAlbumField);
    track.playing = !(track.title.empty() && track.artist.empty() && track.album.empty());
    return track;
}
