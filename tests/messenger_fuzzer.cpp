// libFuzzer target: the bridge's reading of what a player sends a
// messenger-class window. Any block is read without a fault; a block that
// TrackBeacon takes itself (its tag first) is never passed on; and where
// TrackBeacon's own reading of the block is whole (each UTF-16 unit one that
// its low byte, widened, gives back; six separators or more before the NUL;
// not a stop by its backslash count),
// the bridge finds title, artist and album where TrackBeacon does. Any
// difference aborts; the sanitizers catch reads outside the block.
#include "ansi_text.h"
#include "messenger_reading.h"
#include "notice_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Title, artist and album are the fifth to seventh fields.
constexpr std::size_t kFieldsThroughAlbum = 7;
constexpr std::size_t kTitleField = 4;
constexpr std::uint32_t kLowestWideUnit = 0x100;

// Whether TrackBeacon, keeping the unit's low byte and widening it, gets the
// unit back.
bool SurvivesNarrowing(wchar_t unit)
{
    if (static_cast<std::uint32_t>(unit) >= kLowestWideUnit) {
        return false;
    }
    const char byte = static_cast<char>(unit);
    return WidenAnsi(&byte, 1) == std::wstring(1, unit);
}

void Differ(const char* what)
{
    std::fprintf(stderr, "the bridge's reading and TrackBeacon's differ: %s\n", what);
    std::abort();
}

std::uint32_t ByteCountOf(const std::string& block)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(block.size(), UINT32_MAX));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char*>(data), size);
    ReadMessengerAnnouncement(raw.data(), ByteCountOf(raw));
    if (size == 0) {
        return 0;
    }

    // The first byte chooses the form; the rest follows TrackBeacon's tag.
    const bool utf16 = (data[0] & 1) != 0;
    std::string block = utf16 ? std::string("Z\0U\0N\0E\0", 8) : std::string("ZUNE");
    block.append(raw, 1);
    if (utf16 && block.size() % 2 != 0) {
        block.pop_back();  // half a unit, which TrackBeacon would read and the bridge not
    }
    const std::uint32_t byteCount = ByteCountOf(block);
    if (!IsProgramsOwn(block.data(), byteCount) || ReadMessengerAnnouncement(block.data(), byteCount)) {
        Differ("a text TrackBeacon takes itself is passed on");
    }

    const std::wstring text = MessengerText(block.data(), byteCount);
    if (utf16 && !std::all_of(text.begin(), text.end(), SurvivesNarrowing)) {
        return 0;
    }
    const std::vector<std::wstring> fields = MessengerFields(block.data(), byteCount);
    if (fields.size() < kFieldsThroughAlbum) {
        return 0;
    }
    if (NarrowPayload(block.data(), byteCount).backslashCount == kStopBackslashCount) {
        return 0;
    }
    const auto notice = ParseNotice(block.data(), byteCount);
    if (!notice || notice->kind != NoticeKind::Playing) {
        Differ("TrackBeacon reads no play");
    }
    if (notice->title != fields[kTitleField]) {
        Differ("title");
    }
    if (notice->artist != fields[kTitleField + 1]) {
        Differ("artist");
    }
    if (notice->album != fields[kTitleField + 2]) {
        Differ("album");
    }
    return 0;
}
