// The bridge's rule for several sources at once, step by step: what each
// origin says in turn, and what is to be announced after each step.
#include "track_choice.h"
#include "support/track_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace {

using Source = TrackOrigin::Source;

// An origin is a source and a number within it. VLC and Winamp share Source::Players and are told
// apart by 1 and 2, so a stop from one leaves the other's track standing.
const TrackOrigin kMedia{Source::Media, 0};
const TrackOrigin kMessenger{Source::Messenger, 0};
const TrackOrigin kVlc{Source::Players, 1};
const TrackOrigin kWinamp{Source::Players, 2};

BridgeTrack Play(const wchar_t* title, const wchar_t* artist, const wchar_t* album = L"", const wchar_t* app = L"")
{
    return BridgeTrack{true, title, artist, album, app};
}

// Has no app, so where a step expects it, the announced stop must name no player either.
const BridgeTrack kStop{};
// VLC's track as its title tells it and as its media-session plugin does.
const BridgeTrack kTitleX = Play(L"Harbour Lights", L"The Lamplighters", L"", L"vlc.exe");
// Differs from kTitleX in the album alone. An empty album has to match a filled one for the two to
// count as one track.
const BridgeTrack kSessionX = Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night", L"vlc.exe");
const BridgeTrack kTitleY = Play(L"Tidewater", L"The Lamplighters", L"", L"vlc.exe");
const BridgeTrack kSessionY = Play(L"Tidewater", L"The Lamplighters", L"Signals at Night", L"vlc.exe");
const BridgeTrack kSpotify = Play(L"Northern Road", L"Aster Vale", L"Compass", L"Spotify.exe");
const BridgeTrack kWinampTrack = Play(L"Slow Tide", L"Marram", L"", L"winamp.exe");

// The track with the media session's timeline at a position.
BridgeTrack WithTimeline(BridgeTrack track, std::uint64_t positionMs)
{
    // Just the position varies between calls, so two results for one track differ as they would
    // after a seek. The second part of the extras is left empty.
    track.extras = TrackExtras{ExtrasTimeline{241'000, positionMs, 1'767'225'600'000, 100}, std::nullopt};
    return track;
}

struct Step {
    TrackOrigin origin;
    BridgeTrack track;
    // Compared whole, extras included, so a step also fails when the right track comes with the
    // wrong album or timeline.
    BridgeTrack announced;  // what Chosen gives after it
};

struct ChoiceCase {
    const char* name;
    std::vector<Step> steps;
};

// In the second case Spotify plays, then Winamp, which wins as the later one. The messenger's stop
// changes nothing, Winamp's stop brings Spotify back, and Spotify's own leaves a stop. In the echo
// cases two origins tell of one track: the words of the first stay, and a stop from either ends it
// for both, even though the other has not said so. An echo also keeps the rank of the track it
// repeats, so it cannot overtake Winamp's later one.
const ChoiceCase kCases[] = {
    {"one source: its play, then its stop", {{kMedia, kSpotify, kSpotify}, {kMedia, kStop, kStop}}},
    {"the one that began last wins, and a stop does not hide one that still plays",
     {{kMedia, kSpotify, kSpotify},
      {kWinamp, kWinampTrack, kWinampTrack},
      {kMessenger, kStop, kWinampTrack},
      {kWinamp, kStop, kSpotify},
      {kMedia, kStop, kStop}}},
    {"a new track of an older player wins again",
     {{kWinamp, kWinampTrack, kWinampTrack}, {kMedia, kSpotify, kSpotify}, {kVlc, kTitleX, kTitleX},
      {kWinamp, Play(L"Second", L"Marram"), Play(L"Second", L"Marram")}}},
    {"a track another source already reported adds nothing, not even its album",
     {{kVlc, kTitleX, kTitleX}, {kMedia, kSessionX, kTitleX}}},
    {"the same the other way round: the first words stay",
     {{kMedia, kSessionX, kSessionX}, {kVlc, kTitleX, kSessionX}}},
    {"a pause in the media session ends the title's echo of the track",
     {{kMedia, kSessionX, kSessionX}, {kVlc, kTitleX, kSessionX}, {kMedia, kStop, kStop},
      {kMedia, kSessionX, kSessionX}}},
    {"a pause the players source hears ends the media session's echo",
     {{kVlc, kTitleX, kTitleX}, {kMedia, kSessionX, kTitleX}, {kVlc, kStop, kStop}}},
    {"the next track through the quicker route first, then the slower one's echo",
     {{kVlc, kTitleX, kTitleX},
      {kMedia, kSessionX, kTitleX},
      {kVlc, kTitleY, kTitleY},
      {kMedia, kSessionY, kTitleY},
      {kMedia, kStop, kStop}}},
    {"an echo does not outrank a track that began after the one it echoes",
     {{kVlc, kTitleX, kTitleX}, {kWinamp, kWinampTrack, kWinampTrack}, {kMedia, kSessionX, kWinampTrack}}},
    {"the media session's extras go with the first words of the track, and follow a seek",
     {{kVlc, kTitleX, kTitleX},
      {kMedia, WithTimeline(kSessionX, 60'000), WithTimeline(kTitleX, 60'000)},
      {kMedia, WithTimeline(kSessionX, 195'000), WithTimeline(kTitleX, 195'000)},
      {kMedia, kStop, kStop}}},
    {"a source that adds the album to its own track is heard",
     {{kMedia, kTitleX, kTitleX}, {kMedia, kSessionX, kSessionX}}},
    {"two albums are two tracks", {{kMedia, kSessionX, kSessionX},
                                   {kVlc, Play(L"Harbour Lights", L"The Lamplighters", L"Live"),
                                    Play(L"Harbour Lights", L"The Lamplighters", L"Live")}}},
};

TEST(TrackChoice, SeveralSourcesAtOnce)
{
    for (const ChoiceCase& choiceCase : kCases) {
        SCOPED_TRACE(choiceCase.name);
        // Made anew for each case, since what an origin last said is kept from step to step and
        // would leak into the next case.
        TrackChoice choice;
        for (std::size_t i = 0; i < choiceCase.steps.size(); ++i) {
            const Step& step = choiceCase.steps[i];
            choice.Take(step.origin, step.track);
            const std::optional<BridgeTrack> chosen = choice.Chosen();
            // Has to come before *chosen is read, as reading an empty optional is undefined. A
            // failure here leaves the whole test, while a wrong track below lets the remaining
            // steps run.
            ASSERT_TRUE(chosen.has_value()) << "step " << i;
            EXPECT_EQ(*chosen, step.announced)
                << "step " << i << ": " << Describe(*chosen) << ", expected " << Describe(step.announced);
        }
    }
}

TEST(TrackChoice, NothingBeforeAnyReportAndAStopOnceOneCame)
{
    TrackChoice choice;
    EXPECT_FALSE(choice.Chosen().has_value());
    choice.Take(kVlc, kStop);
    // An empty optional equals no track, so this also shows that a value is there: a first report
    // that is a stop gets announced, unlike no report at all.
    EXPECT_EQ(choice.Chosen(), kStop);
}

}  // namespace
