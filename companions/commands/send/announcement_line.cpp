/*
 * Builds the console line for one track, adding each joint only where there is something to join.
 */
#include "announcement_line.h"

namespace {

constexpr wchar_t kPlayPrefix[] = L"play: ";
constexpr wchar_t kStopLine[] = L"stop\n";
constexpr wchar_t kNameJoint[] = L" - ";
constexpr wchar_t kAppPrefix[] = L" from ";

}  // namespace

std::wstring AnnouncementLine(const BridgeTrack& track)
{
    if (!track.playing) {
        return kStopLine;
    }
    std::wstring named = track.artist;
    if (!track.artist.empty() && !track.title.empty()) {
        named += kNameJoint;
    }
    named += track.title;
    if (!track.album.empty()) {
        // With neither artist nor title the album stands alone, as in "play: (Signals)", without a
        // second space before it.
        named += (named.empty() ? L"(" : L" (") + track.album + L")";
    }
    if (!track.app.empty()) {
        named += kAppPrefix + track.app;
    }
    return kPlayPrefix + named + L"\n";
}
