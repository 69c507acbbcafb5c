#include "session_guard.h"

namespace {

// In the session's own namespace: a bridge of another user's session
// announces to that session's TrackBeacon, not this one's.
constexpr wchar_t kGuardName[] = L"Local\\TrackBeacon.Bridge";

}  // namespace

bool SessionGuard::Take()
{
    if (mutex_ != nullptr) {
        return true;
    }
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, kGuardName);
    // A name held by an object of another kind, or one we may not open,
    // means another bridge as much as a mutex that exists.
    if (mutex == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
        return false;
    }
    mutex_ = mutex;
    return true;
}

void SessionGuard::Release()
{
    if (mutex_ != nullptr) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}
