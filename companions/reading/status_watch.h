// Settled reads of the status key, with the registry's change notification
// telling when the key changed (no polling).
#pragma once

#include "status_report.h"

#include <windows.h>

#include <optional>
#include <string>

// Where the status key lives. Its removal or creation is reported only to
// the key above it.
inline constexpr wchar_t kParentKeyPath[] = L"SOFTWARE";
inline constexpr DWORD kValueChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

// Asks for the event to be set at the key's next change of the filter's
// kind; the event is reset first.
bool ArmKey(HKEY key, DWORD filter, HANDLE event);

// The key's values and its write time, taken together once settled.
struct KeyRead {
    StatusRead read;
    std::optional<std::wstring> updated;  // none when the key is missing

    bool operator==(const KeyRead&) const = default;
};

// The settled read of an open key that is armed with kValueChanges on the
// event; none when it kept changing. Takes at least kQuietMs, unless
// stopEvent (when given) is set meanwhile: then it ends at once, with a read
// not to be shown.
std::optional<KeyRead> ReadArmedKey(HKEY key, HANDLE event, HANDLE stopEvent = nullptr);

// The key's settled state with its write time, whether TrackBeacon runs and
// the extras joined to it (none while the extras key kept changing); none
// when TrackBeacon's key kept changing. Takes at least kQuietMs.
std::optional<StatusReport> ReadStatusReport();
