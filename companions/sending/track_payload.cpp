#include "track_payload.h"

#include "announcement.h"
#include "notice_parser.h"

#include <windows.h>

#include <climits>
#include <optional>

namespace {

constexpr unsigned kSeparatorLead = static_cast<unsigned char>(kFieldSeparator[0]);
constexpr unsigned kSeparatorTrail = static_cast<unsigned char>(kFieldSeparator[1]);
constexpr unsigned kLowByteMask = 0xFF;

struct Fields {
    std::wstring title, artist, album;
};

// The field without what TrackBeacon would take for a NUL or a separator,
// given the character it reads for each unit. A separator that only forms
// once another is gone ("\\00") goes too.
template <typename ReadAs>
std::wstring Without(std::wstring_view field, ReadAs readAs)
{
    std::wstring kept;
    kept.reserve(field.size());
    for (const wchar_t unit : field) {
        const unsigned read = readAs(unit);
        if (read == 0) {
            continue;
        }
        if (read == kSeparatorTrail && !kept.empty() && readAs(kept.back()) == kSeparatorLead) {
            kept.pop_back();
            continue;
        }
        kept += unit;
    }
    return kept;
}

Fields Cleaned(const Fields& fields, unsigned mask)
{
    const auto readAs = [mask](wchar_t unit) { return static_cast<unsigned>(unit) & mask; };
    return {Without(fields.title, readAs), Without(fields.artist, readAs), Without(fields.album, readAs)};
}

std::wstring TextOf(const Fields& fields)
{
    return PlayingAnnouncement(fields.title, fields.artist, fields.album);
}

// The text in the ANSI code page, with no look-alike put in for a character
// the page lacks, and its terminating NUL.
std::optional<std::string> AnsiPayload(std::wstring_view text)
{
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return std::nullopt;
    }
    // Best-fit replacements are what a round trip must catch; UTF-8, the one
    // ANSI code page that has none, refuses the flag.
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int unitCount = static_cast<int>(text.size());
    const int byteCount = WideCharToMultiByte(CP_ACP, flags, text.data(), unitCount, nullptr, 0, nullptr, nullptr);
    if (byteCount <= 0) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(byteCount), '\0');
    WideCharToMultiByte(CP_ACP, flags, text.data(), unitCount, bytes.data(), byteCount, nullptr, nullptr);
    bytes += '\0';
    return bytes;
}

// Whether TrackBeacon's own reading of the block gives back exactly these
// fields: the round trip through its parser and its widening.
bool ReadsBackAs(const std::string& bytes, const Fields& fields)
{
    if (bytes.size() > UINT32_MAX) {
        return false;
    }
    const auto notice = ParseNotice(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return notice && notice->kind == NoticeKind::Playing && notice->title == fields.title &&
           notice->artist == fields.artist && notice->album == fields.album;
}

}  // namespace

std::string TrackPlayPayload(std::wstring_view title, std::wstring_view artist, std::wstring_view album)
{
    // NUL and "\0" go whatever the form, as players strip them.
    const Fields fields = Cleaned({std::wstring(title), std::wstring(artist), std::wstring(album)}, UINT_MAX);
    if (const auto eightBit = AnsiPayload(TextOf(fields)); eightBit && ReadsBackAs(*eightBit, fields)) {
        return *eightBit;
    }
    // TrackBeacon reads only the low byte of a unit: U+015C is a backslash
    // to it, U+0430 a digit zero, U+0100 a NUL.
    return Utf16Payload(TextOf(Cleaned(fields, kLowByteMask)));
}

std::string TrackStopPayload()
{
    return Utf16Payload(StoppedAnnouncement());
}
