#include "player_answers.h"

std::optional<LRESULT> AskPlayer(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                 std::chrono::milliseconds bound)
{
    DWORD_PTR answer = 0;
    // Not SMTO_BLOCK: a player may send the watch's own window a notice
    // while it answers, and would otherwise wait for the watch in turn.
    if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, static_cast<UINT>(bound.count()),
                            &answer) == 0) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(answer);
}
