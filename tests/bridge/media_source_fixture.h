// What the tests of MediaSessionSource share: players of the fake session
// manager that play a track, and a fixture that starts the source and, after
// each case, holds it to having removed every handler it registered and
// released every object of the fake, with no misuse seen by the fake.
#pragma once

#include "media_session_source.h"
#include "support/fake_media_session/fake_player.h"
#include "support/track_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace media_source_fixture {

using namespace std::chrono_literals;
using fake_media::Player;

inline constexpr auto kPatience = 10s;
inline constexpr auto kPoll = 5ms;
// For what must change nothing: long enough for the source to have reported
// it several times over.
inline constexpr auto kQuiet = 4 * kMediaSettleWindow;

template <typename Condition>
bool PollUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

struct Track {
    const wchar_t* title;
    const wchar_t* artist;
    const wchar_t* album;
};

inline constexpr Track kHarbourLights{L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};

enum class Session { Current, Other };

// The player's session shows the track and plays it; with Current it is
// also the session Windows calls current.
inline void Plays(Player& player, const Track& track, Session session)
{
    player.Show(track.title, track.artist, track.album);
    player.Play();
    if (session == Session::Current) {
        player.MakeCurrent();
    }
}

// A player of the app with a session of its own that plays the track.
inline Player PlayingPlayer(const wchar_t* app, const Track& track, Session session)
{
    Player player(app);
    Plays(player, track, session);
    return player;
}

// The thumbnails the source found no cover in, each with the title it was
// for, in order.
class CoverProblemRecorder {
public:
    CoverProblemReport Report()
    {
        return [this](const BridgeTrack& track, CoverProblem problem) {
            const std::lock_guard lock(mutex_);
            told_.emplace_back(track.title, problem);
        };
    }

    std::vector<std::pair<std::wstring, CoverProblem>> All() const
    {
        const std::lock_guard lock(mutex_);
        return told_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::wstring, CoverProblem>> told_;
};

class MediaSessionSourceTest : public testing::Test {
protected:
    void SetUp() override { FakeMediaSession_Reset(); }

    void TearDown() override
    {
        source_.reset();  // stops it
        EXPECT_EQ(FakeMediaSession_RegisteredHandlers(), 0) << "handlers left registered after Stop";
        const std::wstring problems = fake_media::Problems();
        EXPECT_TRUE(problems.empty()) << "the fake saw:\n" << text::Narrow(problems);
        FakeMediaSession_Reset();
        // The fake's threads may still be letting go of their operations.
        EXPECT_TRUE(PollUntil([] { return FakeMediaSession_LiveObjects() == 0; }))
            << FakeMediaSession_LiveObjects() << " objects of the fake still referenced after Stop";
    }

    void Start(MediaSessionChoice choice = {}, std::chrono::milliseconds settleWindow = kMediaSettleWindow)
    {
        source_.emplace(settleWindow);
        ASSERT_TRUE(source_->Start(std::move(choice), reports_.Report(), coverProblems_.Report()));
    }

    // Waits until the source has taken properties that were set since taken.
    static void WaitForPropertiesTaken(long taken)
    {
        ASSERT_TRUE(PollUntil([taken] { return FakeMediaSession_PropertiesTaken() > taken; }))
            << "the source did not read the changed properties";
    }

    // Waits until the source has read a timeline that was set since taken.
    static void WaitForTimelinesTaken(long taken)
    {
        ASSERT_TRUE(PollUntil([taken] { return FakeMediaSession_TimelinesTaken() > taken; }))
            << "the source did not read the changed timeline";
    }

    fake_media::Registration registration_;
    TrackRecorder reports_;
    CoverProblemRecorder coverProblems_;
    std::optional<MediaSessionSource> source_;
};

}  // namespace media_source_fixture
