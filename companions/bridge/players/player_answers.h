// Every message to a player's window: never waits on a hung player, and on
// a busy one no longer than a bound.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>

// The window's answer; none when it did not answer within the bound, is
// hung (given up on at once), or has gone.
std::optional<LRESULT> AskPlayer(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 std::chrono::milliseconds bound);
