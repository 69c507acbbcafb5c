#include "status_watch.h"

#include "settled_read.h"
#include "status_key_reader.h"

#include <windows.h>

#include <optional>

namespace {

// Where the status key is created: watched for new sub-keys while the
// status key does not exist yet.
constexpr wchar_t kParentKeyPath[] = L"SOFTWARE";

// Arms a one-shot notification of the key on the event.
bool Arm(HKEY key, DWORD filter, HANDLE event)
{
    return RegNotifyChangeKeyValue(key, FALSE, filter, event, TRUE) == ERROR_SUCCESS;
}

}  // namespace

bool WatchStatus(const std::function<bool(const StatusRead&)>& show)
{
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) {
        return false;
    }
    bool watching = true;
    bool ended = false;  // show asked to stop
    std::optional<StatusRead> lastShown;
    while (watching) {
        // A closed key handle signals its pending notification; that stale
        // signal must not count as a change.
        ResetEvent(event);
        // The notification is armed before the read, so that a change made
        // while reading wakes the next round.
        HKEY key = OpenStatusKey(KEY_QUERY_VALUE | KEY_NOTIFY);
        HKEY parent = nullptr;
        if (key != nullptr) {
            watching = Arm(key, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, event);
        } else if (RegOpenKeyExW(HKEY_CURRENT_USER, kParentKeyPath, 0, KEY_NOTIFY, &parent) == ERROR_SUCCESS) {
            watching = Arm(parent, REG_NOTIFY_CHANGE_NAME, event);
            // The key may have appeared between the open and the arming.
            key = OpenStatusKey(KEY_QUERY_VALUE);
        } else {
            watching = false;
        }

        if (watching) {
            const std::optional<StatusRead> settled =
                key == nullptr ? std::optional<StatusRead>(StatusRead{})
                               : ReadSettled([key] { return ReadStatusValues(key); });
            // Unsettled: the writes go on and will signal again.
            if (settled.has_value() && settled != lastShown) {
                lastShown = settled;
                if (!show(*settled)) {
                    watching = false;
                    ended = true;
                }
            }
            if (watching) {
                WaitForSingleObject(event, INFINITE);
            }
        }
        if (key != nullptr) {
            RegCloseKey(key);
        }
        if (parent != nullptr) {
            RegCloseKey(parent);
        }
    }
    CloseHandle(event);
    return ended;
}
