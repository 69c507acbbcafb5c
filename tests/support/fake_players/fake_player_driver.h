// The players' stand-ins from a test's side: fake_player.exe copied under a
// player's file name, started, its window found, then driven and ended.
#pragma once

#include "support/fake_players/fake_player_protocol.h"
#include "support/fake_players/players_table.h"
#include "support/process.h"

#include <windows.h>

#include <optional>
#include <source_location>
#include <string>
#include <vector>

namespace fake_players {

inline constexpr wchar_t kStandInFile[] = L"fake_player.exe";
// A command's answer: only a stand-in told to hang takes long.
inline constexpr UINT kAnswerTimeoutMs = 10'000;

class StandIn {
public:
    StandIn(const std::wstring& imageName, const std::wstring& arguments, const wchar_t* windowClass,
            std::source_location where = std::source_location::current())
        : copy_(process::BinFolder() + kStandInFile, imageName, where),
          process_(process::Start(copy_.path(), {arguments, std::nullopt, false}, nullptr, where))
    {
        if (!process_) {
            return;
        }
        const DWORD processId = process_.id();
        window_ = process::PollFor(
            [&]() -> HWND {
                HWND window = nullptr;
                while ((window = FindWindowExW(nullptr, window, windowClass, nullptr)) != nullptr) {
                    if (process::OwnerOf(window) == processId) {
                        return window;
                    }
                }
                return nullptr;
            },
            "the stand-in's window did not appear", where);
    }

    // VLC and Audacious: a title of the test's.
    static std::wstring TitleArguments(const std::wstring& firstTitle)
    {
        return std::wstring(kTitleArgument) + L" \"" + firstTitle + L"\"";
    }

    HWND window() const { return window_; }
    DWORD id() const { return process_.id(); }

    void SetTitle(const std::wstring& title, std::source_location where = std::source_location::current())
    {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()), SMTO_NORMAL,
                                kAnswerTimeoutMs, &result) == 0) {
            process::FailAt(where, "the stand-in did not take its title");
        }
    }

    void Do(Command command, const std::vector<std::wstring>& fields = {},
            std::source_location where = std::source_location::current())
    {
        if (!SendCommand(window_, command, fields, kAnswerTimeoutMs)) {
            process::FailAt(where, "the stand-in did not take command " + std::to_string(command));
        }
    }

    LRESULT Ask(UINT question, std::source_location where = std::source_location::current())
    {
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(window_, question, 0, 0, SMTO_NORMAL, kAnswerTimeoutMs, &answer) == 0) {
            process::FailAt(where, "the stand-in did not answer");
        }
        return static_cast<LRESULT>(answer);
    }

    // As a user closes it: the window goes, then the process.
    void Close(std::source_location where = std::source_location::current())
    {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        if (!process::PollFor([&] { return !process_.Running(); }, "the stand-in did not end", where)) {
            process_.Stop();
        }
    }

    // As a crash ends it: no window says it goes.
    void Kill() { process_.Stop(); }

private:
    process::ProgramCopy copy_;
    process::Guard process_;
    HWND window_ = nullptr;
};

}  // namespace fake_players
