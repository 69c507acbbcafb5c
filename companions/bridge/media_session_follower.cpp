/*
 * Keeps track of what Windows media sessions are playing and reports a track once its changes have
 * calmed down. Events, async completions and cover reads are posted as signals to one shared
 * inbox, and the loop in Run takes them one at a time. Handling a signal updates the state held
 * for a session and usually marks the whole as unsettled, which gives the loop a deadline. When
 * that deadline passes, one session is chosen and its track is reported if it differs from the
 * last report. Closing the inbox ends the loop and takes the event registrations back.
 */
#include "media_session_follower.h"

#include "extras_timeline.h"
#include "media_timeline.h"
#include "signaling_handlers.h"

#include <algorithm>
#include <utility>

using namespace media_abi;

namespace {

using Kind = MediaSignal::Kind;

// COM gives the same IUnknown pointer for an object whichever interface asks, so two pointers to
// one session or thumbnail can be matched by address. If the query fails, the pointer passed in
// stands for the object.
IUnknown* IdentityOf(IUnknown* object)
{
    IUnknown* identity = nullptr;
    if (FAILED(object->QueryInterface(kIidUnknown, reinterpret_cast<void**>(&identity))) || identity == nullptr) {
        return object;
    }
    // Only compared, never called: the object it names is held elsewhere.
    identity->Release();
    return identity;
}

// Another reference to an object already held.
template <typename Interface>
ComRef<Interface> Share(Interface* object)
{
    object->AddRef();
    return ComRef<Interface>::Adopt(object);
}

std::uint64_t NowUnixMs()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301.
    return UnixMsOfFileTime(static_cast<std::int64_t>(std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime));
}

// A text that cannot be read comes back empty, so callers cannot tell it from one the player left
// blank.
template <typename Getter>
std::wstring ReadText(const WinRtFunctions& functions, Getter getter)
{
    HSTRING value = nullptr;
    if (FAILED(getter(&value))) {
        return {};
    }
    return functions.Take(value);
}

}  // namespace

// The limit is at least as long as the window, so a long window is not cut short by it. The cover
// callback takes its own share of the inbox from inbox_, as the parameter has been moved from by
// then; inbox_ must therefore be declared ahead of thumbnails_. It captures no pointer to the
// follower.
MediaSessionFollower::MediaSessionFollower(const WinRtFunctions& functions, std::shared_ptr<MediaSignalInbox> inbox,
                                           MediaSessionChoice choice, std::chrono::milliseconds settleWindow,
                                           TrackReport report, CoverProblemReport coverProblems)
    : functions_(functions),
      inbox_(std::move(inbox)),
      choice_(std::move(choice)),
      settleWindow_(settleWindow),
      settleLimit_(std::max(settleWindow, kSettleLimit)),
      report_(std::move(report)),
      coverProblems_(std::move(coverProblems)),
      thumbnails_(functions, [inbox = inbox_](std::uint64_t ticket, CoverOutcome outcome) {
          // The ticket travels in the field that carries the fetch generation for property
          // signals; TakeCover reads it back from there.
          MediaSignal signal{MediaSignal::Kind::CoverReady, 0, ticket};
          signal.cover = std::make_shared<const CoverOutcome>(std::move(outcome));
          inbox->Post(signal);
      })
{
}

// When Run has ended by a closed inbox, Release has run once already, so its steps have to bear a
// second call.
MediaSessionFollower::~MediaSessionFollower() { Release(); }

// Blocks the calling thread until the inbox is closed.
void MediaSessionFollower::Run(ComRef<IGlobalSystemMediaTransportControlsSessionManagerStatics> statics)
{
    // RequestAsync goes to a service; its completion comes on another thread,
    // or at once inside put_Completed.
    auto ready = SignalingCompletedHandler<IGlobalSystemMediaTransportControlsSessionManager>::Make(
        inbox_, MediaSignal{Kind::ManagerReady});
    if (!ready || FAILED(statics->RequestAsync(managerRequest_.Receive())) || !managerRequest_ ||
        FAILED(managerRequest_->put_Completed(ready.get()))) {
        // Without a registered completion no ManagerReady can be counted on, so the request is
        // dropped. Should one have been posted all the same, TakeManager finds no request and
        // ignores it.
        managerRequest_.Reset();
        Changed();  // no manager: nothing plays
    }
    statics.Reset();

    for (;;) {
        MediaSignal signal;
        // The deadline is worked out anew for each wait, because the signal just handled may have
        // moved it.
        switch (inbox_->Wait(Deadline(), signal)) {
        case MediaSignalInbox::Next::Closed:
            Release();
            return;
        case MediaSignalInbox::Next::Deadline:
            Settle();
            break;
        case MediaSignalInbox::Next::Signal:
            Handle(signal);
            break;
        }
    }
}

// Signals name their session by key. One that was posted before its session was dropped finds
// nothing in Find and falls away.
void MediaSessionFollower::Handle(const MediaSignal& signal)
{
    switch (signal.kind) {
    case Kind::ManagerReady:
        TakeManager(signal.status);
        break;
    case Kind::CurrentSessionChanged:
    case Kind::SessionsChanged:
        Refresh();
        break;
    case Kind::PlaybackInfoChanged:
        if (Followed* followed = Find(signal.session)) {
            // Players often move the timeline with a change of state.
            ReadPlayback(*followed);
            // Comes after ReadPlayback because the timeline is built with the rate stored there.
            ReadTimeline(*followed);
            Changed();
        }
        break;
    case Kind::TimelinePropertiesChanged:
        // A player that keeps reporting where it is, on course, changes nothing.
        if (Followed* followed = Find(signal.session); followed != nullptr && ReadTimeline(*followed)) {
            Changed();
        }
        break;
    case Kind::MediaPropertiesChanged:
        if (Followed* followed = Find(signal.session)) {
            Fetch(*followed);
            // Needed even though the texts are still on their way: if the fetch failed at once,
            // the emptied texts have to be reported too.
            Changed();
        }
        break;
    case Kind::MediaPropertiesReady:
        if (Followed* followed = Find(signal.session)) {
            TakeProperties(*followed, signal);
        }
        break;
    case Kind::CoverReady:
        TakeCover(signal);
        break;
    }
    // Almost any signal can change which session is chosen, bring a new thumbnail or end the read
    // in flight, so the check is made after each one. It returns early when there is nothing to
    // read.
    RequestCover();
}

void MediaSessionFollower::TakeManager(AsyncStatus status)
{
    if (!managerRequest_) {
        return;
    }
    // After an error or a cancellation manager_ stays empty, and so it does if GetResults yields
    // nothing; both end in the same branch below.
    if (status == AsyncStatus::Completed) {
        managerRequest_->GetResults(manager_.Receive());
    }
    managerRequest_.Reset();
    if (!manager_) {
        Changed();
        return;
    }
    if (auto handler =
            SignalingEventHandler<IGlobalSystemMediaTransportControlsSessionManager,
                                  ICurrentSessionChangedEventArgs>::Make(inbox_, {Kind::CurrentSessionChanged})) {
        EventRegistrationToken token{};
        // A token is kept only if the registration succeeded, so Release removes just what was
        // added. If it fails, the follower carries on without this event.
        if (SUCCEEDED(manager_->add_CurrentSessionChanged(handler.get(), &token))) {
            currentToken_ = token;
        }
    }
    if (auto handler =
            SignalingEventHandler<IGlobalSystemMediaTransportControlsSessionManager, ISessionsChangedEventArgs>::Make(
                inbox_, {Kind::SessionsChanged})) {
        EventRegistrationToken token{};
        if (SUCCEEDED(manager_->add_SessionsChanged(handler.get(), &token))) {
            sessionsToken_ = token;
        }
    }
    // Read after both registrations, so that a session that comes or goes in between is either
    // seen here or announced by an event.
    Refresh();
}

// Both modes listen to both of the manager's events: a current session that
// goes away may show in either first.
void MediaSessionFollower::Refresh()
{
    if (!manager_) {
        return;
    }
    // These references stay alive during the comparison, so no address among the identities can be
    // reused for another object meanwhile.
    std::vector<Candidate> wanted = WantedSessions();
    std::vector<IUnknown*> wantedIdentities;
    for (const Candidate& candidate : wanted) {
        wantedIdentities.push_back(IdentityOf(candidate.session.get()));
    }
    // Sessions still wanted are left alone and keep their key, play order, cover and open fetch;
    // only the difference is dropped or added.
    for (Followed& followed : followed_) {
        if (std::ranges::find(wantedIdentities, followed.identity) == wantedIdentities.end()) {
            Unfollow(followed);
        }
    }
    std::erase_if(followed_, [](const Followed& followed) { return !followed.session; });
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // Looks in followed_ as it grows, so a session listed twice is followed once.
        const bool known = std::ranges::any_of(
            followed_, [&](const Followed& followed) { return followed.identity == wantedIdentities[i]; });
        if (!known) {
            Follow(std::move(wanted[i]));
        }
    }
    Changed();
}

// Without a filter the current session is the one candidate, unless its app is skipped; then, or
// with a filter, the full list is searched.
std::vector<MediaSessionFollower::Candidate> MediaSessionFollower::WantedSessions() const
{
    std::vector<Candidate> wanted;
    const auto appOf = [this](Session* session) {
        return ReadText(functions_, [session](HSTRING* value) { return session->get_SourceAppUserModelId(value); });
    };
    if (choice_.appFilter.empty()) {
        ComRef<Session> current;
        // An empty result makes Refresh drop every session it follows, which is how the end of the
        // last player is noticed.
        if (FAILED(manager_->GetCurrentSession(current.Receive())) || !current) {
            return wanted;
        }
        std::wstring app = appOf(current.get());
        if (!IsSkipped(app, choice_.skippedApps)) {
            wanted.push_back({std::move(current), std::move(app)});
            return wanted;
        }
        // Windows calls a skipped app's session current: the others count.
    }
    ComRef<SessionList> sessions;
    UINT32 count = 0;
    if (FAILED(manager_->GetSessions(sessions.Receive())) || !sessions || FAILED(sessions->get_Size(&count))) {
        return wanted;
    }
    for (UINT32 i = 0; i < count; ++i) {
        ComRef<Session> session;
        if (FAILED(sessions->GetAt(i, session.Receive())) || !session) {
            // One unreadable entry does not cost the others their place.
            continue;
        }
        std::wstring app = appOf(session.get());
        if (AppIdHolds(app, choice_.appFilter) && !IsSkipped(app, choice_.skippedApps)) {
            wanted.push_back({std::move(session), std::move(app)});
        }
    }
    return wanted;
}

void MediaSessionFollower::Follow(Candidate candidate)
{
    Followed followed;
    // A fresh number rather than the address, because an address may be reused once a session is
    // released. A late signal for an old session thus cannot reach a newer one.
    followed.key = ++lastKey_;
    followed.identity = IdentityOf(candidate.session.get());
    followed.session = std::move(candidate.session);
    followed.state.app = std::move(candidate.app);
    // Events are registered ahead of the first reading, so a change that falls in between still
    // arrives as a signal and is read again.
    if (auto handler = SignalingEventHandler<Session, IPlaybackInfoChangedEventArgs>::Make(
            inbox_, {Kind::PlaybackInfoChanged, followed.key})) {
        EventRegistrationToken token{};
        if (SUCCEEDED(followed.session->add_PlaybackInfoChanged(handler.get(), &token))) {
            followed.playbackToken = token;
        }
    }
    if (auto handler = SignalingEventHandler<Session, ITimelinePropertiesChangedEventArgs>::Make(
            inbox_, {Kind::TimelinePropertiesChanged, followed.key})) {
        EventRegistrationToken token{};
        if (SUCCEEDED(followed.session->add_TimelinePropertiesChanged(handler.get(), &token))) {
            followed.timelineToken = token;
        }
    }
    if (auto handler = SignalingEventHandler<Session, IMediaPropertiesChangedEventArgs>::Make(
            inbox_, {Kind::MediaPropertiesChanged, followed.key})) {
        EventRegistrationToken token{};
        if (SUCCEEDED(followed.session->add_MediaPropertiesChanged(handler.get(), &token))) {
            followed.propertiesToken = token;
        }
    }
    ReadPlayback(followed);
    ReadTimeline(followed);
    // The completion may be posted before this entry is in followed_. That does no harm, as the
    // loop takes the signal only after this call has returned, when Find can see the entry.
    Fetch(followed);
    followed_.push_back(std::move(followed));
}

// The tokens are given back through the session, so it must be released last. Its empty pointer is
// also the mark by which Refresh erases the entry.
void MediaSessionFollower::Unfollow(Followed& followed)
{
    if (followed.playbackToken) {
        followed.session->remove_PlaybackInfoChanged(*followed.playbackToken);
        followed.playbackToken.reset();
    }
    if (followed.timelineToken) {
        followed.session->remove_TimelinePropertiesChanged(*followed.timelineToken);
        followed.timelineToken.reset();
    }
    if (followed.propertiesToken) {
        followed.session->remove_MediaPropertiesChanged(*followed.propertiesToken);
        followed.propertiesToken.reset();
    }
    followed.fetch.Reset();
    followed.thumbnail.Reset();
    followed.thumbnailIdentity = nullptr;
    followed.session.Reset();
}

void MediaSessionFollower::ReadPlayback(Followed& followed)
{
    ComRef<IGlobalSystemMediaTransportControlsSessionPlaybackInfo> info;
    PlaybackStatus status = PlaybackStatus::Closed;
    if (FAILED(followed.session->GetPlaybackInfo(info.Receive())) || !info ||
        FAILED(info->get_PlaybackStatus(&status))) {
        status = PlaybackStatus::Closed;  // a session that cannot say has gone
    }
    // No rate, or one that cannot be read, stays nullopt and is left to RatePercentOf.
    std::optional<double> rate;
    ComRef<IReference<DOUBLE>> rateValue;
    DOUBLE value = 0.0;
    if (info && SUCCEEDED(info->get_PlaybackRate(rateValue.Receive())) && rateValue &&
        SUCCEEDED(rateValue->get_Value(&value))) {
        rate = value;
    }
    SessionState& state = followed.state;
    const bool wasPlaying = state.status == PlaybackStatus::Playing;
    // Both starting and ceasing to play take the next number from a counter shared by the
    // sessions, so a higher one means a later switch. At 4, session A starting gets 5 and B
    // pausing then gets 6; going from paused to stopped changes nothing.
    if ((status == PlaybackStatus::Playing) != wasPlaying) {
        state.playedAt = ++playOrder_;
    }
    state.status = status;
    const std::uint32_t ratePercent = RatePercentOf(rate);
    if (ratePercent != state.ratePercent && state.timeline) {
        // From now on at the new rate: where the track has come to so far
        // is where it moved to at the old one.
        const std::uint64_t now = NowUnixMs();
        // Asks for the old status, since state.status already holds the new one: the time up to
        // now passed under the old. Held at 60 s, read 10 s ago at 100 percent, the track is set
        // to 70 s before the rate becomes 200; otherwise those 10 s would count double and give 80
        // s. A paused track stays where it was.
        if (wasPlaying) {
            state.timeline->positionMs = PositionAt(*state.timeline, now);
        }
        state.timeline->positionAtUnixMs = now;
        state.timeline->ratePercent = ratePercent;
    }
    state.ratePercent = ratePercent;
}

// True when the timeline changed: a new one that is off the course of the
// one held, or one that is now unknown.
bool MediaSessionFollower::ReadTimeline(Followed& followed)
{
    ComRef<IGlobalSystemMediaTransportControlsSessionTimelineProperties> properties;
    SessionTimeline read;
    std::optional<ExtrasTimeline> timeline;
    // All or nothing: one failing getter leaves the timeline unknown rather than half filled.
    if (SUCCEEDED(followed.session->GetTimelineProperties(properties.Receive())) && properties &&
        SUCCEEDED(properties->get_StartTime(&read.startTime)) && SUCCEEDED(properties->get_EndTime(&read.endTime)) &&
        SUCCEEDED(properties->get_Position(&read.position)) &&
        SUCCEEDED(properties->get_LastUpdatedTime(&read.lastUpdatedTime))) {
        timeline = TimelineOf(read, followed.state.ratePercent);
    }
    std::optional<ExtrasTimeline>& held = followed.state.timeline;
    // The held timeline stays with its older reference point, so regular progress reports do not
    // set off a new settling.
    if (timeline && held && OnCourse(*held, *timeline)) {
        return false;
    }
    if (!timeline && !held) {
        return false;
    }
    held = timeline;
    return true;
}

// Only the newest fetch counts: the properties of an older one may be
// older than an event that came since.
void MediaSessionFollower::Fetch(Followed& followed)
{
    // With fetch 3 open, a further event starts fetch 4; a signal that still carries 3 then fails
    // the test in TakeProperties.
    const std::uint64_t generation = ++followed.fetchGeneration;
    followed.fetch.Reset();
    auto done = SignalingCompletedHandler<IGlobalSystemMediaTransportControlsSessionMediaProperties>::Make(
        inbox_, {Kind::MediaPropertiesReady, followed.key, generation});
    if (!done || FAILED(followed.session->TryGetMediaPropertiesAsync(followed.fetch.Receive())) || !followed.fetch ||
        FAILED(followed.fetch->put_Completed(done.get()))) {
        // An open fetch makes Settle wait, so one that will not finish must not be left behind.
        // The texts go as well, because they may belong to the track before.
        followed.fetch.Reset();
        followed.state.title.clear();
        followed.state.artist.clear();
        followed.state.album.clear();
    }
}

void MediaSessionFollower::TakeProperties(Followed& followed, const MediaSignal& signal)
{
    if (signal.generation != followed.fetchGeneration || !followed.fetch) {
        return;
    }
    ComRef<IGlobalSystemMediaTransportControlsSessionMediaProperties> properties;
    if (signal.status == AsyncStatus::Completed) {
        followed.fetch->GetResults(properties.Receive());
    }
    followed.fetch.Reset();
    SessionState& state = followed.state;
    // The old texts are kept to tell whether the track changed. A moved-from string has no defined
    // content, hence the clearing that follows.
    const std::wstring title = std::move(state.title), artist = std::move(state.artist), album = std::move(state.album);
    state.title.clear();
    state.artist.clear();
    state.album.clear();
    ComRef<IRandomAccessStreamReference> thumbnail;
    if (properties) {
        IGlobalSystemMediaTransportControlsSessionMediaProperties* read = properties.get();
        state.title = ReadText(functions_, [read](HSTRING* value) { return read->get_Title(value); });
        state.artist = ReadText(functions_, [read](HSTRING* value) { return read->get_Artist(value); });
        state.album = ReadText(functions_, [read](HSTRING* value) { return read->get_AlbumTitle(value); });
        if (FAILED(read->get_Thumbnail(thumbnail.Receive()))) {
            thumbnail.Reset();
        }
    }
    // Failed: what plays is not known, nor its cover.
    TakeThumbnail(followed, std::move(thumbnail),
                  state.title != title || state.artist != artist || state.album != album);
    Changed();
}

// A track's cover is only ever read from a thumbnail taken with its own
// texts: a new track starts with none, and keeps the one of its own while a
// new thumbnail is read.
void MediaSessionFollower::TakeThumbnail(Followed& followed, ComRef<IRandomAccessStreamReference> thumbnail,
                                         bool trackChanged)
{
    // The thumbnail held keeps its object alive, so an equal address here does mean the same
    // object.
    IUnknown* identity = thumbnail ? IdentityOf(thumbnail.get()) : nullptr;
    // A new track goes on to a new ticket even if the player hands over the same thumbnail object,
    // since the picture behind it may be another. Its first cover problem may be told again.
    if (trackChanged) {
        followed.state.cover.reset();
        followed.coverProblemTold = false;
    } else if (identity == followed.thumbnailIdentity) {
        return;  // the same picture, read already or on its way
    }
    followed.thumbnail = std::move(thumbnail);
    followed.thumbnailIdentity = identity;
    // A new ticket makes any outcome still under way for the former thumbnail unmatched in
    // TakeCover.
    followed.coverTicket = ++lastCoverTicket_;
    // Without a thumbnail there is nothing to read, so the cover counts as done.
    followed.coverRead = !followed.thumbnail;
    if (!followed.thumbnail) {
        followed.state.cover.reset();
    }
}

// Only the chosen session's thumbnail is read: a newer request gives up the
// read of an older one, which is then read again once its session is
// chosen again.
void MediaSessionFollower::RequestCover()
{
    const Followed* chosen = Chosen();
    if (chosen == nullptr || chosen->coverRead || !chosen->thumbnail || chosen->coverTicket == coverInFlight_) {
        return;
    }
    coverInFlight_ = chosen->coverTicket;
    // The reader gets a reference of its own; the session keeps its one for a later repeat of the
    // read.
    thumbnails_.Read(Share(chosen->thumbnail.get()), coverInFlight_);
}

void MediaSessionFollower::TakeCover(const MediaSignal& signal)
{
    // An outcome of an older read leaves the mark alone, as the newer read is still running.
    if (signal.generation == coverInFlight_) {
        coverInFlight_ = 0;
    }
    const auto found = std::ranges::find(followed_, signal.generation, &Followed::coverTicket);
    // An older read's outcome is still used if its ticket belongs to a followed session. coverRead
    // turns away the second outcome when the same ticket was read twice.
    if (found == followed_.end() || found->coverRead || !signal.cover) {
        return;  // read for a track or a picture gone since
    }
    Followed& followed = *found;
    followed.coverRead = true;
    const CoverOutcome& outcome = *signal.cover;
    if (outcome) {
        followed.state.cover = *outcome;
    } else {
        // The cover still shown may come from the thumbnail before this one, so it goes too.
        followed.state.cover.reset();
        if (!followed.coverProblemTold && coverProblems_) {
            const SessionState& state = followed.state;
            coverProblems_(BridgeTrack{true, state.title, state.artist, state.album, state.app, std::nullopt},
                           outcome.error());
        }
        // Set on any failure, so a player that keeps replacing a broken thumbnail is told of once
        // per track.
        followed.coverProblemTold = true;
    }
    Changed();
}

// The pointer holds only until followed_ next gains or loses an entry.
MediaSessionFollower::Followed* MediaSessionFollower::Find(std::uint64_t key)
{
    const auto found = std::ranges::find(followed_, key, &Followed::key);
    return found == followed_.end() ? nullptr : &*found;
}

// ChooseSession sees just the states, so its answer is traced back to its entry by address. Null
// when it picks none.
const MediaSessionFollower::Followed* MediaSessionFollower::Chosen() const
{
    std::vector<const SessionState*> states;
    for (const Followed& followed : followed_) {
        states.push_back(&followed.state);
    }
    const SessionState* chosen = ChooseSession(states);
    for (const Followed& followed : followed_) {
        if (&followed.state == chosen) {
            return &followed;
        }
    }
    return nullptr;
}

void MediaSessionFollower::Changed()
{
    const Clock::time_point now = Clock::now();
    // The first change of a burst is recorded once and the last one every time; Deadline needs
    // both.
    if (!unsettled_) {
        unsettled_ = true;
        firstChange_ = now;
    }
    lastChange_ = now;
}

// The window starts again with every change: players set title, artist and
// status in separate steps, each with an event of its own.
std::optional<MediaSignalInbox::Clock::time_point> MediaSessionFollower::Deadline() const
{
    if (!unsettled_) {
        return std::nullopt;
    }
    // The limit keeps a player that never rests from putting off the report for good. With a
    // window of 300 ms and a limit of 2 s, changes at 0, 200 and 400 ms settle at 700 ms, while
    // one every 200 ms settles at 2 s.
    return std::min(lastChange_ + settleWindow_, firstChange_ + settleLimit_);
}

void MediaSessionFollower::Settle()
{
    const Followed* chosen = Chosen();
    // Only lastChange_ is moved on, so the waiting ends at the limit counted from the first
    // change. After that the track is reported with what is known.
    if (chosen != nullptr && chosen->fetch && Clock::now() < firstChange_ + settleLimit_) {
        lastChange_ = Clock::now();  // its properties are on their way; their arrival starts the window again
        return;
    }
    // Cleared ahead of the early returns below; otherwise the passed deadline would come up again
    // at once and the loop would spin.
    unsettled_ = false;
    std::optional<BridgeTrack> track = TrackOf(chosen == nullptr ? nullptr : &chosen->state);
    if (!track) {
        if (reported_) {
            return;  // Opened or Changing: nothing changes yet
        }
        track = BridgeTrack{};  // the owner hears some state at the start
    }
    // A burst that ends where it began, such as a title changed and set back within the window, is
    // not reported.
    if (reported_ && *reported_ == *track) {
        return;
    }
    reported_ = *track;
    report_(*track);
}

// Cover reading stops first, then the sessions go, then the manager. Its events are removed before
// its pointer is reset, since the tokens can only be given back to the manager that issued them.
void MediaSessionFollower::Release()
{
    thumbnails_.Stop();
    for (Followed& followed : followed_) {
        Unfollow(followed);
    }
    followed_.clear();
    if (manager_) {
        if (currentToken_) {
            manager_->remove_CurrentSessionChanged(*currentToken_);
        }
        if (sessionsToken_) {
            manager_->remove_SessionsChanged(*sessionsToken_);
        }
    }
    currentToken_.reset();
    sessionsToken_.reset();
    manager_.Reset();
    managerRequest_.Reset();
}
