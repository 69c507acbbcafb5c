#include "program_window_watch.h"

#include "program_contract.h"
#include "program_windows.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

// Where window-creation events cannot be had, the windows are looked for
// this often instead.
constexpr DWORD kLookAgainMs = 1000;
// One longer than the class name, so that a longer name cannot pass for it.
constexpr int kClassNameUnits = sizeof(kReceiverClassName) / sizeof(wchar_t) + 1;

// The one watch of the process that the hook reports to: hook procedures
// carry no context.
ProgramWindowWatch* g_watch = nullptr;

bool IsReceiverClass(HWND window)
{
    wchar_t name[kClassNameUnits] = {};
    return GetClassNameW(window, name, kClassNameUnits) > 0 && std::wcscmp(name, kReceiverClassName) == 0;
}

void CALLBACK OnObjectCreated(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (object == OBJID_WINDOW && child == CHILDID_SELF && window != nullptr && g_watch != nullptr &&
        GetAncestor(window, GA_PARENT) == GetDesktopWindow() && IsReceiverClass(window)) {
        g_watch->Made(window);
    }
}

}  // namespace

void ProgramWindowWatch::Start(Appeared appeared)
{
    if (thread_.joinable()) {
        return;
    }
    appeared_ = std::move(appeared);
    stop_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_ = std::thread([this] { Run(); });
}

void ProgramWindowWatch::Made(HWND window)
{
    // Only a window of a process that is TrackBeacon by its own rule: not a
    // bridge's, not a test's.
    const std::vector<HWND> programs = ProgramWindows();
    if (std::find(programs.begin(), programs.end(), window) != programs.end()) {
        appeared_();
    }
}

void ProgramWindowWatch::Run()
{
    g_watch = this;
    // Out of context: the event is queued to this thread, and no code of
    // ours runs in TrackBeacon.
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnObjectCreated, 0,
                                               0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    const DWORD waitMs = hook != nullptr ? INFINITE : kLookAgainMs;
    std::vector<HWND> known = ProgramWindows();
    for (;;) {
        const HANDLE stop = stop_.get();
        const DWORD woken = MsgWaitForMultipleObjects(1, &stop, FALSE, waitMs, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            break;
        }
        if (woken == WAIT_TIMEOUT) {
            std::vector<HWND> now = ProgramWindows();
            const bool someNew = std::any_of(now.begin(), now.end(), [&](HWND window) {
                return std::find(known.begin(), known.end(), window) == known.end();
            });
            known = std::move(now);
            if (someNew) {
                appeared_();
            }
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    if (hook != nullptr) {
        UnhookWinEvent(hook);
    }
    g_watch = nullptr;
}

void ProgramWindowWatch::Stop()
{
    if (stop_) {
        SetEvent(stop_.get());
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    stop_.Reset();
}
