// Talking to a running TrackBeacon.exe from outside, as another program
// would: its About boxes, and watching which windows its process creates.
#pragma once

#include "support/process.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace drive {

inline constexpr wchar_t kDialogClassName[] = L"#32770";
inline constexpr wchar_t kAboutCaption[] = L"About TrackBeacon";
inline constexpr UINT kAcceleratorNotification = 1;  // WM_COMMAND's high word from an accelerator

// Top-level dialogs of `processId` with the About box's caption, once shown:
// a dialog becomes visible only after all of its controls exist.
inline std::vector<HWND> AboutBoxesOf(DWORD processId)
{
    std::vector<HWND> found;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kDialogClassName, kAboutCaption)) != nullptr) {
        if (process::OwnerOf(window) == processId && IsWindowVisible(window)) {
            found.push_back(window);
        }
    }
    return found;
}

// Waits until the program shows `count` About boxes and returns the newest
// one: the one that no other of them owns.
inline HWND WaitForAboutBoxes(const process::Guard& program, size_t count,
                              std::source_location where = std::source_location::current())
{
    const auto boxes = process::PollFor(
        [&]() -> std::optional<std::vector<HWND>> {
            auto found = AboutBoxesOf(program.id());
            if (found.size() != count) {
                return std::nullopt;
            }
            return found;
        },
        "the About box did not open (" + std::to_string(count) + " expected)", where);
    if (!boxes) {
        return nullptr;
    }
    const auto ownsNone = [&](HWND candidate) {
        for (const HWND other : *boxes) {
            if (GetWindow(other, GW_OWNER) == candidate) {
                return false;
            }
        }
        return true;
    };
    for (const HWND box : *boxes) {
        if (ownsNone(box)) {
            return box;
        }
    }
    return nullptr;
}

inline HWND WaitForAboutBox(const process::Guard& program,
                            std::source_location where = std::source_location::current())
{
    return WaitForAboutBoxes(program, 1, where);
}

inline void WaitUntilGone(HWND window, const std::string& what,
                          std::source_location where = std::source_location::current())
{
    process::PollFor([&] { return !IsWindow(window); }, what + " did not close", where);
}

// Records every window that one process creates, from before its first
// instruction on: the process is started suspended, watched, then resumed.
// The events arrive as messages, so the watching thread must pump (the
// waits of process.h do).
class WindowCreations {
public:
    WindowCreations(const std::wstring& path, const process::StartOptions& options = {},
                    std::source_location where = std::source_location::current())
    {
        process::StartOptions suspended = options;
        suspended.suspended = true;
        HANDLE mainThread = nullptr;
        program_ = process::Start(path, suspended, &mainThread, where);
        if (!program_) {
            return;
        }
        Watched() = this;
        hook_ = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnCreate, program_.id(), 0,
                                WINEVENT_OUTOFCONTEXT);
        if (hook_ == nullptr) {
            process::FailAt(where, "SetWinEventHook failed, error " + std::to_string(GetLastError()));
        }
        ResumeThread(mainThread);
        CloseHandle(mainThread);
    }
    WindowCreations(const WindowCreations&) = delete;
    WindowCreations& operator=(const WindowCreations&) = delete;
    ~WindowCreations()
    {
        if (hook_ != nullptr) {
            UnhookWinEvent(hook_);
        }
        Watched() = nullptr;
    }

    process::Guard& program() { return program_; }

    // Class names of the windows created so far, in order. Events still on
    // their way are taken in first.
    std::vector<std::wstring> Classes()
    {
        process::PumpFor(0);
        return classes_;
    }

private:
    static WindowCreations*& Watched()
    {
        static WindowCreations* watched = nullptr;
        return watched;
    }

    static void CALLBACK OnCreate(HWINEVENTHOOK hook, DWORD /*event*/, HWND window, LONG object, LONG child,
                                  DWORD /*thread*/, DWORD /*time*/)
    {
        // Wine still delivers events that were on their way when an earlier
        // watch unhooked: they belong to another process.
        if (Watched() == nullptr || hook != Watched()->hook_ || object != OBJID_WINDOW || child != CHILDID_SELF) {
            return;
        }
        wchar_t className[256] = {};
        GetClassNameW(window, className, 256);
        // A window gone by now has no class to read; it still counts.
        Watched()->classes_.push_back(className[0] != L'\0' ? className : L"(gone)");
    }

    process::Guard program_;
    HWINEVENTHOOK hook_ = nullptr;
    std::vector<std::wstring> classes_;
};

}  // namespace drive
