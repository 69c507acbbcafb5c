#include "status_feed.h"

#include "program_process.h"
#include "status_key_reader.h"
#include "status_watch.h"

#include <optional>
#include <vector>

namespace {

// Room in one wait for the stop event and the two key events.
constexpr std::size_t kWaitSlotsForKeys = 3;
constexpr std::size_t kMaxProcessHandles = MAXIMUM_WAIT_OBJECTS - kWaitSlotsForKeys;

// The status key and the key above it, each armed for its next change.
class KeyWatch {
public:
    bool armed() const { return static_cast<bool>(parent_); }

    // Both are armed before the read, so that a change made while reading
    // wakes the next round. False when the registry cannot be watched.
    bool Arm()
    {
        Close();
        if (!keyEvent_ || !parentEvent_ ||
            RegOpenKeyExW(HKEY_CURRENT_USER, kParentKeyPath, 0, KEY_NOTIFY, parent_.Receive()) != ERROR_SUCCESS) {
            parent_.Release();
            return false;
        }
        if (!ArmKey(parent_.get(), REG_NOTIFY_CHANGE_NAME, parentEvent_.get())) {
            Close();
            return false;
        }
        key_ = OpenStatusKey(KEY_QUERY_VALUE | KEY_NOTIFY);
        if (key_ && !ArmKey(key_.get(), kValueChanges, keyEvent_.get())) {
            Close();
            return false;
        }
        return true;
    }

    // The settled read of the armed keys; none when the key kept changing
    // (its writes go on and will signal again).
    std::optional<KeyRead> Read(HANDLE stopEvent) const
    {
        if (!key_) {
            return KeyRead{};
        }
        return ReadArmedKey(key_.get(), keyEvent_.get(), stopEvent);
    }

    // The events a wait adds while armed.
    void AddEvents(std::vector<HANDLE>& events) const
    {
        if (parent_) {
            events.push_back(parentEvent_.get());
        }
        if (key_) {
            events.push_back(keyEvent_.get());
        }
    }

    void Close()
    {
        key_.Reset();
        parent_.Reset();
    }

private:
    UniqueHandle keyEvent_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    UniqueHandle parentEvent_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    RegistryKey key_;
    RegistryKey parent_;
};

}  // namespace

bool FollowStatus(HANDLE stopEvent, const std::function<bool(const StatusReport&)>& show)
{
    KeyWatch keys;
    std::optional<KeyRead> lastRead;  // none until the key first settled
    std::optional<StatusReport> lastShown;
    ProgramProcesses programs;
    bool readDue = true;
    bool programCheckDue = true;
    for (;;) {
        if (readDue && (keys.armed() || keys.Arm())) {
            std::optional<KeyRead> settled = keys.Read(stopEvent);
            // A read cut short by the stop is not shown.
            if (WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) {
                return true;
            }
            if (settled.has_value()) {
                lastRead = std::move(settled);
            }
            readDue = false;
        }
        if (programCheckDue) {
            programs = ProgramProcesses::Find(kMaxProcessHandles);
            programCheckDue = false;
        }
        if (lastRead.has_value()) {
            StatusReport report{lastRead->read, programs.running(), lastRead->updated};
            if (report != lastShown) {
                lastShown = report;
                if (!show(*lastShown)) {
                    return false;
                }
            }
        }

        std::vector<HANDLE> events{stopEvent};
        keys.AddEvents(events);
        const std::size_t firstProgram = events.size();
        const std::vector<HANDLE> programEnds = programs.handles();
        events.insert(events.end(), programEnds.begin(), programEnds.end());
        DWORD timeoutMs = INFINITE;
        if (!keys.armed()) {
            timeoutMs = kWatchRetryMs;
        }
        if (!programs.running() || !programs.allWaitable()) {
            timeoutMs = kStartCheckMs < timeoutMs ? kStartCheckMs : timeoutMs;
        }
        const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, timeoutMs);
        if (woken == WAIT_OBJECT_0) {
            return true;
        }
        if (woken == WAIT_TIMEOUT) {
            programCheckDue = true;
            continue;
        }
        if (woken == WAIT_FAILED) {
            // A handle that went bad is not waited on again in a busy loop:
            // after a pause, which the stop event still ends, everything is
            // looked at afresh.
            if (WaitForSingleObject(stopEvent, kWatchRetryMs) == WAIT_OBJECT_0) {
                return true;
            }
            keys.Close();
            readDue = true;
            programCheckDue = true;
            continue;
        }
        const std::size_t index = woken - WAIT_OBJECT_0;
        if (index >= firstProgram) {
            programCheckDue = true;
        } else {
            // The key or its parent changed: opened and armed afresh, then
            // read. The key is TrackBeacon's to write, so while it seemed
            // not to run, a change means it has started: it is looked for
            // after the read, not at the next check up to a second later.
            keys.Close();
            readDue = true;
            programCheckDue = !programs.running();
        }
    }
}
