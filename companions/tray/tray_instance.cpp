#include "tray_instance.h"

namespace {

constexpr DWORD kFindPollMs = 50;

}  // namespace

TrayInstance::~TrayInstance()
{
    if (mutex_ != nullptr) {
        CloseHandle(mutex_);
    }
}

bool TrayInstance::Claim()
{
    mutex_ = CreateMutexW(nullptr, FALSE, kTrayInstanceName);
    if (mutex_ == nullptr) {
        // Not even a name to hold: better one tray too many than none.
        return true;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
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
