// One of the players' stand-ins inside fake_player.exe: what its window
// answers and what a test's command makes it do.
#pragma once

#include "fake_player_protocol.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fake_players {

class FakePlayer {
public:
    virtual ~FakePlayer() = default;

    virtual const wchar_t* ClassName() const = 0;
    virtual std::wstring FirstTitle() const = 0;
    // Once the window is made.
    virtual bool Open(HWND window) = 0;
    // An answer of the player's own, or none for the default one.
    virtual std::optional<LRESULT> Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void Do(HWND window, Command command, const std::vector<std::wstring>& fields) = 0;
};

std::unique_ptr<FakePlayer> MakeTitlePlayer(std::wstring firstTitle);
std::unique_ptr<FakePlayer> MakeWinamp();
std::unique_ptr<FakePlayer> MakeAimp();
std::unique_ptr<FakePlayer> MakeKodi(bool listenLater);

// Sets the window's title through its own WM_SETTEXT, as a player does.
inline void SetTitle(HWND window, const std::wstring& title) { SetWindowTextW(window, title.c_str()); }

}  // namespace fake_players
