/*
 * Runs the connection to Discord on one thread that takes what the host wants, sends what is due
 * and sleeps until an event or a deadline. Update builds the activity on the caller's thread,
 * leaves it under mutex_ and sets wake_; TakeWanted then moves it into sync_ on the presence's
 * thread. The mutex guards options_, wanted_, wantedNew_ and stopping_, while the link, the
 * schedule and the retry policy belong to the thread and need no lock. A link that ends goes
 * through Drop, which sets the time of the next try.
 */
#include "discord_presence.h"

#include "application_id.h"
#include "link_words.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kUnixEpochIn100Ns = 116444736000000000LL;  // 1970 in FILETIME's count from 1601
constexpr std::int64_t k100NsPerMs = 10000;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// A wait's timeout that keeps below INFINITE.
constexpr std::int64_t kLongestWaitMs = 24LL * 60 * 60 * 1000;

std::int64_t SteadyMs()
{
    // Changes of the wall clock do not move this count, so deadlines and the send rate use it;
    // UnixNowMs serves the stamps.
    return static_cast<std::int64_t>(GetTickCount64());
}

std::int64_t UnixNowMs()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t units =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    // For example, 116444736000010000 units are 10000 past the epoch, which is 1 ms.
    return (units - kUnixEpochIn100Ns) / k100NsPerMs;
}

std::u16string Utf16(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// Made once, so that Update never sees it change.
DiscordPresence::DiscordPresence() : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

bool DiscordPresence::Start(std::wstring_view applicationId, PresenceOptions options, PresenceHost host)
{
    if (thread_.joinable()) {
        bool ending = false;
        {
            std::lock_guard lock(mutex_);
            // Copied so that the lock is released before Join: the thread needs the mutex to see
            // the stop, and Join takes it too, so holding it would deadlock.
            ending = stopping_;
        }
        if (!ending) {
            return false;
        }
        Join();
    }
    if (!wake_) {
        return false;
    }
    const std::optional<std::string> id = ApplicationIdOf(applicationId);
    if (!id.has_value()) {
        return false;
    }
    // Written without the lock, since no thread runs at this point.
    applicationId_ = *id;
    host_ = std::move(host);
    policy_ = ReconnectPolicy();
    {
        std::lock_guard lock(mutex_);
        options_ = options;
        stopping_ = false;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void DiscordPresence::Update(const PresenceTrack& track)
{
    const NowPlaying now{track.playing, Utf16(track.title), Utf16(track.artist), Utf16(track.app), track.timeline};
    const std::int64_t nowUnixMs = UnixNowMs();
    {
        std::lock_guard lock(mutex_);
        wanted_ = ActivityFor(now, options_.display, nowUnixMs);
        wantedNew_ = true;
    }
    // The event resets itself when a wait takes it, and several sets may count as one. What to do
    // is therefore kept in wantedNew_ and stopping_, not in the number of wakes.
    SetEvent(wake_.get());
}

void DiscordPresence::Stop()
{
    BeginStop();
    Join();
}

void DiscordPresence::BeginStop()
{
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    SetEvent(wake_.get());
}

void DiscordPresence::Join()
{
    if (!thread_.joinable()) {
        return;
    }
    thread_.join();
    std::lock_guard lock(mutex_);
    wanted_.reset();
    wantedNew_ = false;
}

bool DiscordPresence::TakeWanted()
{
    std::lock_guard lock(mutex_);
    if (wantedNew_) {
        sync_.Want(wanted_);
        wantedNew_ = false;
    }
    return stopping_;
}

void DiscordPresence::SetLink(DiscordLinkState state)
{
    // The host hears of changes only, and is called without mutex_ held, so it may call Update
    // from there.
    if (linkState_.exchange(state) != state && host_.linkChanged) {
        host_.linkChanged(state);
    }
}

std::string DiscordPresence::NextNonce()
{
    // The count is not reset by a reconnect or a new Start, so a late answer cannot match a newer
    // command.
    return std::to_string(++nonceCount_);
}

void DiscordPresence::Drop(const LinkEnding& ending, std::int64_t nowMs)
{
    // The link is destroyed before the ending is read, so callers must pass an ending that lives
    // outside it.
    connection_.reset();
    const bool refused = ending.why == LinkEnd::Refused;
    const RetryPlan plan = policy_.Ended(nowMs, refused);
    retryAtMs_ = nowMs + plan.delayMs;
    if (plan.tell && host_.tell) {
        host_.tell(LinkEndWords(ending, applicationId_, plan.delayMs));
    }
    if (refused) {
        SetLink(DiscordLinkState::Refused);
    } else if (ending.why == LinkEnd::Absent) {
        SetLink(DiscordLinkState::Absent);
    } else if (linkState_.load() != DiscordLinkState::Refused) {
        // A refusal stays what the host shows until a connection is ready.
        SetLink(DiscordLinkState::Connecting);
    }
}

void DiscordPresence::Run()
{
    SetLink(DiscordLinkState::Connecting);
    sync_ = ActivitySync();
    retryAtMs_ = SteadyMs();
    while (!TakeWanted()) {
        const std::int64_t now = SteadyMs();
        if (connection_.has_value()) {
            // Deadlines come before opening, so a link dropped here can be replaced in the same
            // pass if its retry is due at once.
            if (const std::optional<LinkEnding> ending = connection_->CheckDeadline(now)) {
                Drop(*ending, now);
            }
        }
        if (!connection_.has_value() && now >= retryAtMs_) {
            connection_.emplace();
            if (const std::optional<LinkEnding> ending = connection_->Open(applicationId_, now)) {
                Drop(*ending, now);
            }
        }
        if (CanSend()) {
            const std::optional<std::int64_t> due = sync_.DueAt(now);
            if (due.has_value() && *due <= now) {
                // Take marks the activity as shown before the write is known to succeed. A failure
                // is made good by the next READY, where Connected forgets what was shown and it
                // falls due again.
                if (const std::optional<LinkEnding> ending = connection_->Send(sync_.Take(now), NextNonce(), now)) {
                    Drop(*ending, now);
                }
            }
        }
        if (!WaitUntil(WakeAtMs(now), now)) {
            break;
        }
    }
    if (connection_.has_value()) {
        ClearBeforeStop();
    }
    connection_.reset();
    SetLink(DiscordLinkState::Off);
}

bool DiscordPresence::CanSend() const
{
    return connection_.has_value() && connection_->ready() && !connection_->awaiting();
}

std::int64_t DiscordPresence::WakeAtMs(std::int64_t nowMs) const
{
    if (!connection_.has_value()) {
        return retryAtMs_;
    }
    std::int64_t wakeAtMs = connection_->DeadlineAt().value_or(kNever);
    // The due time counts only when a send is possible; otherwise one already past would make the
    // loop spin while an answer is awaited.
    if (CanSend()) {
        wakeAtMs = std::min(wakeAtMs, sync_.DueAt(nowMs).value_or(kNever));
    }
    return wakeAtMs;
}

bool DiscordPresence::WaitUntil(std::int64_t wakeAtMs, std::int64_t nowMs)
{
    // One more millisecond: a wait may end a little before the tick count
    // reaches its deadline.
    const DWORD timeoutMs =
        wakeAtMs == kNever
            ? INFINITE
            : static_cast<DWORD>(std::clamp<std::int64_t>(wakeAtMs - nowMs + 1, 0, kLongestWaitMs));
    // If both events are set, the wait reports the lower index, wake_, and the read is left for
    // the next pass.
    const HANDLE events[] = {wake_.get(), connection_.has_value() ? connection_->readEvent() : nullptr};
    const DWORD eventCount = connection_.has_value() ? 2 : 1;
    const DWORD woken = WaitForMultipleObjects(eventCount, events, FALSE, timeoutMs);
    if (woken == WAIT_FAILED) {
        return false;  // the events are gone: nothing more can be waited for
    }
    // A wake and a timeout need nothing more here: the next pass looks at the wanted activity, the
    // stop and the deadlines.
    if (woken != WAIT_OBJECT_0 + 1) {
        return true;
    }
    const std::int64_t now = SteadyMs();
    const LinkNews news = connection_->OnReadable(now);
    // Handled before the ending, since one read can bring both, and Drop should plan the retry
    // after the policy has heard of the READY.
    if (news.ready) {
        policy_.Ready(now);
        sync_.Connected();
        SetLink(DiscordLinkState::Connected);
    }
    if (news.ended.has_value()) {
        Drop(*news.ended, now);
    }
    return true;
}

void DiscordPresence::ClearBeforeStop()
{
    DiscordLink& connection = *connection_;
    sync_.Want(std::nullopt);
    const std::int64_t now = SteadyMs();
    const std::optional<std::int64_t> due = sync_.DueAt(now);
    // When nothing is shown there is nothing to clear, and when the rate forbids a frame now the
    // closing of the pipe has to do.
    if (!connection.ready() || !due.has_value() || *due > now) {
        return;
    }
    if (connection.Send(sync_.Take(now), NextNonce(), now).has_value()) {
        return;
    }
    const std::int64_t deadline = now + kStopAnswerMs;
    // Other frames may come before the answer, so each round waits only for what is left: from
    // 5000 the deadline is 6000, and after a frame at 5300 at most 700 ms remain.
    for (std::int64_t at = now; at < deadline && connection.awaiting(); at = SteadyMs()) {
        if (WaitForSingleObject(connection.readEvent(), static_cast<DWORD>(deadline - at)) != WAIT_OBJECT_0) {
            return;
        }
        if (connection.OnReadable(SteadyMs()).ended.has_value()) {
            return;
        }
    }
}
