#include "status_watch.h"

#include "extras_join.h"
#include "program_process.h"
#include "settled_read.h"
#include "status_key_reader.h"

bool ArmKey(HKEY key, DWORD filter, HANDLE event)
{
    // A closed key handle may signal its pending notification; that stale
    // signal must not count as a change.
    ResetEvent(event);
    return RegNotifyChangeKeyValue(key, FALSE, filter, event, TRUE) == ERROR_SUCCESS;
}

std::optional<KeyRead> ReadArmedKey(HKEY key, HANDLE event, HANDLE stopEvent)
{
    const HANDLE events[] = {event, stopEvent};
    const DWORD eventCount = stopEvent != nullptr ? 2 : 1;
    std::optional<StatusRead> settled =
        ReadSettled([key] { return ReadStatusValues(key); },
                    [key, event, &events, eventCount] {
                        // A stop counts as quiet, so that the reads end now.
                        if (WaitForMultipleObjects(eventCount, events, FALSE, kQuietMs) != WAIT_OBJECT_0) {
                            return false;
                        }
                        ArmKey(key, kValueChanges, event);
                        return true;
                    });
    if (!settled.has_value()) {
        return std::nullopt;
    }
    // Quiet just now, so the time belongs to the values read.
    return KeyRead{std::move(*settled), KeyWriteTime(key)};
}

std::optional<StatusReport> ReadStatusReport()
{
    const RegistryKey key = OpenStatusKey(KEY_QUERY_VALUE | KEY_NOTIFY);
    if (!key) {
        return StatusReport{StatusRead{}, IsProgramRunning(), std::nullopt, {}};
    }
    std::optional<KeyRead> settled;
    const UniqueHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (event && ArmKey(key.get(), kValueChanges, event.get())) {
        settled = ReadArmedKey(key.get(), event.get());
    }
    if (!settled.has_value()) {
        return std::nullopt;
    }
    StatusReport report{std::move(settled->read), IsProgramRunning(), std::move(settled->updated), {}};
    // Read after the status: a track that changes meanwhile leaves extras
    // of another track, which the join drops.
    const std::optional<ExtrasRead> extras = ReadExtras();
    if (extras.has_value()) {
        report.extras = JoinExtras(report.read, *extras);
    }
    return report;
}
