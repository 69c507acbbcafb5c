/*
 * Builds the announcement texts and turns them into the bytes of a message. A text is made first,
 * then passed to one of the two payload functions, which add the terminating NUL themselves. The
 * builders do not look inside the fields, so a caller asks HoldsSeparator about each one
 * beforehand.
 */
#include "announcement.h"

#include "ascii_text.h"
#include "program_contract.h"

#include <windows.h>

#include <climits>

namespace {

// TrackBeacon skips the second to fourth fields. The tool fills them with a
// category, a playing flag and a display pattern so that the text reads like
// a player's.
constexpr std::wstring_view kCategoryField = L"Music";
constexpr std::wstring_view kPlayingFlagField = L"1";
constexpr std::wstring_view kStoppedFlagField = L"0";
constexpr std::wstring_view kDisplayPatternField = L"{0} - {1}";

// Widened once, at the first call, then shared.
const std::wstring& Separator()
{
    static const std::wstring separator = AsciiWidened(kFieldSeparator);
    return separator;
}

}  // namespace

std::wstring PlayingAnnouncement(std::wstring_view title, std::wstring_view artist, std::wstring_view album)
{
    const std::wstring& separator = Separator();
    std::wstring text = AsciiWidened(kNoticeTag);
    // Six fields with a separator before each, plus one at the end, make seven. An empty artist
    // still gets its separator, so the album stays in the seventh field.
    for (const std::wstring_view field :
         {kCategoryField, kPlayingFlagField, kDisplayPatternField, title, artist, album}) {
        text += separator;
        text += field;
    }
    text += separator;
    return text;
}

std::wstring StoppedAnnouncement()
{
    const std::wstring& separator = Separator();
    std::wstring text = AsciiWidened(kNoticeTag);
    // The two empty fields are there for their separators: they bring the count to four.
    for (const std::wstring_view field : {kCategoryField, kStoppedFlagField, std::wstring_view{}, std::wstring_view{}}) {
        text += separator;
        text += field;
    }
    return text;
}

bool HoldsSeparator(std::wstring_view field)
{
    return field.find(Separator()) != std::wstring_view::npos;
}

std::string Utf16Payload(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve((text.size() + 1) * sizeof(wchar_t));
    for (const wchar_t unit : text) {
        // Low byte first, whatever the text: "A" becomes 41 00, followed by the NUL's 00 00.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    bytes.append(sizeof(wchar_t), '\0');
    return bytes;
}

std::string EightBitPayload(std::wstring_view text)
{
    std::string bytes;
    // WideCharToMultiByte takes its length as an int and fails on a length of zero; both cases
    // skip to the NUL.
    if (!text.empty() && text.size() <= static_cast<std::size_t>(INT_MAX)) {
        const int unitCount = static_cast<int>(text.size());
        // Measures only. With an explicit length no NUL is counted or written, hence the one added
        // at the end.
        const int byteCount = WideCharToMultiByte(CP_ACP, 0, text.data(), unitCount, nullptr, 0, nullptr, nullptr);
        if (byteCount > 0) {
            bytes.resize(static_cast<std::size_t>(byteCount));
            WideCharToMultiByte(CP_ACP, 0, text.data(), unitCount, bytes.data(), byteCount, nullptr, nullptr);
        }
    }
    bytes += '\0';
    return bytes;
}
