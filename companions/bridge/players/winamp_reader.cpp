#include "winamp_reader.h"

#include "player_answers.h"
#include "player_bounds.h"
#include "player_titles.h"
#include "remote_text.h"

namespace {

// Winamp's window messages: WM_USER with the command in lParam.
constexpr UINT kIpcMessage = WM_USER;
constexpr LPARAM kIpcIsPlaying = 104;
constexpr LPARAM kIpcGetListPos = 125;
constexpr LPARAM kIpcGetPlaylistTitleW = 213;
constexpr LRESULT kPlaying = 1;  // 3 is paused, 0 stopped

}  // namespace

std::optional<BridgeTrack> ReadWinamp(HWND window, HANDLE process, std::chrono::milliseconds answerBound)
{
    const auto ask = [&](WPARAM wParam, LPARAM command) {
        return AskPlayer(window, kIpcMessage, wParam, command, answerBound);
    };
    const std::optional<LRESULT> state = ask(0, kIpcIsPlaying);
    if (!state) {
        return std::nullopt;
    }
    if (*state != kPlaying) {
        return BridgeTrack{};  // paused, as a paused media session, or stopped
    }
    const std::optional<LRESULT> position = ask(0, kIpcGetListPos);
    if (!position) {
        return std::nullopt;
    }
    const std::optional<LRESULT> address = ask(static_cast<WPARAM>(*position), kIpcGetPlaylistTitleW);
    if (!address) {
        return std::nullopt;
    }
    // A title that cannot be read says nothing of what plays.
    const std::optional<std::wstring> title =
        ReadRemoteText(process, static_cast<std::uintptr_t>(*address), kMaxTitleUnits);
    return title ? ReadArtistTitle(*title) : BridgeTrack{};
}
