/*
 * Fetches the window's title afresh on each call; any kind but Vlc is parsed as Audacious's.
 */
#include "title_player_reader.h"

#include "player_titles.h"
#include "player_window.h"

std::optional<BridgeTrack> ReadTitlePlayer(PlayerKind kind, HWND window)
{
    const std::wstring title = TitleOf(window);
    return kind == PlayerKind::Vlc ? ReadVlcTitle(title) : ReadAudaciousTitle(title);
}
