#include "session_guard.h"

namespace {

// In the session's own namespace: a bridge of another user's session
// announces to that session's TrackBeacon, not this one's.
constexpr wchar_t kGuardName[] = L"Local\\TrackBeacon.Bridge";

}  // namespace

bool SessionGuard::Take()
{
    if (mutex_) {
        return true;
    }
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, kGuardName));
    // A name held by an object of another kind, or one we may not open,
    // means another bridge as much as a mutex that exists.
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) {
        return false;
    }
    mutex_ = std::move(mutex);
    return true;
}
