/*
 * Ties a hidden window to one TrayApp and turns its messages into calls on that object.
 * RegisterTrayClass has to succeed before CreateTrayWindow, which passes the TrayApp through the
 * creation parameter; the window procedure stores it in the window's user data and looks it up for
 * each later message. The pointer is not cleared again, so the TrayApp must outlive the window.
 */
#include "tray_window.h"

#include "tray_app.h"
#include "tray_instance.h"

#include <algorithm>

namespace {

TrayApp* TrayOf(HWND window) { return reinterpret_cast<TrayApp*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// WM_GETTEXT gives the tray's state instead of the title, so that a test (or
// anyone curious) can read what the icon and its balloons said: Wine shows
// no balloon that could be looked at.
LRESULT StateText(const TrayApp& tray, WPARAM unitCount, LPARAM buffer, bool lengthOnly)
{
    const std::wstring state = tray.StateText();
    if (lengthOnly) {
        return static_cast<LRESULT>(state.size());
    }
    // Without this check a count of 0 would wrap in the subtraction below.
    if (unitCount == 0 || buffer == 0) {
        return 0;
    }
    // The count includes the terminating NUL: with room for 10 units, a state of 50 gives 9 units
    // and the NUL, and 9 is returned.
    const std::size_t copied = std::min<std::size_t>(state.size(), unitCount - 1);
    auto* target = reinterpret_cast<wchar_t*>(buffer);
    std::copy_n(state.begin(), copied, target);
    target[copied] = L'\0';
    return static_cast<LRESULT>(copied);
}

LRESULT CALLBACK TrayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* tray = static_cast<TrayApp*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(tray));
        tray->Attach(window);
        // The default handling must still run, as its result decides whether creation goes on.
        return DefWindowProcW(window, message, wParam, lParam);
    }
    TrayApp* tray = TrayOf(window);
    // Windows sends a top-level window some messages, such as WM_GETMINMAXINFO, before
    // WM_NCCREATE, when no pointer is stored yet.
    if (tray == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
    case kStatusMessage:
        tray->OnStatus();
        return 0;
    case kIconMessage:
        tray->OnIconEvent(wParam, lParam);
        return 0;
    case kProgramEndedMessage:
        tray->OnProgramEnded();
        return 0;
    case kServerFailedMessage:
        tray->OnServerFailed();
        return 0;
    case kTracklistMessage:
        tray->OnTracklistNotices();
        return 0;
    case kDiscordMessage:
        tray->OnDiscordLink();
        return 0;
    case kCoverProblemMessage:
        tray->OnCoverProblems();
        return 0;
    case WM_COMMAND:
        // The low word is the command's identifier; the high word only tells a menu from an
        // accelerator or a control.
        tray->OnCommand(LOWORD(wParam));
        return 0;
    case WM_TIMER:
        tray->OnTimer(wParam);
        return 0;
    case WM_GETTEXTLENGTH:
        return StateText(*tray, 0, 0, true);
    case WM_GETTEXT:
        return StateText(*tray, wParam, lParam, false);
    case WM_CLOSE:
        // taskkill without /f, or a log-off: the same as Quit.
        tray->Quit();
        return 0;
    case WM_ENDSESSION:
        // FALSE means that the session is not ending after all, so the tray keeps running.
        if (wParam != FALSE) {
            tray->Quit();
        }
        return 0;
    case WM_DESTROY:
        // Ends the thread's message loop, since GetMessage returns 0 once it takes WM_QUIT.
        PostQuitMessage(0);
        return 0;
    default:
        // Registered messages have no fixed number to switch on.
        if (message == tray->taskbarCreatedMessage()) {
            tray->OnTaskbarCreated();
            return 0;
        }
        if (message == tray->shownAgainMessage()) {
            tray->OnShownAgain();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

bool RegisterTrayClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = TrayWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kTrayWindowClass;
    return RegisterClassExW(&windowClass) != 0;
}

HWND CreateTrayWindow(HINSTANCE instance, TrayApp& tray)
{
    // WM_NCCREATE arrives during this call, so TrayApp::Attach has run before the caller gets the
    // handle.
    return CreateWindowExW(0, kTrayWindowClass, kTrayWindowTitle, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                           instance, &tray);
}
