/*
 * Keeps to one tray per session through a named mutex, and lets a later start reach the running
 * tray by polling for its window and posting it a registered message.
 */
#include "tray_instance.h"

namespace {

constexpr DWORD kFindPollMs = 50;

}  // namespace

bool TrayInstance::Claim()
{
    mutex_.Reset(CreateMutexW(nullptr, FALSE, kTrayInstanceName));
    if (!mutex_) {
        // Not even a name to hold: better one tray too many than none.
        return true;
    }
    // The mutex is never owned; that it exists is the mark. A second start drops its handle, which
    // would otherwise keep the name alive.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        mutex_.Reset();
        return false;
    }
    return true;
}

bool ShowRunningTray()
{
    const UINT shownAgain = RegisterWindowMessageW(kShownAgainMessageName);
    const ULONGLONG deadline = GetTickCount64() + kFindRunningTrayMs;
    for (;;) {
        const HWND window = FindWindowW(kTrayWindowClass, nullptr);
        if (window != nullptr) {
            return PostMessageW(window, shownAgain, 0, 0) != FALSE;
        }
        if (GetTickCount64() >= deadline) {
            return false;
        }
        Sleep(kFindPollMs);
    }
}
