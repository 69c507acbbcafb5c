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
    return static_cast<std::int64_t>(GetTickCount64());
}

std::int64_t UnixNowMs()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t units =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    return (units - kUnixEpochIn100Ns) / k100NsPerMs;
}

std::u16string Utf16(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

// The id, when it is of an application id's shape.
std::optional<std::string> NarrowId(std::wstring_view id)
{
    std::string narrow;
    for (const wchar_t unit : id) {
        if (unit < L'0' || unit > L'9') {
            return std::nullopt;
        }
        narrow += static_cast<char>(unit);
    }
    if (!IsApplicationIdShaped(narrow)) {
        return std::nullopt;
    }
    return narrow;
}

}  // namespace

// Made once, so that Update never sees it change.
DiscordPresence::DiscordPresence() : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

bool DiscordPresence::Start(std::wstring_view applicationId, PresenceOptions options, PresenceHost host)
{
    if (thread_.joinable() || !wake_) {
        return false;
    }
    const std::optional<std::string> id = NarrowId(applicationId);
    if (!id.has_value()) {
        return false;
    }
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
    SetEvent(wake_.get());
}

void DiscordPresence::Stop()
{
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    SetEvent(wake_.get());
    thread_.join();
    std::lock_guard lock(mutex_);
    wanted_.reset();
    wantedNew_ = false;
}

bool DiscordPresence::TakeWanted(ActivitySync& sync)
{
    std::lock_guard lock(mutex_);
    if (wantedNew_) {
        sync.Want(wanted_);
        wantedNew_ = false;
    }
    return stopping_;
}

void DiscordPresence::SetLink(DiscordLinkState state)
{
    if (link_.exchange(state) != state && host_.linkChanged) {
        host_.linkChanged(state);
    }
}

std::string DiscordPresence::NextNonce()
{
    return std::to_string(++nonceCount_);
}

void DiscordPresence::Dropped(const LinkEnding& ending, std::int64_t nowMs, std::int64_t& retryAtMs)
{
    const bool refused = ending.why == LinkEnd::Refused;
    const RetryPlan plan = policy_.Ended(nowMs, refused);
    retryAtMs = nowMs + plan.delayMs;
    if (plan.tell && host_.tell) {
        host_.tell(LinkEndWords(ending, applicationId_, plan.delayMs));
    }
    if (refused) {
        SetLink(DiscordLinkState::Refused);
    } else if (ending.why == LinkEnd::Absent) {
        SetLink(DiscordLinkState::Absent);
    } else if (link_.load() != DiscordLinkState::Refused) {
        // A refusal stays what the host shows until a connection is ready.
        SetLink(DiscordLinkState::Connecting);
    }
}

void DiscordPresence::Run()
{
    SetLink(DiscordLinkState::Connecting);
    ActivitySync sync;
    std::optional<DiscordLink> link;
    std::int64_t retryAtMs = SteadyMs();
    for (;;) {
        const bool stopping = TakeWanted(sync);
        std::int64_t now = SteadyMs();
        if (stopping) {
            break;
        }
        if (link.has_value()) {
            if (const std::optional<LinkEnding> ending = link->CheckDeadline(now)) {
                link.reset();
                Dropped(*ending, now, retryAtMs);
            }
        }
        if (!link.has_value() && now >= retryAtMs) {
            link.emplace();
            if (const std::optional<LinkEnding> ending = link->Open(applicationId_, now)) {
                link.reset();
                Dropped(*ending, now, retryAtMs);
            }
        }
        if (link.has_value() && link->ready() && !link->awaiting()) {
            const std::optional<std::int64_t> due = sync.DueAt(now);
            if (due.has_value() && *due <= now) {
                if (const std::optional<LinkEnding> ending = link->Send(sync.Take(now), NextNonce(), now)) {
                    link.reset();
                    Dropped(*ending, now, retryAtMs);
                }
            }
        }

        std::int64_t wakeAtMs = link.has_value() ? kNever : retryAtMs;
        if (link.has_value()) {
            wakeAtMs = std::min(wakeAtMs, link->DeadlineAt().value_or(kNever));
            if (link->ready() && !link->awaiting()) {
                wakeAtMs = std::min(wakeAtMs, sync.DueAt(now).value_or(kNever));
            }
        }
        // One more millisecond: a wait may end a little before the tick
        // count reaches its deadline.
        const DWORD timeoutMs = wakeAtMs == kNever ? INFINITE
                                                   : static_cast<DWORD>(std::clamp<std::int64_t>(
                                                         wakeAtMs - now + 1, 0, kLongestWaitMs));
        const HANDLE events[] = {wake_.get(), link.has_value() ? link->readEvent() : nullptr};
        const DWORD eventCount = link.has_value() ? 2 : 1;
        const DWORD woken = WaitForMultipleObjects(eventCount, events, FALSE, timeoutMs);
        now = SteadyMs();
        if (woken == WAIT_OBJECT_0 + 1) {
            const LinkNews news = link->OnReadable(now);
            if (news.ready) {
                policy_.Ready(now);
                sync.Connected();
                SetLink(DiscordLinkState::Connected);
            }
            if (news.ended.has_value()) {
                link.reset();
                Dropped(*news.ended, now, retryAtMs);
            }
        } else if (woken == WAIT_FAILED) {
            break;  // the events are gone: nothing more can be waited for
        }
    }
    if (link.has_value()) {
        ClearBeforeStop(*link, sync);
    }
    link.reset();
    SetLink(DiscordLinkState::Off);
}

void DiscordPresence::ClearBeforeStop(DiscordLink& link, ActivitySync& sync)
{
    sync.Want(std::nullopt);
    const std::int64_t now = SteadyMs();
    const std::optional<std::int64_t> due = sync.DueAt(now);
    if (!link.ready() || !due.has_value() || *due > now) {
        return;
    }
    if (link.Send(sync.Take(now), NextNonce(), now).has_value()) {
        return;
    }
    const std::int64_t deadline = now + kStopAnswerMs;
    for (std::int64_t at = now; at < deadline && link.awaiting(); at = SteadyMs()) {
        if (WaitForSingleObject(link.readEvent(), static_cast<DWORD>(deadline - at)) != WAIT_OBJECT_0) {
            return;
        }
        if (link.OnReadable(SteadyMs()).ended.has_value()) {
            return;
        }
    }
}
