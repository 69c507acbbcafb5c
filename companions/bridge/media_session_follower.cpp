#include "media_session_follower.h"

#include "signaling_handlers.h"

#include <algorithm>
#include <utility>

using namespace media_abi;

namespace {

using Kind = MediaSignal::Kind;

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

// The app id contains the filter, letter case ignored as the file system
// ignores it (ordinal, no locale).
bool ContainsIgnoringCase(const std::wstring& text, const std::wstring& part)
{
    if (part.size() > text.size()) {
        return false;
    }
    const int partCount = static_cast<int>(part.size());
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (CompareStringOrdinal(text.data() + at, partCount, part.data(), partCount, TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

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

MediaSessionFollower::MediaSessionFollower(const WinRtFunctions& functions, std::shared_ptr<MediaSignalInbox> inbox,
                                           std::wstring appFilter, std::chrono::milliseconds settleWindow,
                                           TrackReport report)
    : functions_(functions),
      inbox_(std::move(inbox)),
      appFilter_(std::move(appFilter)),
      settleWindow_(settleWindow),
      settleLimit_(std::max(settleWindow, kSettleLimit)),
      report_(std::move(report))
{
}

MediaSessionFollower::~MediaSessionFollower() { Release(); }

void MediaSessionFollower::Run(ComRef<IGlobalSystemMediaTransportControlsSessionManagerStatics> statics)
{
    // RequestAsync goes to a service; its completion comes on another thread,
    // or at once inside put_Completed.
    auto ready = SignalingCompletedHandler<IGlobalSystemMediaTransportControlsSessionManager>::Make(
        inbox_, MediaSignal{Kind::ManagerReady});
    if (!ready || FAILED(statics->RequestAsync(managerRequest_.Receive())) || !managerRequest_ ||
        FAILED(managerRequest_->put_Completed(ready.get()))) {
        managerRequest_.Reset();
        Changed();  // no manager: nothing plays
    }
    statics.Reset();

    for (;;) {
        MediaSignal signal;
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
            ReadPlayback(*followed);
            Changed();
        }
        break;
    case Kind::MediaPropertiesChanged:
        if (Followed* followed = Find(signal.session)) {
            Fetch(*followed);
            Changed();
        }
        break;
    case Kind::MediaPropertiesReady:
        if (Followed* followed = Find(signal.session)) {
            TakeProperties(*followed, signal);
        }
        break;
    }
}

void MediaSessionFollower::TakeManager(AsyncStatus status)
{
    if (!managerRequest_) {
        return;
    }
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
    Refresh();
}

// Both modes listen to both of the manager's events: a current session that
// goes away may show in either first.
void MediaSessionFollower::Refresh()
{
    if (!manager_) {
        return;
    }
    std::vector<Candidate> wanted = WantedSessions();
    std::vector<IUnknown*> wantedIdentities;
    for (const Candidate& candidate : wanted) {
        wantedIdentities.push_back(IdentityOf(candidate.session.get()));
    }
    for (Followed& followed : followed_) {
        if (std::ranges::find(wantedIdentities, followed.identity) == wantedIdentities.end()) {
            Unfollow(followed);
        }
    }
    std::erase_if(followed_, [](const Followed& followed) { return !followed.session; });
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const bool known = std::ranges::any_of(
            followed_, [&](const Followed& followed) { return followed.identity == wantedIdentities[i]; });
        if (!known) {
            Follow(std::move(wanted[i]));
        }
    }
    Changed();
}

std::vector<MediaSessionFollower::Candidate> MediaSessionFollower::WantedSessions() const
{
    std::vector<Candidate> wanted;
    const auto appOf = [this](Session* session) {
        return ReadText(functions_, [session](HSTRING* value) { return session->get_SourceAppUserModelId(value); });
    };
    if (appFilter_.empty()) {
        ComRef<Session> current;
        if (SUCCEEDED(manager_->GetCurrentSession(current.Receive())) && current) {
            std::wstring app = appOf(current.get());
            wanted.push_back({std::move(current), std::move(app)});
        }
        return wanted;
    }
    ComRef<SessionList> sessions;
    UINT32 count = 0;
    if (FAILED(manager_->GetSessions(sessions.Receive())) || !sessions || FAILED(sessions->get_Size(&count))) {
        return wanted;
    }
    for (UINT32 i = 0; i < count; ++i) {
        ComRef<Session> session;
        if (FAILED(sessions->GetAt(i, session.Receive())) || !session) {
            continue;
        }
        std::wstring app = appOf(session.get());
        if (Wanted(app)) {
            wanted.push_back({std::move(session), std::move(app)});
        }
    }
    return wanted;
}

bool MediaSessionFollower::Wanted(const std::wstring& app) const { return ContainsIgnoringCase(app, appFilter_); }

void MediaSessionFollower::Follow(Candidate candidate)
{
    Followed followed;
    followed.key = ++lastKey_;
    followed.identity = IdentityOf(candidate.session.get());
    followed.session = std::move(candidate.session);
    followed.state.app = std::move(candidate.app);
    if (auto handler = SignalingEventHandler<Session, IPlaybackInfoChangedEventArgs>::Make(
            inbox_, {Kind::PlaybackInfoChanged, followed.key})) {
        EventRegistrationToken token{};
        if (SUCCEEDED(followed.session->add_PlaybackInfoChanged(handler.get(), &token))) {
            followed.playbackToken = token;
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
    Fetch(followed);
    followed_.push_back(std::move(followed));
}

void MediaSessionFollower::Unfollow(Followed& followed)
{
    if (followed.playbackToken) {
        followed.session->remove_PlaybackInfoChanged(*followed.playbackToken);
        followed.playbackToken.reset();
    }
    if (followed.propertiesToken) {
        followed.session->remove_MediaPropertiesChanged(*followed.propertiesToken);
        followed.propertiesToken.reset();
    }
    followed.fetch.Reset();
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
    const bool wasPlaying = followed.state.status == PlaybackStatus::Playing;
    if ((status == PlaybackStatus::Playing) != wasPlaying) {
        followed.state.playedAt = ++playOrder_;
    }
    followed.state.status = status;
}

// Only the newest fetch counts: the properties of an older one may be
// older than an event that came since.
void MediaSessionFollower::Fetch(Followed& followed)
{
    const std::uint64_t generation = ++followed.fetchGeneration;
    followed.fetch.Reset();
    auto done = SignalingCompletedHandler<IGlobalSystemMediaTransportControlsSessionMediaProperties>::Make(
        inbox_, {Kind::MediaPropertiesReady, followed.key, generation});
    if (!done || FAILED(followed.session->TryGetMediaPropertiesAsync(followed.fetch.Receive())) || !followed.fetch ||
        FAILED(followed.fetch->put_Completed(done.get()))) {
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
    if (properties) {
        IGlobalSystemMediaTransportControlsSessionMediaProperties* read = properties.get();
        state.title = ReadText(functions_, [read](HSTRING* value) { return read->get_Title(value); });
        state.artist = ReadText(functions_, [read](HSTRING* value) { return read->get_Artist(value); });
        state.album = ReadText(functions_, [read](HSTRING* value) { return read->get_AlbumTitle(value); });
    } else {
        // Failed: what plays is not known.
        state.title.clear();
        state.artist.clear();
        state.album.clear();
    }
    Changed();
}

MediaSessionFollower::Followed* MediaSessionFollower::Find(std::uint64_t key)
{
    const auto found = std::ranges::find(followed_, key, &Followed::key);
    return found == followed_.end() ? nullptr : &*found;
}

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
    return std::min(lastChange_ + settleWindow_, firstChange_ + settleLimit_);
}

void MediaSessionFollower::Settle()
{
    const Followed* chosen = Chosen();
    if (chosen != nullptr && chosen->fetch && Clock::now() < firstChange_ + settleLimit_) {
        lastChange_ = Clock::now();  // its properties are on their way; their arrival starts the window again
        return;
    }
    unsettled_ = false;
    std::optional<BridgeTrack> track = TrackOf(chosen == nullptr ? nullptr : &chosen->state);
    if (!track) {
        if (reported_) {
            return;  // Opened or Changing: nothing changes yet
        }
        track = BridgeTrack{};  // the owner hears some state at the start
    }
    if (reported_ && *reported_ == *track) {
        return;
    }
    reported_ = *track;
    report_(*track);
}

void MediaSessionFollower::Release()
{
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
