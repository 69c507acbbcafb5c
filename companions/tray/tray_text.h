// What the tray says: its tooltip, and the words of each failure on the
// icon and in its balloon. Free of the platform, so that what a user reads
// is kept in one place.
#pragma once

#include "status_report.h"

#include <optional>
#include <string>
#include <vector>

// The first line of the tooltip: "Artist - Title", "Nothing playing",
// "TrackBeacon is not running"; none yet before the first report.
std::wstring NowPlayingLine(const std::optional<StatusReport>& report);

// The tooltip's line of the player the track comes from, "from Spotify.exe",
// while the bridge's extras name the app of the track that plays; empty else
// (a messenger-style player's track, or nothing playing).
std::wstring FollowedAppLine(const std::optional<StatusReport>& report);

// The tooltip: the now-playing line, then one line per problem, cut to fit
// unitLimit UTF-16 units (the terminating NUL not counted); the now-playing
// line is shortened first, with an ellipsis, so that every problem shows.
std::wstring TipText(const std::wstring& nowPlaying, const std::vector<std::wstring>& problemLines,
                     std::size_t unitLimit);

// One failure as the icon and the balloon tell it.
struct ProblemText {
    std::wstring tipLine;  // a short line of the tooltip
    std::wstring title;    // the balloon's title; empty: no balloon
    std::wstring text;     // the balloon's text: what it means and what to do
};

ProblemText PortInUseText(unsigned short port);
ProblemText AddressUnusableText(const std::wstring& address, const std::wstring& problem);
ProblemText ServerFailedText(const std::wstring& failure);
ProblemText MediaSessionUnavailableText(const std::wstring& needs);
ProblemText BridgeAlreadyRunningText();
ProblemText BridgeNotStartedText();
ProblemText ProgramMissingText(const std::wstring& folder);
ProblemText ProgramNotStartedText(const std::wstring& systemWords);
// The tracklist's keeper's own words: a file it cannot write, and a half line
// it cut from the file's end.
ProblemText TracklistProblemText(const std::wstring& words);
ProblemText TracklistMendedText(const std::wstring& words);
// Not a failure, but said once at the start: --listen beyond loopback.
ProblemText VisibleToNetworkText(const std::wstring& address);
// A second start of the tray: where the running one is, and its overlay.
ProblemText AlreadyRunningText(const std::wstring& overlayUrl);
// Show in Discord: Discord not running, told in the tooltip alone (no
// balloon: nothing is wrong with the tray), and Discord refusing the id.
ProblemText DiscordAbsentText();
ProblemText DiscordRefusedText(const std::wstring& applicationId);

// A track's thumbnail that is no cover, in the bridge's words: a balloon
// alone (nothing stops for it, so the tooltip does not keep it).
ProblemText CoverProblemBalloonText(const std::wstring& words);

// The seconds between two tries of something that failed, as the texts say.
inline constexpr unsigned kRetrySeconds = 5;
