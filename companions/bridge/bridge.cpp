#include "bridge.h"

#include "extras_publisher.h"
#include "media_session_source.h"
#include "messenger_source.h"
#include "players_source.h"
#include "program_window_watch.h"
#include "session_guard.h"
#include "track_relay.h"

struct Bridge::Running {
    SessionGuard guard;
    // Before the relay, so that the relay's thread has ended before they go.
    ExtrasPublisher extras;
    TrackRelay relay;
    ProgramWindowWatch watch;
    MessengerSource messenger;
    MediaSessionSource media;
    PlayersSource players;
    bool messengerOn = false;
};

Bridge::Bridge() = default;

Bridge::~Bridge() { Stop(); }

bool Bridge::Start(const BridgeOptions& options, Announced announced, Problems problems, CoverProblems coverProblems)
{
    if (running_ != nullptr) {
        return true;
    }
    auto running = std::make_unique<Running>();
    const auto tell = [&problems](Problem problem) {
        if (problems) {
            problems(problem);
        }
    };
    if (!running->guard.Take()) {
        tell(Problem::AlreadyRunning);
        return false;
    }
    Running& parts = *running;
    // The extras follow each track the relay takes, after its announcement.
    parts.extras.Start();
    parts.relay.Start(std::move(announced),
                      [&parts](const BridgeTrack& track, const std::string& payload) {
                          parts.extras.Publish(track, payload);
                      });
    const auto from = [&parts](TrackOrigin::Source source) -> TrackReport {
        return [&parts, source](const BridgeTrack& track) { parts.relay.Report({source, 0}, track); };
    };
    if (options.messenger) {
        if (!parts.messenger.Start(from(TrackOrigin::Source::Messenger))) {
            return false;
        }
        parts.messengerOn = true;
    }
    parts.watch.Start([&parts] {
        // The new window went behind the bridge's, being no topmost one;
        // put ahead again all the same, in case something moved it.
        if (parts.messengerOn) {
            parts.messenger.KeepAhead();
        }
        parts.relay.ProgramAppeared();
    });
    if (options.media && !parts.media.Start({options.app, options.skippedApps}, from(TrackOrigin::Source::Media),
                                            std::move(coverProblems))) {
        tell(Problem::MediaSessionUnavailable);
    }
    if (options.players) {
        parts.players.Start(options.playersSettings, [&parts](std::uint64_t player, const BridgeTrack& track) {
            parts.relay.Report({TrackOrigin::Source::Players, player}, track);
        });
    }
    running_ = std::move(running);
    return true;
}

void Bridge::Stop()
{
    if (running_ == nullptr) {
        return;
    }
    // Sources first, so that nothing new reaches the relay; the relay last
    // of the workers, so that no announcement follows; the guard with them.
    running_->media.Stop();
    running_->messenger.Stop();
    running_->players.Stop();
    running_->watch.Stop();
    running_->relay.Stop();
    running_->extras.Stop();
    running_.reset();
}
