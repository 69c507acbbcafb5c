#include "status_watch.h"

#include "program_process.h"
#include "settled_read.h"
#include "status_key_reader.h"

#include <windows.h>

namespace {

// Where the status key lives. Its removal or creation is reported only to
// the key above it.
constexpr wchar_t kParentKeyPath[] = L"SOFTWARE";
constexpr DWORD kValueChanges = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;

// A closed key handle may signal its pending notification; that stale signal
// must not count as a change, so each arming starts from a reset event.
bool Arm(HKEY key, DWORD filter, HANDLE event)
{
    ResetEvent(event);
    return RegNotifyChangeKeyValue(key, FALSE, filter, event, TRUE) == ERROR_SUCCESS;
}

// Settled read of an open, armed key.
std::optional<StatusRead> ReadArmedKey(HKEY key, HANDLE event)
{
    return ReadSettled([key] { return ReadStatusValues(key); },
                       [key, event] {
                           if (WaitForSingleObject(event, kQuietMs) != WAIT_OBJECT_0) {
                               return false;
                           }
                           Arm(key, kValueChanges, event);
                           return true;
                       });
}

// The settled report of an open, armed key; none when it kept changing.
std::optional<StatusReport> ReportOfArmedKey(HKEY key, HANDLE event)
{
    std::optional<StatusRead> settled = ReadArmedKey(key, event);
    if (!settled.has_value()) {
        return std::nullopt;
    }
    return StatusReport{std::move(*settled), IsProgramRunning(), KeyWriteTime(key)};
}

StatusReport ReportOfMissingKey() { return StatusReport{StatusRead{}, IsProgramRunning(), std::nullopt}; }

struct Handles {
    HANDLE keyEvent = nullptr;
    HANDLE parentEvent = nullptr;
    HKEY key = nullptr;
    HKEY parent = nullptr;

    void CloseKeys()
    {
        if (key != nullptr) {
            RegCloseKey(key);
            key = nullptr;
        }
        if (parent != nullptr) {
            RegCloseKey(parent);
            parent = nullptr;
        }
    }

    ~Handles()
    {
        CloseKeys();
        for (const HANDLE event : {keyEvent, parentEvent}) {
            if (event != nullptr) {
                CloseHandle(event);
            }
        }
    }
};

}  // namespace

std::optional<StatusReport> ReadStatusReport()
{
    Handles handles;
    handles.key = OpenStatusKey(KEY_QUERY_VALUE | KEY_NOTIFY);
    if (handles.key == nullptr) {
        return ReportOfMissingKey();
    }
    handles.keyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (handles.keyEvent == nullptr || !Arm(handles.key, kValueChanges, handles.keyEvent)) {
        return std::nullopt;
    }
    return ReportOfArmedKey(handles.key, handles.keyEvent);
}

bool WatchStatus(const std::function<bool(const StatusReport&)>& show)
{
    Handles handles;
    handles.keyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    handles.parentEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (handles.keyEvent == nullptr || handles.parentEvent == nullptr) {
        return false;
    }
    std::optional<StatusReport> lastShown;
    for (;;) {
        // Both are armed before the read, so that a change made while
        // reading wakes the next round.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kParentKeyPath, 0, KEY_NOTIFY, &handles.parent) != ERROR_SUCCESS ||
            !Arm(handles.parent, REG_NOTIFY_CHANGE_NAME, handles.parentEvent)) {
            return false;
        }
        handles.key = OpenStatusKey(KEY_QUERY_VALUE | KEY_NOTIFY);
        std::optional<StatusReport> settled = ReportOfMissingKey();
        if (handles.key != nullptr) {
            settled = Arm(handles.key, kValueChanges, handles.keyEvent)
                          ? ReportOfArmedKey(handles.key, handles.keyEvent)
                          : std::nullopt;
        }
        // Unsettled: the writes go on and will signal again.
        if (settled.has_value() && settled != lastShown) {
            lastShown = settled;
            if (!show(*settled)) {
                return true;
            }
        }
        const HANDLE events[] = {handles.keyEvent, handles.parentEvent};
        const DWORD eventCount = handles.key != nullptr ? 2 : 1;
        WaitForMultipleObjects(eventCount, handles.key != nullptr ? events : events + 1, FALSE, INFINITE);
        handles.CloseKeys();
    }
}
