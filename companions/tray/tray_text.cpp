/*
 * Builds the wording of the tray's tooltip and balloons from the values handed in, keeping no
 * state and showing nothing itself. Two functions turn an optional status report into one line
 * each, and TipText fits a now-playing line and the problem lines into a limited length. The
 * others fill a ProblemText in the order tip line, title, text, where an empty string leaves that
 * part out.
 */
#include "tray_text.h"

#include "discord_options.h"
#include "program_contract.h"

namespace {

// One UTF-16 unit, which is why TipText gives up exactly one unit of its room for it.
constexpr wchar_t kEllipsis = L'\u2026';
constexpr wchar_t kLineBreak = L'\n';

// Gives "5 s" while kRetrySeconds is 5; the texts take the number from here, so they follow the
// constant when it changes.
std::wstring Seconds() { return std::to_wstring(kRetrySeconds) + L" s"; }

}  // namespace

std::wstring NowPlayingLine(const std::optional<StatusReport>& report)
{
    if (!report.has_value()) {
        return L"TrackBeacon Tray";
    }
    // Tested before the track, so a report without a running TrackBeacon never reaches the status
    // below.
    if (!report->running) {
        return L"TrackBeacon is not running";
    }
    const TrackStatus& status = report->read.status;
    if (report->read.state != KeyState::Sound || !status.playing) {
        return L"Nothing playing";
    }
    // The separator is used only when both names are there, so a lone title does not become " -
    // Title".
    if (!status.artist.empty() && !status.title.empty()) {
        return status.artist + L" - " + status.title;
    }
    if (!status.artist.empty() || !status.title.empty()) {
        // At least one of the two is empty here, so joining them gives just the one that is known.
        return status.artist + status.title;
    }
    return L"Playing";
}

std::wstring FollowedAppLine(const std::optional<StatusReport>& report)
{
    // The extras are joined only to a track that plays, so a paused or
    // stopped player, or TrackBeacon's end, names none.
    if (!report.has_value() || !report->running || report->extras.app.empty()) {
        return {};
    }
    return L"from " + report->extras.app;
}

// Works in two stages: if the problems alone fill the limit, the track is dropped and whole
// problem lines are kept; otherwise the track gets what room they leave.
std::wstring TipText(const std::wstring& nowPlaying, const std::vector<std::wstring>& problemLines,
                     std::size_t unitLimit)
{
    std::wstring problems;
    for (const std::wstring& line : problemLines) {
        // Each line brings its own break in front, so the finished block can be put straight after
        // the track.
        problems += kLineBreak + line;
    }
    // Equality counts too, since no unit would be left for the track. With a limit of 20 and two
    // lines of 9, the block is 2 * (1 + 9) = 20 units; without the track the first break goes, and
    // both lines fit in 19.
    if (problems.size() >= unitLimit) {
        // Only the problems, as many as fit whole.
        std::wstring kept;
        for (const std::wstring& line : problemLines) {
            // The break is counted only from the second line on, matching what is appended below.
            const std::size_t added = (kept.empty() ? 0 : 1) + line.size();
            if (kept.size() + added > unitLimit) {
                // Stops at the first line that does not fit, even if a later one is shorter, so
                // the order of problemLines is their priority.
                break;
            }
            kept += (kept.empty() ? L"" : std::wstring(1, kLineBreak)) + line;
        }
        return kept;
    }
    std::wstring track = nowPlaying;
    // At least 1, because the branch above took every case where the problems reach the limit; the
    // room - 1 below therefore cannot wrap.
    const std::size_t room = unitLimit - problems.size();
    if (track.size() > room) {
        // With a limit of 20 and one problem line of 9, the room is 10: a track of 15 units is cut
        // to 9 and the ellipsis makes 10. With a room of 1 nothing but the ellipsis remains, hence
        // the check for empty below.
        track.resize(room - 1);
        // Never half a surrogate pair before the ellipsis.
        if (!track.empty() && track.back() >= 0xD800 && track.back() <= 0xDBFF) {
            // A high surrogate at the end has lost its partner to the cut; dropping it makes the
            // result one unit shorter than the limit.
            track.pop_back();
        }
        track += kEllipsis;
    }
    return track + problems;
}

ProblemText PortInUseText(unsigned short port)
{
    const std::wstring number = std::to_wstring(port);
    return {L"The overlay's port " + number + L" is in use",
            L"The overlay's port " + number + L" is in use",
            L"Another program listens on port " + number + L"; the tray tries again every " + Seconds() +
                L". To use another port, start the tray with --port PORT. Ports Windows keeps for itself: "
                L"netsh interface ipv4 show excludedportrange protocol=tcp"};
}

ProblemText AddressUnusableText(const std::wstring& address, const std::wstring& problem)
{
    // The problem's words stand inside parentheses in mid-sentence, so they read best without a
    // closing full stop.
    return {L"The overlay cannot listen on " + address,
            L"The overlay cannot listen on " + address,
            address + L" is not an address of this machine (" + problem + L"); the tray tries again every " +
                Seconds() + L". Start it with another --listen ADDRESS, or without one for this machine alone."};
}

ProblemText ServerFailedText(const std::wstring& failure)
{
    return {L"The overlay's server failed", L"The overlay's server failed",
            L"It stopped serving (" + failure + L"); the tray starts it again in " + Seconds() + L"."};
}

ProblemText MediaSessionUnavailableText(const std::wstring& needs)
{
    return {L"Windows' media session is unavailable", L"Windows' media session is unavailable",
            L"Players that show in Windows' media controls cannot be followed here: that needs " + needs +
                L" or later. Other players' announcements are still passed on."};
}

ProblemText BridgeAlreadyRunningText()
{
    return {L"Another bridge runs", L"Another bridge runs",
            L"trackbeacon-send --follow already passes players' announcements on in this session, so the tray "
            L"does not: both would announce everything twice. The tray takes over within " + Seconds() +
                L" once that one ends."};
}

ProblemText BridgeNotStartedText()
{
    return {L"The bridge does not start", L"The bridge does not start",
            L"Its window could not be made, so players other than TrackBeacon's own are not passed on. The tray "
            L"tries again every " + Seconds() + L"."};
}

ProblemText ProgramMissingText(const std::wstring& folder)
{
    // One operand has to be a std::wstring, as kImageName is a plain character string and two of
    // those cannot be added.
    const std::wstring missing = kImageName + std::wstring(L" is missing");
    return {missing, missing,
            L"The tray starts " + std::wstring(kImageName) + L" from its own folder, " + folder +
                L", and it is not there. Put it back beside the tray (or install TrackBeacon again); the tray "
                L"looks for it every " + Seconds() + L"."};
}

ProblemText ProgramNotStartedText(const std::wstring& systemWords)
{
    const std::wstring notStarting = kImageName + std::wstring(L" does not start");
    // No full stop is added after systemWords, so they have to bring their own.
    return {notStarting, notStarting,
            L"Starting it failed: " + systemWords + L" The tray tries again every " + Seconds() + L"."};
}

ProblemText TracklistProblemText(const std::wstring& words)
{
    return {L"The tracklist is not written", L"The tracklist is not written", words};
}

ProblemText TracklistMendedText(const std::wstring& words)
{
    // With an empty tip line this is told by the balloon alone.
    return {L"", L"The tracklist was mended", words};
}

ProblemText VisibleToNetworkText(const std::wstring& address)
{
    return {L"", L"The status is visible to the network",
            L"--listen " + address + L": the overlay and the chat-bot address answer other machines too, not only "
            L"this one."};
}

ProblemText AlreadyRunningText(const std::wstring& overlayUrl)
{
    // An empty overlayUrl means that no overlay is served, and the balloon then says so instead of
    // showing an address.
    return {L"", L"TrackBeacon Tray is already running",
            overlayUrl.empty() ? std::wstring(L"Its menu is under this icon. The overlay is not served now.")
                               : L"The overlay: " + overlayUrl + L" (its menu is under this icon)."};
}

ProblemText DiscordAbsentText()
{
    return {L"Discord is not running", L"", L""};
}

ProblemText CoverProblemBalloonText(const std::wstring& words)
{
    // The full stop is added here, unlike in ProgramNotStartedText, so words should come without
    // one.
    return {L"", L"No cover for this track",
            words + L". The overlay and the cover file show none; the track itself is shown as ever."};
}

ProblemText DiscordRefusedText(const std::wstring& applicationId)
{
    return {L"Discord refused the application id", L"Discord refused the application id",
            L"Discord does not know the application " + applicationId +
                L". Check its Application ID on its General Information page at " + kDeveloperPortalUrl +
                L" and start the tray with " + std::wstring(kDiscordAppOption) + L" ID."};
}
