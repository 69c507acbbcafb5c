#include "status_feed.h"

#include "extras_join.h"
#include "program_process.h"
#include "status_key_reader.h"
#include "status_watch.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

// Room in one wait for the stop event and the three key events.
constexpr std::size_t kWaitSlotsForKeys = 4;
constexpr std::size_t kMaxProcessHandles = MAXIMUM_WAIT_OBJECTS - kWaitSlotsForKeys;

// Which of the keys a wake calls for reading again, and whether they are to
// be opened afresh (one was made or removed).
struct ReadsDue {
    bool status = false;
    bool extras = false;
    bool reopen = false;
};

// The status key, the bridge's extras key and the key above both, each
// armed for its next change.
class KeyWatch {
public:
    bool armed() const { return static_cast<bool>(parent_); }

    // All are armed before the reads, so that a change made while reading
    // wakes the next round. False when the registry cannot be watched.
    bool Arm()
    {
        Close();
        if (!keyEvent_ || !extrasEvent_ || !parentEvent_ ||
            RegOpenKeyExW(HKEY_CURRENT_USER, kParentKeyPath, 0, KEY_NOTIFY, parent_.Receive()) != ERROR_SUCCESS) {
            parent_.Release();
            return false;
        }
        if (!ArmKey(parent_.get(), REG_NOTIFY_CHANGE_NAME, parentEvent_.get())) {
            Close();
            return false;
        }
        key_ = OpenStatusKey(KEY_QUERY_VALUE | KEY_NOTIFY);
        extras_ = OpenExtrasKey(KEY_QUERY_VALUE | KEY_NOTIFY);
        if ((key_ && !ArmKey(key_.get(), kValueChanges, keyEvent_.get())) ||
            (extras_ && !ArmExtrasKey(extras_.get(), extrasEvent_.get()))) {
            Close();
            return false;
        }
        return true;
    }

    // The settled read of the armed status key; none when the key kept
    // changing (its writes go on and will signal again).
    std::optional<KeyRead> ReadStatus(HANDLE stopEvent) const
    {
        if (!key_) {
            return KeyRead{};
        }
        return ReadArmedKey(key_.get(), keyEvent_.get(), stopEvent);
    }

    // The same for the extras key; an empty read while it is missing.
    std::optional<ExtrasRead> ReadExtras(HANDLE stopEvent) const
    {
        if (!extras_) {
            return ExtrasRead{};
        }
        return ReadArmedExtras(extras_.get(), extrasEvent_.get(), stopEvent);
    }

    // The events a wait adds while armed, after those already there.
    void AddEvents(std::vector<HANDLE>& events)
    {
        first_ = events.size();
        added_.clear();
        const std::pair<HANDLE, bool> watched[] = {
            {parentEvent_.get(), static_cast<bool>(parent_)},
            {keyEvent_.get(), static_cast<bool>(key_)},
            {extrasEvent_.get(), static_cast<bool>(extras_)},
        };
        for (const auto& [event, open] : watched) {
            if (open) {
                events.push_back(event);
                added_.push_back(event);
            }
        }
    }

    // What a wake by the wait's event at index calls for, with every other
    // key event that is set by now: arming again resets them, and a change
    // of the other key would be lost.
    ReadsDue TakeWake(std::size_t index) const
    {
        ReadsDue due;
        for (std::size_t slot = 0; slot < added_.size(); ++slot) {
            const HANDLE event = added_[slot];
            // The event that ended the wait reset itself as it did.
            if (first_ + slot != index && WaitForSingleObject(event, 0) != WAIT_OBJECT_0) {
                continue;
            }
            if (event == parentEvent_.get()) {
                // A key made or removed: both are opened afresh and read.
                due = {true, true, true};
            } else if (event == keyEvent_.get()) {
                due.status = true;
            } else {
                due.extras = true;
            }
        }
        return due;
    }

    // Arms the keys that a wake calls for reading again before they are
    // read, each on its open handle, so that the other key stays armed and
    // a change of it meanwhile is not lost; opened afresh when due.
    void Rearm(const ReadsDue& due)
    {
        if (due.reopen || (due.status && key_ && !ArmKey(key_.get(), kValueChanges, keyEvent_.get())) ||
            (due.extras && extras_ && !ArmExtrasKey(extras_.get(), extrasEvent_.get()))) {
            Close();
        }
    }

    void Close()
    {
        key_.Reset();
        extras_.Reset();
        parent_.Reset();
    }

private:
    UniqueHandle keyEvent_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    UniqueHandle extrasEvent_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    UniqueHandle parentEvent_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    RegistryKey key_;
    RegistryKey extras_;
    RegistryKey parent_;
    std::size_t first_ = 0;       // where the last wait's key events began
    std::vector<HANDLE> added_;   // those events, in their order there
};

}  // namespace

bool FollowStatus(HANDLE stopEvent, const std::function<bool(const StatusReport&)>& show)
{
    KeyWatch keys;
    std::optional<KeyRead> lastRead;  // none until the key first settled
    ExtrasRead lastExtras;            // empty until the extras key first settled
    std::optional<StatusReport> lastShown;
    ProgramProcesses programs;
    ReadsDue readsDue{true, true, true};
    bool programCheckDue = true;
    for (;;) {
        if ((readsDue.status || readsDue.extras) && !keys.armed() && keys.Arm()) {
            // Opened afresh: what either key did while it was closed is read.
            readsDue = {true, true, true};
        }
        if ((readsDue.status || readsDue.extras) && keys.armed()) {
            std::optional<KeyRead> settled = readsDue.status ? keys.ReadStatus(stopEvent) : std::nullopt;
            std::optional<ExtrasRead> extras = readsDue.extras ? keys.ReadExtras(stopEvent) : std::nullopt;
            // A read cut short by the stop is not shown.
            if (WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0) {
                return true;
            }
            if (settled.has_value()) {
                lastRead = std::move(settled);
            }
            if (extras.has_value()) {
                lastExtras = std::move(*extras);
            }
            readsDue = {};
        }
        if (programCheckDue) {
            programs = ProgramProcesses::Find(kMaxProcessHandles);
            programCheckDue = false;
        }
        if (lastRead.has_value()) {
            StatusReport report{lastRead->read, programs.running(), lastRead->updated,
                                JoinExtras(lastRead->read, lastExtras)};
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
            readsDue = {true, true, true};
            programCheckDue = true;
            continue;
        }
        const std::size_t index = woken - WAIT_OBJECT_0;
        if (index >= firstProgram) {
            programCheckDue = true;
        } else {
            // A key or their parent changed: armed again (opened afresh for
            // the parent), then the changed ones read. TrackBeacon's key is its own to write,
            // so while it seemed not to run, a change of it means it has
            // started: it is looked for after the read, not at the next
            // check up to a second later.
            readsDue = keys.TakeWake(index);
            keys.Rearm(readsDue);
            programCheckDue = readsDue.status && !programs.running();
        }
    }
}
