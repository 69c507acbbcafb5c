// The timeline as the bridge converts it and every reader carries it
// forward: unknown timelines stay unknown (never 0:00), a position moves at
// its rate and stops at the end, and a snapshot on course is no news.
#include "extras_timeline.h"
#include "media_timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

// 2026-01-01T00:00:00Z as a DateTime, and one second in 100 ns units.
constexpr std::int64_t kNewYear = kUnixEpochTicks + 1'767'225'600'000LL * 10'000;
// The same moment as kNewYear, in the unit of the converted timeline: 10'000 ticks of 100 ns make
// one millisecond.
constexpr std::uint64_t kNewYearUnixMs = 1'767'225'600'000;
constexpr std::int64_t kSecond = 10'000'000;

TEST(SessionTimeline, IsConvertedOrUnknown)
{
    // The fields read are start, end, position and last-updated time, in ticks. Duration and
    // position are both measured from the start: 246 - 5 gives 241 s, and 17.5 - 5 gives 12.5 s. A
    // position outside the track is clamped, but a length below one millisecond, such as 9'999
    // ticks, makes it all unknown. In the last row, end minus start does not fit in 64 signed
    // bits, so it must be refused without relying on that difference.
    const struct {
        const char* name;
        SessionTimeline read;
        std::uint32_t ratePercent;
        std::optional<ExtrasTimeline> expected;
    } cases[] = {
        {"a track of 4:01, 12.5 s in", {5 * kSecond, 246 * kSecond, 175 * kSecond / 10, kNewYear}, 100,
         ExtrasTimeline{241'000, 12'500, kNewYearUnixMs, 100}},
        {"twice as fast", {0, 60 * kSecond, 30 * kSecond, kNewYear}, 200,
         ExtrasTimeline{60'000, 30'000, kNewYearUnixMs, 200}},
        {"a position before the start", {10 * kSecond, 70 * kSecond, 0, kNewYear}, 100,
         ExtrasTimeline{60'000, 0, kNewYearUnixMs, 100}},
        {"a position past the end", {0, 60 * kSecond, 90 * kSecond, kNewYear}, 100,
         ExtrasTimeline{60'000, 60'000, kNewYearUnixMs, 100}},
        {"all zero, as a player that sets none", {0, 0, 0, 0}, 100, std::nullopt},
        {"no last-updated time", {0, 60 * kSecond, 30 * kSecond, 0}, 100, std::nullopt},
        {"a last-updated time before 1970", {0, 60 * kSecond, 30 * kSecond, kUnixEpochTicks - kSecond}, 100,
         std::nullopt},
        {"an end at the start", {60 * kSecond, 60 * kSecond, 60 * kSecond, kNewYear}, 100, std::nullopt},
        {"an end before the start", {60 * kSecond, 0, 0, kNewYear}, 100, std::nullopt},
        {"shorter than a millisecond", {0, 9'999, 0, kNewYear}, 100, std::nullopt},
        {"ends that far apart", {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                                 0, kNewYear},
         100, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TimelineOf(row.read, row.ratePercent), row.expected);
    }
}

TEST(SessionTimeline, RateInPercent)
{
    // Percentages are rounded, so 0.755 gives 76 and not 75. NaN and infinity count as no rate
    // given and fall back to 100, whereas a finite rate that is too high is capped and a negative
    // one becomes 0.
    const struct {
        const char* name;
        std::optional<double> rate;
        std::uint32_t percent;
    } cases[] = {
        {"none given", std::nullopt, 100},
        {"normal", 1.0, 100},
        {"twice", 2.0, 200},
        {"a little slower", 0.755, 76},
        {"still", 0.0, 0},
        {"backwards", -1.0, 0},
        {"not a number", std::nan(""), 100},
        {"infinite", std::numeric_limits<double>::infinity(), 100},
        {"far too fast", 1e12, kMaxRatePercent},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RatePercentOf(row.rate), row.percent);
    }
}

TEST(ExtrasTimeline, PositionMovesAtItsRateUpToTheEnd)
{
    constexpr std::uint64_t kAt = 1'000'000;
    // The position is the snapshot's plus the elapsed time scaled by the rate: 10'000 + 5'000 *
    // 200 / 100 = 20'000. A time before the snapshot counts as none elapsed, as the unsigned
    // difference would otherwise wrap to a huge value. In the last row, elapsed time multiplied by
    // rate exceeds 64 bits, and the result must still be the end.
    const struct {
        const char* name;
        ExtrasTimeline timeline;
        std::uint64_t nowUnixMs;
        std::uint64_t position;
    } cases[] = {
        {"at the snapshot", {60'000, 10'000, kAt, 100}, kAt, 10'000},
        {"5 s on", {60'000, 10'000, kAt, 100}, kAt + 5'000, 15'000},
        {"5 s on, twice as fast", {60'000, 10'000, kAt, 200}, kAt + 5'000, 20'000},
        {"5 s on, still", {60'000, 10'000, kAt, 0}, kAt + 5'000, 10'000},
        {"past the end", {60'000, 10'000, kAt, 100}, kAt + 3'600'000, 60'000},
        {"before the snapshot", {60'000, 10'000, kAt, 100}, kAt - 5'000, 10'000},
        {"ages on, at the fastest", {60'000, 10'000, kAt, kMaxRatePercent},
         std::numeric_limits<std::uint64_t>::max(), 60'000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PositionAt(row.timeline, row.nowUnixMs), row.position);
    }
}

TEST(ExtrasTimeline, ASnapshotOnCourseIsNoNews)
{
    // Static, so that the lambda below can copy it without capturing it.
    static constexpr ExtrasTimeline kHeld{240'000, 30'000, 1'000'000, 100};
    // Makes a snapshot taken afterMs later than kHeld. The position passed is the one it reports,
    // not a distance from the held one.
    const auto moved = [](std::uint64_t afterMs, std::uint64_t positionMs) {
        ExtrasTimeline fresh = kHeld;
        fresh.positionAtUnixMs += afterMs;
        fresh.positionMs = positionMs;
        return fresh;
    };
    // This timeline and the next report 35'000 ms after 5 s, exactly where kHeld would be by then,
    // so only the changed rate or length can make them news.
    ExtrasTimeline faster = moved(5'000, 35'000);
    faster.ratePercent = 200;
    ExtrasTimeline longer = moved(5'000, 35'000);
    longer.durationMs += 1'000;
    // After a minute kHeld would stand at 30'000 + 60'000 = 90'000 ms. A report of 89'100 is 900
    // ms off and passes; 91'100 is 1'100 ms off and does not. The tolerance therefore lies between
    // the two, and the rows leave its exact edge open. A player that keeps reporting 30'000 is a
    // full minute off, so its snapshot counts as news.
    const struct {
        const char* name;
        ExtrasTimeline fresh;
        bool onCourse;
    } cases[] = {
        {"the same", kHeld, true},
        {"a second on, as played", moved(1'000, 31'000), true},
        {"a minute on, as played", moved(60'000, 90'000), true},
        {"a minute on, 0.9 s behind", moved(60'000, 89'100), true},
        {"a minute on, 1.1 s ahead", moved(60'000, 91'100), false},
        {"a minute on, where it was: no extrapolation", moved(60'000, 30'000), false},
        {"a seek back", moved(1'000, 1'000), false},
        {"another rate", faster, false},
        {"another length", longer, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OnCourse(kHeld, row.fresh), row.onCourse);
    }
}

}  // namespace
