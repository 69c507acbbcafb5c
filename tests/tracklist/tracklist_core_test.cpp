// The tracklist's platform-free core: CSV records, times, when a line is
// added, and the chapter form. Runs in the host build and under Wine.
#include "chapter_lines.h"
#include "csv_records.h"
#include "report_play_state.h"
#include "track_start_rule.h"
#include "utc_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using Fields = std::vector<std::string>;

// A text that does not parse fails the running test but still yields the epoch, so the caller goes
// on with a wrong time instead of dereferencing an empty optional. It has to be EXPECT, because
// gtest's ASSERT macros return without a value and cannot stand in a function that returns one.
UtcSeconds At(std::string_view stored)
{
    const std::optional<UtcSeconds> time = ParseStoredTime(stored);
    EXPECT_TRUE(time.has_value()) << "not a stored time: " << stored;
    return time.value_or(UtcSeconds{});
}

// ---- CSV records

TEST(CsvRecords, QuotesEveryTextFieldAndDoublesItsQuotes)
{
    struct Case {
        const char* name;
        std::vector<std::string_view> texts;
        std::string expected;
    };
    // The first field goes out bare, while the three texts are quoted even when empty. A text of a
    // single quote becomes four quotes: the opening one, the doubled pair and the closing one.
    const Case cases[] = {
        {"plain", {"Artist", "Title", "Album"}, "T,\"Artist\",\"Title\",\"Album\"\r\n"},
        {"empty texts", {"", "", ""}, "T,\"\",\"\",\"\"\r\n"},
        {"comma", {"A, B", "x", "y"}, "T,\"A, B\",\"x\",\"y\"\r\n"},
        {"quotes", {"\"Q\"", "say \"hi\"", "\""}, "T,\"\"\"Q\"\"\",\"say \"\"hi\"\"\",\"\"\"\"\r\n"},
        {"line breaks as they are", {"a\r\nb", "c\nd", "e\rf"}, "T,\"a\r\nb\",\"c\nd\",\"e\rf\"\r\n"},
        {"leading equals sign kept", {"=1+1", "=HYPERLINK(\"x\")", "-2"},
         "T,\"=1+1\",\"=HYPERLINK(\"\"x\"\")\",\"-2\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string record;
        // The call needs exactly three texts. A case listed with another number leaves the record
        // empty and fails against its expected bytes, instead of indexing past the end of the
        // vector.
        if (c.texts.size() == 3) {
            record = CsvRecord("T", {c.texts[0], c.texts[1], c.texts[2]});
        }
        EXPECT_EQ(record, c.expected);
    }
}

TEST(CsvRecords, ScanReadsRecordsSkipsBrokenOnesAndKeepsTheRest)
{
    struct Record {
        std::optional<Fields> fields;  // none: unreadable
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Record> records;
        // Where the unfinished tail begins. It equals the size of the input when the last record
        // has its line end.
        std::size_t restOffset;
        // The tail read as if the record ended there. There are none when no bytes are left, when
        // the cut lies inside quotes, or when the bytes cannot form a record, such as zeros after
        // a closing quote.
        std::optional<Fields> restFields;
        // True when the tail already has the CR of its line end and lacks just the LF.
        bool restEndsInCr = false;
        // Tells a last field closed by its quote from one that may have been cut short: a tail
        // ending in "c" with its quotes sets it, while 2026-12 or the empty field after a comma
        // does not.
        bool restEndsQuoted = false;
    };
    const std::string good = "T,\"a\",\"b\",\"c\"\r\n";
    const Fields goodFields{"T", "a", "b", "c"};
    // The good record is 15 bytes long. In the case of the open quote, the quote runs on to the
    // first quote of the next record, where the letter a follows; still, just the 10 bytes of its
    // own line may be lost and both good records must be read. The zeros case passes its length of
    // 7, since the string would otherwise end at the first zero.
    const Case cases[] = {
        {"nothing", "", {}, 0, std::nullopt},
        {"two records", good + good, {{goodFields}, {goodFields}}, 2 * good.size(), std::nullopt},
        {"a bare LF ends a record too", "x,y\ny,z\n", {{Fields{"x", "y"}}, {Fields{"y", "z"}}}, 8, std::nullopt},
        {"line breaks inside quotes", "T,\"a\r\nb\",\"\n\",\"\r\"\r\n", {{Fields{"T", "a\r\nb", "\n", "\r"}}}, 18,
         std::nullopt},
        {"doubled quotes", "\"\"\"\",\"a\"\"b\"\n", {{Fields{"\"", "a\"b"}}}, 12, std::nullopt},
        {"a quote inside an unquoted field costs that line", "T,Art\"ist,b,c\r\n" + good,
         {{std::nullopt}, {goodFields}}, 15 + good.size(), std::nullopt},
        {"a quote left open costs that line only", "T,\"abc,d\r\n" + good + good,
         {{std::nullopt}, {goodFields}, {goodFields}}, 10 + 2 * good.size(), std::nullopt},
        {"text after a closing quote", "T,\"a\"b,c\r\n" + good, {{std::nullopt}, {goodFields}}, 10 + good.size(),
         std::nullopt},
        {"a bare CR outside quotes", "T,a\rb\r\n" + good, {{std::nullopt}, {goodFields}}, 7 + good.size(),
         std::nullopt},
        {"cut inside quotes: the rest", good + "T,\"a\",\"ti", {{goodFields}}, good.size(), std::nullopt},
        {"cut after a line break inside quotes: the rest", good + "T,\"a\r\n", {{goodFields}}, good.size(),
         std::nullopt},
        {"cut after a quoted field", good + "T,\"a\"", {{goodFields}}, good.size(), Fields{"T", "a"}, false, true},
        {"cut after a separator", good + "T,\"a\",", {{goodFields}}, good.size(), Fields{"T", "a", ""}},
        {"cut in an unquoted field", good + "2026-12", {{goodFields}}, good.size(), Fields{"2026-12"}},
        {"lacking only its line end", good + "T,\"a\",\"b\",\"c\"", {{goodFields}}, good.size(), goodFields, false,
         true},
        {"lacking only its LF", good + "T,\"a\",\"b\",\"c\"\r", {{goodFields}}, good.size(), goodFields, true, true},
        {"cut into zeros", good + std::string("T,\"a\"\0\0", 7), {{goodFields}}, good.size(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvScan scan = ScanCsv(c.bytes);
        // A mismatch has to end the test here, because the loop below indexes both vectors with
        // the same index.
        ASSERT_EQ(scan.records.size(), c.records.size());
        // Each record must start where the one before it ended, so unreadable lines have to count
        // their bytes too. With a broken line of 10 bytes before a good one, the records start at
        // 0 and 10 and the rest at 25.
        std::size_t offset = 0;
        for (std::size_t index = 0; index < c.records.size(); ++index) {
            SCOPED_TRACE("record " + std::to_string(index));
            EXPECT_EQ(scan.records[index].fields, c.records[index].fields);
            EXPECT_EQ(scan.records[index].byteOffset, offset);
            offset += scan.records[index].byteCount;
        }
        EXPECT_EQ(offset, scan.restOffset) << "records and rest tile the bytes";
        EXPECT_EQ(scan.restOffset, c.restOffset);
        EXPECT_EQ(scan.restFields, c.restFields);
        EXPECT_EQ(scan.restEndsInCr, c.restEndsInCr);
        EXPECT_EQ(scan.restEndsQuoted, c.restEndsQuoted);
    }
}

TEST(CsvRecords, RecordStartFoundFromTheEndIsNeverInsideQuotes)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::size_t> start;
    };
    // In the second case the break at bytes 1 and 2 cannot end a record, as the line after it
    // would have an x behind a closed quote. So that break lies inside quotes, the field closes at
    // byte 10, and the next record starts at 13. In the last case no bytes follow the one break
    // outside quotes.
    const Case cases[] = {
        {"after the first line break", "c\"\r\nT,\"x\"\r\nT,\"y\"\r\n", 4},
        {"a line break inside quotes is passed by", "\"\r\nT,\"\"x\r\n\"\r\nT,\"y\"\r\n", 13},
        {"none", "T,\"a\r\nb\"\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstRecordStart(c.bytes), c.start);
    }
}

// Records of random texts, read back from random places: from the first
// record start found, every record is read exactly as written.
TEST(CsvRecords, RandomTextsReadBackExactlyFromAnyWindow)
{
    // The seed is fixed, and the standard fixes the sequence of this generator, so a failing
    // window comes up again on the next run.
    std::mt19937 random(20261218);
    // Texts are drawn byte by byte, so the last two bytes, which together are one UTF-8 letter,
    // often stand apart or reversed. The CSV code has to carry such bytes through without judging
    // them.
    const std::string alphabet = "ab,\"\r\n= \xC3\xA9";
    std::vector<Fields> written;
    std::vector<std::size_t> offsets;
    std::string file;
    for (int index = 0; index < 400; ++index) {
        Fields fields{std::string("T")};
        fields[0] += std::to_string(index);
        for (int field = 0; field < 3; ++field) {
            std::string text;
            // Lengths run from 0 to 7, so empty texts turn up as well.
            const std::size_t length = random() % 8;
            for (std::size_t at = 0; at < length; ++at) {
                text += alphabet[random() % alphabet.size()];
            }
            fields.push_back(text);
        }
        // Taken before the record is added, so it is the offset of that record's first byte.
        offsets.push_back(file.size());
        file += CsvRecord(fields[0], {fields[1], fields[2], fields[3]});
        written.push_back(fields);
    }
    for (int round = 0; round < 200; ++round) {
        // The window is never empty, but it may begin anywhere: inside a quoted text, between two
        // doubled quotes, or between a CR and its LF.
        const std::size_t windowOffset = random() % file.size();
        SCOPED_TRACE("window from byte " + std::to_string(windowOffset));
        const std::string_view window = std::string_view(file).substr(windowOffset);
        const std::optional<std::size_t> start = FirstRecordStart(window);
        // A window that begins in the last record may hold no later record start, which leaves
        // nothing to compare.
        if (!start.has_value()) {
            continue;
        }
        // The start found counts from the window's first byte, so the window's own offset is added
        // before it is looked up among the offsets of the file.
        const auto first = std::find(offsets.begin(), offsets.end(), windowOffset + *start);
        ASSERT_NE(first, offsets.end()) << "the start found is no record's start";
        const CsvScan scan = ScanCsv(window.substr(*start));
        const std::size_t firstIndex = static_cast<std::size_t>(first - offsets.begin());
        // Reading from a true start must give all records up to the end of the file: from the
        // record with index 397, the last 3 of the 400.
        ASSERT_EQ(scan.records.size(), written.size() - firstIndex);
        for (std::size_t index = 0; index < scan.records.size(); ++index) {
            EXPECT_EQ(scan.records[index].fields, written[firstIndex + index]);
        }
        EXPECT_EQ(scan.restOffset, window.size() - *start);
    }
}

// ---- Times

TEST(UtcTime, StoredFormIsExactlyIso8601WithSecondsAndZ)
{
    EXPECT_EQ(StoredTime(UtcSeconds{}), "1970-01-01T00:00:00Z");
    // The count is 20,805 whole days and 59,405 seconds, and those seconds are 16 hours, 30
    // minutes and 5 seconds.
    EXPECT_EQ(StoredTime(UtcSeconds{seconds{1797611405}}), "2026-12-18T16:30:05Z");
    struct Case {
        const char* text;
        bool valid;
    };
    // The stored form has one spelling per moment. A small z, a space for the T, a numeric offset
    // or a leading blank is refused, even where the moment would be clear. 29 February passes in
    // 2028, a leap year, and not in 2026.
    const Case cases[] = {
        {"2026-12-18T16:30:05Z", true},  {"2028-02-29T23:59:59Z", true},  {"2026-02-29T00:00:00Z", false},
        {"2026-12-18T24:00:00Z", false}, {"2026-12-18T16:60:00Z", false}, {"2026-12-18T16:30:05z", false},
        {"2026-12-18T16:30:05", false},  {"2026-12-18 16:30:05Z", false}, {"2026-12-18T16:30:05+00:00", false},
        {" 2026-12-18T16:30:05Z", false}, {"2026-13-01T00:00:00Z", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<UtcSeconds> time = ParseStoredTime(c.text);
        ASSERT_EQ(time.has_value(), c.valid);
        if (time.has_value()) {
            EXPECT_EQ(StoredTime(*time), c.text);
        }
    }
}

TEST(UtcTime, GivenTimesTakeAnyZoneAndSayWhatIsWrong)
{
    struct Case {
        const wchar_t* text;
        const char* utc;  // none: a problem
    };
    // The offset is taken away to reach UTC: 11:00:05 at -0530 becomes 16:30:05, and 00:30:05 at
    // +08 falls back to the day before. Fractions are dropped, not rounded, so 05.987 stays 05. A
    // time without a zone is a problem and is not read as local time.
    const Case cases[] = {
        {L"2026-12-18T16:30:05Z", "2026-12-18T16:30:05Z"},
        {L"2026-12-18t16:30:05z", "2026-12-18T16:30:05Z"},
        {L"2026-12-18 16:30Z", "2026-12-18T16:30:00Z"},
        {L"2026-12-18T16:30:05.987Z", "2026-12-18T16:30:05Z"},
        {L"2026-12-18T17:30:05+01:00", "2026-12-18T16:30:05Z"},
        {L"2026-12-18T11:00:05-0530", "2026-12-18T16:30:05Z"},
        {L"2026-12-19T00:30:05+08", "2026-12-18T16:30:05Z"},
        {L"2026-12-18T16:30:05", nullptr},
        {L"2026-12-18", nullptr},
        {L"yesterday", nullptr},
        {L"2026-02-30T00:00:00Z", nullptr},
        {L"2026-12-18T16:30:05+15:00", nullptr},
        {L"2026-12-18T16:30:05Zjunk", nullptr},
        {L"2026-12-18T16:30:05.Z", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        const GivenTime given = ParseGivenTime(c.text);
        if (c.utc == nullptr) {
            // A refusal comes with a text that says why; an empty problem next to a missing time
            // fails the case.
            EXPECT_FALSE(given.time.has_value());
            EXPECT_FALSE(given.problem.empty());
        } else {
            ASSERT_TRUE(given.time.has_value()) << testing::PrintToString(given.problem);
            EXPECT_EQ(StoredTime(*given.time), c.utc);
        }
    }
}

// ---- When a line is added

struct Step {
    const char* what;
    StatusReport report;
    std::optional<std::wstring> adds;  // the title of the line it adds
};

StatusReport Playing(const std::wstring& title, const char* updated, bool running = true)
{
    StatusReport report;
    report.read.state = KeyState::Sound;
    report.read.status = {true, title, L"Artist", L"Album"};
    report.running = running;
    // Widened one character at a time, which is right just for ASCII, and the times used here are
    // ASCII.
    report.updated = std::wstring(updated, updated + std::char_traits<char>::length(updated));
    return report;
}

StatusReport Stopped(const char* updated, bool running = true)
{
    StatusReport report = Playing(L"", updated, running);
    // Clearing the status alone leaves the key readable and its time set. That makes a stop differ
    // from an empty StatusReport, which in the cases below stands for a missing key.
    report.read.status = {};
    return report;
}

TEST(TrackStartRule, AddsOneLinePerTrackStart)
{
    struct Case {
        const char* name;
        std::optional<TrackLine> newest;  // the file's newest line when the follower starts
        std::vector<Step> steps;
    };
    const TrackLine newestX{At("2026-12-18T20:00:00Z"), L"Artist", L"X", L"Album"};
    // The pause is measured from the stop, not from the track's start. Stopped at 20:07 and
    // resumed at 20:22 is exactly 15 minutes and adds nothing, although X began 22 minutes before;
    // stopped at 20:01 and back at 20:17 is 16 minutes and adds a line. A track that comes back
    // after another one gets a new line however soon that is.
    const Case cases[] = {
        {"a new track",
         std::nullopt,
         {{"X starts", Playing(L"X", "2026-12-18T20:00:00Z"), L"X"},
          {"Y starts", Playing(L"Y", "2026-12-18T20:03:10Z"), L"Y"},
          {"X starts again", Playing(L"X", "2026-12-18T20:07:00Z"), L"X"}}},
        {"resend",
         std::nullopt,
         {{"X starts", Playing(L"X", "2026-12-18T20:00:00Z"), L"X"},
          {"X sent again", Playing(L"X", "2026-12-18T20:00:30Z"), std::nullopt},
          {"and again", Playing(L"X", "2026-12-18T20:01:00Z"), std::nullopt}}},
        {"pause and resume",
         std::nullopt,
         {{"X starts", Playing(L"X", "2026-12-18T20:00:00Z"), L"X"},
          {"pause", Stopped("2026-12-18T20:01:00Z"), std::nullopt},
          {"resume", Playing(L"X", "2026-12-18T20:06:00Z"), std::nullopt},
          {"pause", Stopped("2026-12-18T20:07:00Z"), std::nullopt},
          {"resume at 15 minutes", Playing(L"X", "2026-12-18T20:22:00Z"), std::nullopt}}},
        {"resume after 16 minutes",
         std::nullopt,
         {{"X starts", Playing(L"X", "2026-12-18T20:00:00Z"), L"X"},
          {"stop", Stopped("2026-12-18T20:01:00Z"), std::nullopt},
          {"X 16 minutes later", Playing(L"X", "2026-12-18T20:17:00Z"), L"X"}}},
        {"another track after a pause",
         std::nullopt,
         {{"X starts", Playing(L"X", "2026-12-18T20:00:00Z"), L"X"},
          {"pause", Stopped("2026-12-18T20:01:00Z"), std::nullopt},
          {"Y", Playing(L"Y", "2026-12-18T20:02:00Z"), L"Y"}}},
        {"TrackBeacon restarting mid-track",
         std::nullopt,
         {{"X starts", Playing(L"X", "2026-12-18T20:00:00Z"), L"X"},
          {"TrackBeacon ends", Playing(L"X", "2026-12-18T20:00:00Z", false), std::nullopt},
          {"TrackBeacon starts", Playing(L"X", "2026-12-18T20:00:00Z"), std::nullopt},
          {"the player announces X to it", Playing(L"X", "2026-12-18T20:02:00Z"), std::nullopt},
          {"Y", Playing(L"Y", "2026-12-18T20:04:00Z"), L"Y"}}},
        {"TrackBeacon ending and starting in a stop",
         std::nullopt,
         {{"stop", Stopped("2026-12-18T20:00:00Z"), std::nullopt},
          {"TrackBeacon ends", Stopped("2026-12-18T20:00:00Z", false), std::nullopt},
          {"TrackBeacon starts", Stopped("2026-12-18T20:00:00Z"), std::nullopt}}},
        {"the follower starting again mid-track",
         newestX,
         {{"X still plays", Playing(L"X", "2026-12-18T20:01:00Z"), std::nullopt},
          {"Y", Playing(L"Y", "2026-12-18T20:04:00Z"), L"Y"}}},
        {"the follower starting in a pause",
         newestX,
         {{"stopped since 20:02", Stopped("2026-12-18T20:02:00Z"), std::nullopt},
          {"resume", Playing(L"X", "2026-12-18T20:10:00Z"), std::nullopt}}},
        {"the follower starting after a long stop",
         newestX,
         {{"stopped since 20:02", Stopped("2026-12-18T20:02:00Z"), std::nullopt},
          {"X an hour later", Playing(L"X", "2026-12-18T21:02:00Z"), L"X"}}},
        {"a key that shows no track changes nothing",
         std::nullopt,
         {{"X starts", Playing(L"X", "2026-12-18T20:00:00Z"), L"X"},
          {"the key is missing", StatusReport{}, std::nullopt},
          {"X", Playing(L"X", "2026-12-18T20:02:00Z"), std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One rule lives through all steps of a case, because each answer depends on the reports
        // before it. The newest line stands in for what a follower saw before it was started
        // again.
        TrackStartRule rule(c.newest);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            std::optional<TrackLine> added;
            // A report that gives no play state never reaches the rule, so what the rule remembers
            // stays as it was. The epoch is the fallback time; if it were used in place of the
            // key's time, the check of the start below would show 1970.
            if (const std::optional<PlayState> state = PlayStateOf(step.report, UtcSeconds{})) {
                added = rule.Take(*state);
            }
            // Once both sides agree on whether a line was added, the expected title can be
            // dereferenced.
            ASSERT_EQ(added.has_value(), step.adds.has_value());
            if (added.has_value()) {
                EXPECT_EQ(added->title, *step.adds);
                EXPECT_EQ(added->artist, L"Artist");
                EXPECT_EQ(StoredTime(added->started), std::string(step.report.updated->begin(),
                                                                  step.report.updated->end()))
                    << "a line begins when the key took the track";
            }
        }
    }
}

TEST(TrackStartRule, AKeyTimeThatCannotBeReadIsTheReportsTime)
{
    StatusReport report = Playing(L"X", "");
    // With the key's time gone, the second argument of PlayStateOf has to become the time of the
    // state.
    report.updated.reset();
    const std::optional<PlayState> state = PlayStateOf(report, At("2026-12-18T20:00:00Z"));
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(StoredTime(state->at), "2026-12-18T20:00:00Z");
}

// ---- The chapter form

TEST(ChapterLines, FirstLineAtZeroAndHoursRollOver)
{
    // Hours are neither padded nor turned into days, while minutes and seconds have two digits:
    // 3661 seconds are one hour, one minute and one second.
    EXPECT_EQ(ChapterTime(seconds{0}), L"0:00:00");
    EXPECT_EQ(ChapterTime(seconds{59}), L"0:00:59");
    EXPECT_EQ(ChapterTime(seconds{3599}), L"0:59:59");
    EXPECT_EQ(ChapterTime(seconds{3600}), L"1:00:00");
    EXPECT_EQ(ChapterTime(seconds{3661}), L"1:01:01");
    EXPECT_EQ(ChapterTime(hours{100}), L"100:00:00");

    const UtcSeconds since = At("2026-12-18T20:00:00Z");
    // The offset counts from since, and a negative one makes a track that began before it.
    const auto line = [&](seconds offset, const wchar_t* title) {
        return TrackLine{since + offset, L"A", title, L""};
    };
    // Passed to ChapterLines to form the text behind each time, which is why the artist A appears
    // in none of the expected lists.
    const auto title = [](const TrackLine& track) { return track.title; };
    struct Case {
        const char* name;
        std::vector<TrackLine> lines;
        // Whether the last track that began before since still played at that moment. If so, it
        // opens the list at 0:00:00; if not, it is left out.
        bool carryOver;
        std::wstring expected;
    };
    // Pulling the first track to 0:00:00 does not shift the others. Without carry-over, b at 3
    // minutes is shown at 0:00:00, but c keeps its true 0:07:00 and does not become 0:04:00. With
    // carry-over, just the newest track before since is kept, so the one from 50 minutes earlier
    // is gone.
    const Case cases[] = {
        {"from the first track", {line(seconds{0}, L"a"), line(minutes{4}, L"b")}, true, L"0:00:00 a\n0:04:00 b\n"},
        {"since falls inside a track",
         {line(-minutes{50}, L"old"), line(-minutes{2}, L"a"), line(minutes{3}, L"b")},
         true,
         L"0:00:00 a\n0:03:00 b\n"},
        {"nothing played at since: the first track is pulled to 0:00:00",
         {line(-minutes{2}, L"a"), line(minutes{3}, L"b"), line(minutes{7}, L"c")},
         false,
         L"0:00:00 b\n0:07:00 c\n"},
        {"past an hour",
         {line(seconds{0}, L"a"), line(minutes{59} + seconds{59}, L"b"), line(hours{1}, L"c"),
          line(hours{10} + seconds{1}, L"d")},
         true,
         L"0:00:00 a\n0:59:59 b\n1:00:00 c\n10:00:01 d\n"},
        {"only a track before since", {line(-minutes{2}, L"a")}, true, L"0:00:00 a\n"},
        {"nothing", {}, true, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChapterLines(c.lines, since, c.carryOver, title), c.expected);
    }
}

}  // namespace
