// trackbeacon-status on values written straight into the status key: its
// Unicode output, its formats, whether TrackBeacon runs and when the key
// changed, the torn-read guard, the file it replaces and its errors. The
// values here include text that TrackBeacon itself could never store (it
// keeps one byte per character), to test the reader alone; the real
// TrackBeacon.exe runs only to be found running.
#include "cover_file.h"
#include "extras_join.h"
#include "extras_writer.h"
#include "instance_check.h"
#include "json_text.h"
#include "settled_read.h"
#include "status_feed.h"
#include "status_format.h"
#include "status_key_reader.h"
#include "status_watch.h"
#include "support/exit_codes.h"
#include "support/files.h"
#include "support/status_key.h"
#include "support/text.h"
#include "support/thread_join.h"
#include "companions/status_values.h"
#include "companions/tool_run.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using status_values::Values;
using tool::Utf8;

// ---------------------------------------------------------------------------
// The agreement loop, with a scripted sequence of reads.

StatusRead Present(bool playing, std::wstring title, std::wstring artist, std::wstring album)
{
    // The last member, the fault text, stays empty, so the result stands for a sound read with
    // nothing to complain of. A stop is built here too: Present(false, L"", L"", L"") is a sound
    // key, unlike StatusRead{}, which the rows below use for a missing one.
    return StatusRead{KeyState::Sound, TrackStatus{playing, std::move(title), std::move(artist), std::move(album)}, {}};
}

// One script for the agreement loop. The reads and the waits are counted separately, so a row can
// put a change between two reads that hold the same values.
struct SettleCase {
    const char* name;
    std::vector<StatusRead> reads;  // what each successive read sees
    std::vector<bool> changes;      // what each successive quiet wait reports; later ones: quiet
    // The limit counts reads, not pairs of reads: the rows that give up with a limit of 6 expect
    // exactly 6 reads.
    int maxReads;
    // An empty optional means that the loop gave up. That differs from StatusRead{}, which is an
    // answer: two reads agreed that the key is missing.
    std::optional<StatusRead> expected;
    // The count pins down when the loop stops, which the answer alone can't show: a loop that read
    // once too often would still return the right track.
    std::size_t expectedReadCount;
};

// Two lambdas stand in for the registry and the quiet wait, so the order of reads and changes is
// exactly the scripted one and no real time passes. An answer needs two equal reads in a row
// together with a quiet wait that saw no change.
TEST(SettledRead, PrintsOnlyWhatTwoReadsInARowAgreeOn)
{
    const StatusRead oldTrack = Present(true, L"Old", L"Old Artist", L"Old Album");
    const StatusRead newTrack = Present(true, L"New", L"New Artist", L"New Album");
    // New title and artist, old album: a read in the middle of an update.
    const StatusRead torn = Present(true, L"New", L"New Artist", L"Old Album");
    const StatusRead stopped = Present(false, L"", L"", L"");
    // The flag and the title already say stop, while the artist and album are still the old
    // track's.
    const StatusRead stopping = Present(false, L"", L"Old Artist", L"Old Album");
    // A pair of equal reads is spoiled by a change. With {torn, torn, new, new} and one change,
    // reads 1 and 2 are spoiled, 2 and 3 differ, 3 and 4 agree: four reads. With three equal reads
    // and one change, 1 and 2 are spoiled, but 2 still pairs with 3: three reads. Six reads make
    // five pairs, so the last row needs five changes to stay unsettled; with four, the fifth pair
    // would be quiet and count.
    const SettleCase cases[] = {
        {"a key at rest is read twice", {oldTrack, oldTrack}, {}, kMaxSettleReads, oldTrack, 2},
        {"a torn first read is never the answer", {torn, newTrack, newTrack}, {}, kMaxSettleReads, newTrack, 3},
        {"an update between the two reads starts over",
         {oldTrack, torn, newTrack, newTrack}, {}, kMaxSettleReads, newTrack, 4},
        {"two torn reads that agree, then a change, are not the answer",
         {torn, torn, newTrack, newTrack}, {true}, kMaxSettleReads, newTrack, 4},
        {"a change that leaves the same values needs one more read",
         {newTrack, newTrack, newTrack}, {true}, kMaxSettleReads, newTrack, 3},
        {"a stop half written", {stopping, stopped, stopped}, {}, kMaxSettleReads, stopped, 3},
        {"a key that appears", {StatusRead{}, newTrack, newTrack}, {}, kMaxSettleReads, newTrack, 3},
        {"a missing key, read twice", {StatusRead{}, StatusRead{}}, {}, kMaxSettleReads, StatusRead{}, 2},
        {"a key that never rests gives nothing",
         {oldTrack, torn, oldTrack, torn, oldTrack, torn}, {}, 6, std::nullopt, 6},
        {"agreeing reads that are never quiet give nothing",
         {oldTrack}, {true, true, true, true, true}, 6, std::nullopt, 6},
    };
    for (const SettleCase& row : cases) {
        // Adds the row's name to a failure reported within this pass of the loop, as the checks
        // below are the same lines for each row.
        SCOPED_TRACE(row.name);
        std::size_t readCount = 0;
        std::size_t waitCount = 0;
        // The counters live outside the lambdas and are captured by reference, so that they can be
        // checked once the loop has returned.
        const auto result = ReadSettled(
            [&] {
                // Past the end of the script the last read repeats, which lets the row with the
                // single read {oldTrack} serve six reads. A row needs at least one read: with
                // none, size() - 1 wraps around to a huge index and at() throws.
                const StatusRead read = row.reads.at(readCount < row.reads.size() ? readCount : row.reads.size() - 1);
                ++readCount;
                return read;
            },
            [&] {
                // Waits beyond the script report no change, so an empty list of changes means a
                // key that is quiet throughout.
                const bool changed = waitCount < row.changes.size() && row.changes[waitCount];
                ++waitCount;
                return changed;
            },
            row.maxReads);
        // Both sides are compared as "has an answer" first. This is an EXPECT, so a wrong answer
        // still lets the read count below be reported; the dereference is therefore guarded by its
        // own condition.
        EXPECT_EQ(result.has_value(), row.expected.has_value());
        if (result.has_value() && row.expected.has_value()) {
            EXPECT_TRUE(*result == *row.expected) << "the settled read differs from the expected state";
        }
        EXPECT_EQ(readCount, row.expectedReadCount);
    }
}

// The real read function on the real key, with the key changed between
// reads the way TrackBeacon changes it: value by value.
struct KeyStep {
    // Zero is a value to write, not a sign for "leave alone": the stop row's first step, {0}, sets
    // the flag to 0, while std::nullopt leaves it as it was.
    std::optional<DWORD> playing;  // written when set
    // For the three texts a null pointer leaves the value alone and L"" writes an empty text. The
    // stop row needs both: its second step empties title and artist and passes null for the album,
    // which is emptied a step later.
    const wchar_t* title = nullptr;
    const wchar_t* artist = nullptr;
    const wchar_t* album = nullptr;
};

// A start state and the partial writes that lead from it to the expected one. The last step has to
// complete the update, since the reads after it find nothing new.
struct KeySettleCase {
    const char* name;
    Values start;
    std::vector<KeyStep> steps;  // one before each read; later reads see the last
    StatusRead expected;
};

// Writes one step through a handle of its own, apart from the one the test reads with. The step is
// finished before the read that follows it on the same thread, so the order of writes inside a
// step can't be seen; what a read can see is the boundary between two steps.
void Apply(const KeyStep& step)
{
    const HKEY key = status_values::Create();
    // A failed ASSERT leaves this function but not the test that called it; the test then carries
    // on with the key unchanged.
    ASSERT_NE(key, nullptr);
    if (step.artist != nullptr) {
        status_values::WriteText(key, kArtistValueName, step.artist);
    }
    if (step.title != nullptr) {
        status_values::WriteText(key, kTitleValueName, step.title);
    }
    if (step.album != nullptr) {
        status_values::WriteText(key, kAlbumValueName, step.album);
    }
    // Asks whether a flag was given, not whether it is nonzero, so that a step can write 0.
    if (step.playing.has_value()) {
        status_values::WriteFlag(key, *step.playing);
    }
    RegCloseKey(key);
}

// Follows a three-step update: read 1 sees the first step done, read 2 the second, read 3 the
// third, and read 4 finds the same as read 3. Each step changes a value, so no earlier pair can
// agree, and the answer comes after four reads.
TEST(SettledRead, RealKeyChangedBetweenReadsGivesTheFinishedUpdate)
{
    const KeySettleCase cases[] = {
        {"next track while playing: artist, title, album (the flag stays 1)",
         {1, L"Old", L"Old Artist", L"Old Album"},
         {{std::nullopt, nullptr, L"New Artist", nullptr},
          {std::nullopt, L"New", nullptr, nullptr},
          {std::nullopt, nullptr, nullptr, L"New Album"}},
         Present(true, L"New", L"New Artist", L"New Album")},
        {"stop: flag first, then the empty texts",
         {1, L"Old", L"Old Artist", L"Old Album"},
         {{0}, {std::nullopt, L"", L"", nullptr}, {std::nullopt, nullptr, nullptr, L""}},
         Present(false, L"", L"", L"")},
        {"track after a stop",
         {0, L"", L"", L""},
         {{std::nullopt, L"東京", L"Кино", nullptr}, {std::nullopt, nullptr, nullptr, L"🎵"}, {1}},
         Present(true, L"東京", L"Кино", L"🎵")},
    };
    for (const KeySettleCase& row : cases) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        status_values::Write(row.start);
        // Opened after the start values are written, as there is no key to open right after the
        // deletion. The handle then stays open over the steps, and each read through it must see
        // what Apply wrote through another.
        const RegistryKey key = OpenStatusKey(KEY_QUERY_VALUE);
        ASSERT_TRUE(key);
        std::size_t readCount = 0;
        std::vector<StatusRead> seen;
        // The wait passed here reports no change, so agreement between reads has to do the work by
        // itself. The read limit is left to its default.
        const auto result = ReadSettled(
            [&] {
                // The step comes before the read, so even the first read meets a key that is
                // already partly changed.
                if (readCount < row.steps.size()) {
                    Apply(row.steps[readCount]);
                }
                ++readCount;
                // The reads are kept so that the first one can be looked at after the loop has
                // returned.
                seen.push_back(ReadStatusValues(key.get()));
                return seen.back();
            },
            [] { return false; });
        ASSERT_TRUE(result.has_value()) << "the reads never agreed";
        EXPECT_TRUE(*result == row.expected) << "settled on a state other than the finished update, title \""
                                             << text::Narrow(result->status.title) << "\"";
        // Each step changed the key, so no read before the last step's could
        // be confirmed by the next one.
        EXPECT_EQ(readCount, row.steps.size() + 1);
        // Checks the test itself: had the first read already shown the final values, the loop
        // would have had no half-written state to reject.
        EXPECT_FALSE(seen.front() == row.expected) << "the first read already saw the finished update";
    }
}

// A writer that pauses between its values, for less than the quiet time:
// two reads made during a pause agree on a torn state, so agreement alone
// is not enough; the settled read must still give the finished update.
TEST(SettledRead, SlowWriterIsWaitedFor)
{
    constexpr DWORD kWriterPauseMs = 20;  // well below kQuietMs
    // The writer pauses twice, 40 ms in sum; asking for room for three pauses, 60 ms, leaves one
    // spare. If the quiet time were cut below that, this stops the build instead of letting the
    // test fail now and then.
    static_assert(kWriterPauseMs * 3 < kQuietMs);
    // The two states differ in each of the three texts, so a mixture of them equals neither and
    // can't pass for the finished update.
    const Values before{1, L"Old", L"Old Artist", L"Old Album"};
    const Values after{1, L"New", L"New Artist", L"New Album"};
    status_key::Delete();
    status_values::Write(before);

    // A manual-reset event that starts unsignalled. It is checked before the thread exists,
    // because a failed ASSERT returns from the test, and destroying a std::thread that was not
    // joined ends the whole process.
    const HANDLE firstWritten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(firstWritten, nullptr);
    // Writes artist, title and album with a pause after the first two. It uses the test's locals
    // by reference, so it has to be joined before the test returns.
    std::thread writer([&] {
        const HKEY key = status_values::Create();
        status_values::WriteText(key, kArtistValueName, after.artist);
        SetEvent(firstWritten);
        // The pauses are the behaviour under test: a writer slowed down
        // between two of its values.
        Sleep(kWriterPauseMs);
        status_values::WriteText(key, kTitleValueName, after.title);
        Sleep(kWriterPauseMs);
        status_values::WriteText(key, kAlbumValueName, after.album);
        RegCloseKey(key);
    });
    // Reading must not begin before the first write: a reader that starts earlier could settle on
    // the old track, which would be a right answer to another question. The outcome is kept in a
    // variable and asserted after the join, not here.
    const bool started = WaitForSingleObject(firstWritten, process::kPatienceMs) == WAIT_OBJECT_0;
    const auto result = started ? ReadStatusReport() : std::nullopt;
    // The join comes before the asserts, which may return from the test, and before the event is
    // closed, which the writer signals.
    writer.join();
    CloseHandle(firstWritten);

    ASSERT_TRUE(started) << "the writer did not start within 10 s";
    ASSERT_TRUE(result.has_value()) << "the reads never settled";
    // The track alone is compared. Whether TrackBeacon runs and when the key changed are also in
    // the report, but this test sets no expectation on them.
    const TrackStatus& status = result->read.status;
    EXPECT_TRUE(status == (TrackStatus{true, after.title, after.artist, after.album}))
        << "a torn or old state was taken: title \"" << text::Narrow(status.title) << "\", album \""
        << text::Narrow(status.album) << "\"";
}

// ---------------------------------------------------------------------------
// What the reader prints.

// The real TrackBeacon.exe, started only for the rows that need it running;
// it receives nothing here, so the key holds what the test wrote.
process::StartedProgram StartProgramIf(bool running)
{
    // A row that expects "not running" would print something else if a copy started elsewhere were
    // running, so that is reported here by name instead of as a puzzling difference in the output.
    if (!running) {
        EXPECT_FALSE(IsAnotherInstanceRunning()) << "a TrackBeacon.exe runs that this test did not start";
        return {};
    }
    process::StartedProgram started = process::StartProgram();
    // EXPECT, since the ASSERT macros return without a value and can't be used in a function that
    // returns one. The caller has to hold the returned object for as long as TrackBeacon is to
    // run; the feed test below relies on it ending with its scope.
    EXPECT_NE(started.receiver, nullptr) << "TrackBeacon did not start";
    return started;
}

// One run of the tool with its complete standard output, final newline included.
struct PrintCase {
    const char* name;
    bool running;
    Values values;
    std::vector<std::wstring> arguments;
    std::string expectedOut;  // UTF-8, as a pipe receives it; times as <time>
};

TEST(StatusReader, PrintsAnyUnicodeTextAsUtf8)
{
    const Values unicodeTrack{1, L"東京事変のテーマ", L"Кино", L"Album 🎵 Ölçü"};
    // The space after \x1f closes the escape: a hex escape takes in as many hex digits as follow,
    // so the e of "end" right behind it would become part of the number.
    const Values awkwardTrack{1, L"say \"hi\"\\now", L"tab\there\nline", std::wstring(L"bell\x01") + L"\x1f end"};
    const Values stoppedTrack{0, L"", L"", L""};
    // TOOL_NO_EXTRAS_JSON is a string literal that joins its neighbours to form one expected text,
    // the JSON tail of a report without extras. In the braces row {{{artist}}} reads as {{, then
    // {artist}, then }}, which gives one brace on either side of the artist. A template without
    // {playing} gives an empty line for a stop, and one with it is filled in.
    const PrintCase cases[] = {
        {"readable lines, Japanese, Cyrillic, emoji",
         true,
         unicodeTrack,
         {},
         Utf8(u8"Playing\nTitle:  東京事変のテーマ\nArtist: Кино\nAlbum:  Album 🎵 Ölçü\n")},
        {"readable lines when stopped", true, stoppedTrack, {}, "Stopped\n"},
        {"json with non-Latin text kept as UTF-8",
         true,
         unicodeTrack,
         {L"--json"},
         Utf8(u8"{\"playing\":true,\"title\":\"東京事変のテーマ\",\"artist\":\"Кино\",\"album\":\"Album 🎵 Ölçü\","
              u8"\"running\":true,\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}\n")},
        {"json escapes quotes, backslashes and control characters",
         true,
         awkwardTrack,
         {L"--json"},
         "{\"playing\":true,\"title\":\"say \\\"hi\\\"\\\\now\",\"artist\":\"tab\\there\\nline\","
         "\"album\":\"bell\\u0001\\u001f end\",\"running\":true,\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}\n"},
        {"json keeps a lone surrogate as an escape",
         true,
         {1, std::wstring(L"half ") + L"\xD83C" + L" pair", L"", L"end \xDFB5"},
         {L"--json"},
         "{\"playing\":true,\"title\":\"half \\ud83c pair\",\"artist\":\"\",\"album\":\"end \\udfb5\","
         "\"running\":true,\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}\n"},
        {"json when stopped", true, stoppedTrack, {L"--json"},
         "{\"playing\":false,\"title\":\"\",\"artist\":\"\",\"album\":\"\",\"running\":true,\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}\n"},
        {"template with every field",
         true,
         unicodeTrack,
         {L"--format", L"{artist} – {title} ({album}) {playing} {running} {updated}"},
         Utf8(u8"Кино – 東京事変のテーマ (Album 🎵 Ölçü) true true <time>\n")},
        {"template braces", true, unicodeTrack, {L"--format", L"{{{artist}}}"}, Utf8(u8"{Кино}\n")},
        {"template gives an empty line when stopped", true, stoppedTrack, {L"--format", L"{artist} - {title}"}, "\n"},
        {"template naming {playing} is filled in when stopped",
         true,
         stoppedTrack,
         {L"--format", L"{playing}|{title}"},
         "false|\n"},
        // Without TrackBeacon the stored track is stale: the lines say so,
        // JSON keeps the stored values beside running false, and a template
        // gives the line of a stop.
        {"not running: readable lines add a line",
         false,
         unicodeTrack,
         {},
         Utf8(u8"Playing\nTitle:  東京事変のテーマ\nArtist: Кино\nAlbum:  Album 🎵 Ölçü\nTrackBeacon is not running\n")},
        {"not running, stopped: readable lines add a line", false, stoppedTrack, {},
         "Stopped\nTrackBeacon is not running\n"},
        {"not running: json keeps the values",
         false,
         unicodeTrack,
         {L"--json"},
         Utf8(u8"{\"playing\":true,\"title\":\"東京事変のテーマ\",\"artist\":\"Кино\",\"album\":\"Album 🎵 Ölçü\","
              u8"\"running\":false,\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}\n")},
        {"not running: a template gives the empty line of a stop",
         false,
         unicodeTrack,
         {L"--format", L"{artist} - {title} {updated}"},
         "\n"},
        {"not running: a template naming {playing} is filled in as after a stop",
         false,
         unicodeTrack,
         {L"--format", L"{playing}|{running}|{title}|{artist}|{album}|{updated}"},
         "false|false||||<time>\n"},
    };
    for (const PrintCase& row : cases) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        status_values::Write(row.values);
        // Held until the end of this pass, so that TrackBeacon is still there while the tool runs
        // in the rows that want it.
        const process::StartedProgram started = StartProgramIf(row.running);
        const tool::Result result = tool::Status(row.arguments);
        EXPECT_EQ(result.exitCode, exit_code::kOk) << "stderr: " << result.error;
        // The time of the last write differs from run to run, so it is replaced by <time> before
        // the comparison; its value has tests of its own below.
        EXPECT_EQ(tool::MaskTimes(result.out), row.expectedOut);
        // A stop, or TrackBeacon not running, is an ordinary answer: exit code kOk and nothing on
        // stderr.
        EXPECT_EQ(result.error, "");
    }
}

// The registry stores the bytes it is given and doesn't add a terminator to a REG_SZ, so a reader
// has to cope with a text that ends without one.
TEST(StatusReader, ReadsTextsStoredWithoutTheirNul)
{
    status_key::Delete();
    // Makes the key sound first, with all its values in place, so that the missing terminator of
    // the title is the one odd thing in it.
    status_values::Write({1, L"x", L"x", L"x"});
    const HKEY key = status_values::Create();
    ASSERT_NE(key, nullptr);
    const std::wstring title = L"Без нуля";
    // The size leaves out the terminator: 8 characters of 2 bytes make 16 bytes, where a
    // terminated text would take 18.
    RegSetValueExW(key, kTitleValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(title.data()),
                   static_cast<DWORD>(title.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    const process::StartedProgram started = StartProgramIf(true);
    const tool::Result result = tool::Status({L"--format", L"{title}"});
    EXPECT_EQ(result.exitCode, exit_code::kOk);
    // The whole line is compared, so both a lost last letter and stray characters after it would
    // show.
    EXPECT_EQ(result.out, Utf8(u8"Без нуля\n"));
}

// ---------------------------------------------------------------------------
// When the key last changed.

// A time in the reader's form ("2026-12-18T16:30:05Z"), or none.
std::optional<FILETIME> ParseTime(const std::string& text)
{
    // Strict on purpose of the format: the length must be 20 and the scan must use up all of it.
    // %n isn't counted in the return value, hence 6 for six numbers, and it is reached only after
    // the Z has matched. With another last character the scan still returns 6, but consumed stays
    // 0.
    SYSTEMTIME utc{};
    int consumed = 0;
    if (text.size() != 20 || sscanf(text.c_str(), "%4hu-%2hu-%2huT%2hu:%2hu:%2huZ%n", &utc.wYear, &utc.wMonth,
                                    &utc.wDay, &utc.wHour, &utc.wMinute, &utc.wSecond, &consumed) != 6 ||
        consumed != 20) {
        return std::nullopt;
    }
    FILETIME time{};
    // Turns down numbers that have the right form but are no date, such as month 13.
    if (!SystemTimeToFileTime(&utc, &time)) {
        return std::nullopt;
    }
    return time;
}

// The two halves become one number of 100 ns units that can be compared and added to. The high
// half is widened before the shift, since shifting a 32-bit value by 32 bits is undefined.
ULONGLONG Ticks(const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

ULONGLONG Now()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return Ticks(now);
}

// A FILETIME counts in steps of 100 ns, so ten million of them make a second.
constexpr ULONGLONG kTicksPerSecond = 10'000'000;

// What the reader gives for {updated}; the line is filled in only with
// {playing} in it, TrackBeacon not running.
std::string UpdatedText()
{
    // Runs the tool with a template of two fields and cuts out the second. TrackBeacon must not be
    // running, so the first field is "false" and a line is still printed because {playing} is
    // named.
    const tool::Result result = tool::Status({L"--format", L"{playing}|{updated}"});
    EXPECT_EQ(result.exitCode, exit_code::kOk) << "stderr: " << result.error;
    const std::size_t bar = result.out.find('|');
    if (bar == std::string::npos || !result.out.ends_with("\n")) {
        ADD_FAILURE() << "unexpected line: " << result.out;
        // The failure is already recorded; the empty text returned is then turned down by
        // ParseTime, which stops the test that asked.
        return {};
    }
    // Cuts off the bar in front and the newline behind. For "false|2026-12-18T16:30:05Z" and its
    // newline the size is 27 and the bar is at 5, which leaves 27 - 5 - 2 = 20 characters.
    return result.out.substr(bar + 1, result.out.size() - bar - 2);
}

TEST(StatusReader, UpdatedIsTheTimeOfTheLastWrite)
{
    status_key::Delete();
    // The clock is read on both sides of the write, so the time printed can be checked against a
    // span without knowing the exact moment.
    const ULONGLONG beforeWrite = Now();
    status_values::Write({1, L"T", L"A", L"L"});
    const ULONGLONG afterWrite = Now();
    const std::string first = UpdatedText();
    const auto firstTime = ParseTime(first);
    ASSERT_TRUE(firstTime.has_value()) << "not a UTC time of the form 2026-12-18T16:30:05Z: \"" << first << "\"";
    // Whole seconds: the write's second, which began at most a second before.
    EXPECT_GE(Ticks(*firstTime) + kTicksPerSecond, beforeWrite) << first << " is before the write";
    // No allowance is needed on this side, as cutting off the fraction moves a time back: a write
    // at 16:30:05.7 is printed as 16:30:05.
    EXPECT_LE(Ticks(*firstTime), afterWrite) << first << " is after the write";

    // The tool is run a second time with no write in between; the same text shows that opening and
    // reading the key leave its time alone.
    EXPECT_EQ(UpdatedText(), first) << "reading the key changed its time";

    // The next write, in a later second, moves it on.
    const bool nextSecond = process::PollFor([&] { return Now() >= Ticks(*firstTime) + kTicksPerSecond; },
                                             "the clock did not reach the next second");
    // Without this wait both writes could fall into the same second and print the same text, and
    // the strict comparison at the end would fail.
    ASSERT_TRUE(nextSecond);
    const HKEY key = status_values::Create();
    ASSERT_NE(key, nullptr);
    // One value is enough: the time belongs to the key as a whole, not to its values.
    status_values::WriteText(key, kAlbumValueName, L"L2");
    RegCloseKey(key);
    const std::string second = UpdatedText();
    const auto secondTime = ParseTime(second);
    ASSERT_TRUE(secondTime.has_value()) << "\"" << second << "\"";
    EXPECT_GT(Ticks(*secondTime), Ticks(*firstTime)) << "after a later write: " << second << ", before: " << first;
}

// What a caller of the formatting gets for reports the command line never
// prints (it reports a missing or faulty key on stderr): the server shows
// these too.
struct FormatCase {
    const char* name;
    StatusReport report;
    // The object alone, without a newline, unlike the readable lines below, which end with one.
    std::string json;
    std::string line;  // for "{playing}|{running}|{title}|{updated}"
    std::string lines;
};

// Calls the formatting directly with reports built by hand, so neither the registry nor the tool
// takes part. Both a missing and a faulty key come out as a stop in JSON and in a template; the
// readable lines are what tells them apart, and they name the fault.
TEST(StatusFormat, ReportsWithoutASoundKey)
{
    const FormatCase cases[] = {
        {"no key",
         {StatusRead{}, true, std::nullopt},
         R"({"playing":false,"title":"","artist":"","album":"","running":true,"updated":null)" TOOL_NO_EXTRAS_JSON "}",
         "false|true||",
         "no status yet (TrackBeacon has not received an announcement)\n"},
        {"no key, not running",
         {StatusRead{}, false, std::nullopt},
         R"({"playing":false,"title":"","artist":"","album":"","running":false,"updated":null)" TOOL_NO_EXTRAS_JSON "}",
         "false|false||",
         "no status yet (TrackBeacon has not received an announcement)\nTrackBeacon is not running\n"},
        {"values of another type",
         {StatusRead{KeyState::Faulty, {}, L"Playing is REG_SZ, not REG_DWORD"}, true, L"2026-12-18T16:30:05Z"},
         R"({"playing":false,"title":"","artist":"","album":"","running":true,"updated":"2026-12-18T16:30:05Z")" TOOL_NO_EXTRAS_JSON "}",
         "false|true||2026-12-18T16:30:05Z",
         "the status key holds values TrackBeacon did not write (Playing is REG_SZ, not REG_DWORD)\n"},
    };
    // Parsed once and used for each row. It names {playing}, so the line is filled in although
    // nothing plays in these reports.
    const LineTemplate lineTemplate = MakeTemplate(L"{playing}|{running}|{title}|{updated}");
    for (const FormatCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tool::ToUtf8ForTest(JsonObject(row.report)), row.json);
        EXPECT_EQ(tool::ToUtf8ForTest(TemplateLine(lineTemplate, row.report)), row.line);
        EXPECT_EQ(tool::ToUtf8ForTest(ReadableLines(row.report)), row.lines);
    }
}

// ---------------------------------------------------------------------------
// The feed that --watch and the server follow, in-process.

// FollowStatus on a thread of its own, with the reports it shows.
class Follower {
public:
    // keepGoing is what the callback answers to each report: with false the feed is told to end at
    // its first one. Both events are manual-reset, so once set they stay set however often they
    // are looked at.
    explicit Follower(bool keepGoing = true)
        : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), ended_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        // The thread is started in the body, when all members it uses are constructed. It captures
        // this, so a Follower must stay where it is, which is why copying is ruled out.
        thread_ = std::thread([this, keepGoing] {
            result_ = FollowStatus(stop_, [this, keepGoing](const StatusReport& report) {
                // Reports arrive on the feed's thread while the test reads the list on its own, so
                // both sides take the lock.
                const std::lock_guard lock(mutex_);
                reports_.push_back(report);
                return keepGoing;
            });
            // Set after the result is stored. Ended looks at the event first, so it can't hand out
            // a result that isn't there yet.
            SetEvent(ended_);
        });
    }
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;
    ~Follower()
    {
        // The order matters: stop the feed, wait for its thread, then close the events the thread
        // uses. Setting the stop event again after Stop has no effect, as it is still set.
        SetEvent(stop_);
        process::JoinWithin(thread_, "the status feed did not end after its stop");
        CloseHandle(stop_);
        CloseHandle(ended_);
    }

    std::vector<StatusReport> Reports()
    {
        // Hands out a copy, so the caller can go through it without the lock while the feed adds
        // further reports.
        const std::lock_guard lock(mutex_);
        return reports_;
    }

    // Waits for a report that `matches`, after the one the last wait found.
    template <typename Match>
    bool WaitFor(Match matches, const std::string& what)
    {
        // The cursor outlives the call. Reports that don't match are passed over for good and the
        // next wait starts behind the match, so the waits of a test must be in the order in which
        // the reports are due, and an old report can't satisfy a later wait.
        return process::PollFor(
            [&] {
                const std::vector<StatusReport> reports = Reports();
                for (; cursor_ < reports.size(); ++cursor_) {
                    if (matches(reports[cursor_])) {
                        ++cursor_;
                        return true;
                    }
                }
                return false;
            },
            what);
    }

    void Stop() { SetEvent(stop_); }

    // The feed's answer once it has ended; none while it runs.
    std::optional<bool> Ended()
    {
        // A timeout of 0 looks without waiting. The optional keeps "ended with false" apart from
        // "still running"; as a condition it counts as true once it holds a value, even false.
        return WaitForSingleObject(ended_, 0) == WAIT_OBJECT_0 ? std::optional<bool>(result_.load()) : std::nullopt;
    }

private:
    HANDLE stop_;
    HANDLE ended_;
    std::mutex mutex_;
    std::vector<StatusReport> reports_;
    // Used by WaitFor alone, without the lock, so the waits have to come from one thread.
    std::size_t cursor_ = 0;
    std::atomic<bool> result_{false};
    std::thread thread_;
};

TEST(StatusFeed, ShowsEachChangeOfTheKeyAndOfRunningUntilStopped)
{
    // The key is deleted before the feed starts, so that its first report is that of a missing key
    // and not of what an earlier test left.
    status_key::Delete();
    Follower follower;
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) {
        return report.read.state == KeyState::Missing && !report.running && !report.updated;
    }, "no first report of the missing key"));

    status_values::Write({1, L"T", L"A", L"L"});
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) {
        return report.read == Present(true, L"T", L"A", L"L") && report.updated.has_value();
    }, "no report of the written track"));

    const HKEY key = status_values::Create();
    ASSERT_NE(key, nullptr);
    // Writes the flag as text, which turns a sound key into a faulty one; the feed must report
    // that and go on.
    status_values::WriteText(key, kPlayingValueName, L"1");
    RegCloseKey(key);
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) {
        return report.read.state == KeyState::Faulty && report.read.fault == L"Playing is REG_SZ, not REG_DWORD";
    }, "no report of the value of another type"));
    // Writing the flag as a number replaces the type as well as the value, so the key is sound
    // again.
    status_values::Write({0, L"", L"", L""});
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) {
        return report.read == Present(false, L"", L"", L"") && !report.running;
    }, "no report of the stop written over it"));

    {
        // TrackBeacon runs for the length of this block. Leaving it ends the program, which the
        // wait after the block looks for.
        const process::StartedProgram started = StartProgramIf(true);
        ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) { return report.running; },
                                     "no report of TrackBeacon's start"));
    }
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) { return !report.running; },
                                 "no report of TrackBeacon's end"));

    // Nothing changed between two reports in a row.
    const std::vector<StatusReport> reports = follower.Reports();
    // Starts at 1 to compare each report with the one before it, as a whole: track, fault,
    // running, time and extras.
    for (std::size_t index = 1; index < reports.size(); ++index) {
        EXPECT_FALSE(reports[index] == reports[index - 1]) << "report " << index << " repeats the one before";
    }
    EXPECT_FALSE(follower.Ended().has_value()) << "the feed ended by itself";
    follower.Stop();
    const auto ended = process::PollFor([&] { return follower.Ended(); }, "the feed did not end on its stop event");
    // True is the feed's answer to its stop event; the test with a callback that declines expects
    // false.
    EXPECT_EQ(ended, std::optional<bool>(true));
}

// TrackBeacon writes the key, so a change of it shows TrackBeacon running
// at once, not at the feed's next look for a start (kStartCheckMs later).
// The copy here is started suspended and the key written right after, so
// that only a look prompted by the change can find it before the report.
TEST(StatusFeed, AKeyWrittenSoonAfterTrackBeaconStartsIsShownWithItRunning)
{
    status_key::Delete();
    Follower follower;
    // Waits until the feed has looked once and found nothing running. Had the program been started
    // earlier, that first look could have found it and the test would show nothing.
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) {
        return report.read.state == KeyState::Missing && !report.running;
    }, "no first report of the missing key"));

    process::StartOptions suspended;
    // A suspended process exists and can be found, but runs none of its code, so it can't write
    // the key itself.
    suspended.suspended = true;
    const process::Guard program = process::Start(process::ProgramPath(), suspended);
    ASSERT_TRUE(program);
    status_values::Write({1, L"Just Written", L"A", L"L"});
    const StatusRead written = Present(true, L"Just Written", L"A", L"L");
    ASSERT_TRUE(follower.WaitFor([&](const StatusReport& report) { return report.read == written; },
                                 "no report of the written track"));
    // The first report of the written track decides, hence the break: a later one may show
    // TrackBeacon running merely because the feed looked again.
    for (const StatusReport& report : follower.Reports()) {
        if (report.read == written) {
            EXPECT_TRUE(report.running) << "the written track was shown with TrackBeacon not running";
            break;
        }
    }
}

TEST(StatusFeed, EndsWhenShowSaysSo)
{
    status_key::Delete();
    // The callback answers false, so the feed ends at the first report without any stop event.
    Follower follower(false);
    const auto ended = process::PollFor([&] { return follower.Ended(); }, "the feed went on after show said no");
    // False here means that the callback ended the feed, as opposed to true after a stop.
    EXPECT_EQ(ended, std::optional<bool>(false));
    EXPECT_EQ(follower.Reports().size(), 1u);
}

// ---------------------------------------------------------------------------
// The bridge's extras, joined to the track they name.

const ExtrasTrack kHarbour{L"Harbour Lights", L"The Lamplighters", L"Signals at Night"};
constexpr std::uint64_t kHeldAtUnixMs = 1'766'000'000'000;  // 2025-12-17T19:33:20.000Z
// Duration, position, the moment the position was held and the rate in percent. In the templates
// below these come out as 4:01, 0:12 and normal speed.
constexpr ExtrasTimeline kHarbourTimeline{241'000, 12'500, kHeldAtUnixMs, 100};
const std::wstring kHarbourHash = L"0123456789abcdef";

StatusRead Shown(bool playing, const ExtrasTrack& track)
{
    return Present(playing, track.title, track.artist, track.album);
}

ExtrasRead HarbourExtras()
{
    // All parts are filled in, so a join that lets through just one of them shows up in the
    // comparison.
    return ExtrasRead{kHarbour, L"Spotify.exe", kHarbourTimeline, ExtrasCover{CoverFilePath(), kHarbourHash}};
}

struct JoinCase {
    const char* name;
    StatusRead read;
    ExtrasRead extras;
    bool joined;
};

TEST(ExtrasJoin, OnlyWhileTrackBeaconPlaysTheTrackTheyName)
{
    // The app, timeline and cover stay in place and the track alone is taken away, which shows
    // that extras without a track are not joined to anything.
    ExtrasRead cleared = HarbourExtras();
    cleared.track.reset();
    // Each of the three title, artist and album rows changes one text and keeps the other two, so
    // a join that skipped one of the comparisons would fail its row.
    const JoinCase cases[] = {
        {"the same track, playing", Shown(true, kHarbour), HarbourExtras(), true},
        {"the same track, paused", Shown(false, kHarbour), HarbourExtras(), false},
        {"a messenger sender's track: the extras' track cleared", Shown(true, kHarbour), cleared, false},
        {"another title", Present(true, L"Morning Tide", kHarbour.artist, kHarbour.album), HarbourExtras(), false},
        {"another artist", Present(true, kHarbour.title, L"The Early Risers", kHarbour.album), HarbourExtras(), false},
        {"another album", Present(true, kHarbour.title, kHarbour.artist, L"Low Water"), HarbourExtras(), false},
        {"letter case counts", Present(true, L"harbour lights", kHarbour.artist, kHarbour.album), HarbourExtras(),
         false},
        {"no status key", StatusRead{}, HarbourExtras(), false},
        {"a faulty status key", StatusRead{KeyState::Faulty, {}, L"Playing is missing"}, HarbourExtras(), false},
    };
    // The joined form has no track of its own, as the report already carries it. A row that must
    // not join expects an empty ReportExtras, not one with some parts left.
    const ReportExtras all{L"Spotify.exe", kHarbourTimeline, ExtrasCover{CoverFilePath(), kHarbourHash}};
    for (const JoinCase& row : cases) {
        SCOPED_TRACE(row.name);
        const ReportExtras joined = JoinExtras(row.read, row.extras);
        EXPECT_TRUE(joined == (row.joined ? all : ReportExtras{}))
            << (row.joined ? "the extras were not joined" : "extras of another moment were joined: app \"" +
                                                                 text::Narrow(joined.app) + "\"");
    }
}

StatusReport HarbourReport(const ReportExtras& extras)
{
    return StatusReport{Shown(true, kHarbour), true, L"2026-12-18T16:30:05Z", extras};
}

struct ExtrasFormatCase {
    const char* name;
    ReportExtras extras;
    // Passed to the template in place of the clock, so that a moving position has an exact
    // expected value.
    std::uint64_t nowUnixMs;
    std::string line;       // for "{app}|{position}|{duration}|{cover}"
    std::string jsonTail;   // the JSON after "updated"
};

TEST(StatusFormat, ExtrasFieldsAndPlaceholders)
{
    const std::string cover = tool::ToUtf8ForTest(CoverFilePath());
    // The path as JSON writes it, in quotes and with its backslashes escaped, whereas the template
    // prints it plain.
    const std::string coverJson = tool::ToUtf8ForTest(JsonString(CoverFilePath()));
    const ExtrasCover harbourCover{CoverFilePath(), kHarbourHash};
    // The template moves the position on by elapsed time times rate, cut to whole seconds. 12,500
    // ms plus 65,900 ms is 78,400 ms, shown as 1:18. At rate 200, 10,000 ms count as 20,000,
    // giving 32,500 ms or 0:32. At rate 125 an hour would pass the end, so 61,000 ms, 1:01, is
    // shown. 4,530,000 ms are 4,530 s, 75:30. JSON keeps the held position and adds its moment and
    // rate, so that a reader can work out the rest.
    const ExtrasFormatCase cases[] = {
        {"all known, read as the player said it",
         {L"Spotify.exe", kHarbourTimeline, harbourCover}, kHeldAtUnixMs, "Spotify.exe|0:12|4:01|" + cover,
         R"(,"app":"Spotify.exe","cover":)" + coverJson +
             R"(,"duration_ms":241000,"position_ms":12500,"position_at":"2025-12-17T19:33:20.000Z","rate":1.0})"},
        {"the position moves on with the clock", {L"", kHarbourTimeline, std::nullopt}, kHeldAtUnixMs + 65'900,
         "|1:18|4:01|",
         R"(,"app":null,"cover":null,"duration_ms":241000,"position_ms":12500,)"
         R"("position_at":"2025-12-17T19:33:20.000Z","rate":1.0})"},
        {"at twice the speed, held 7 ms past the second",
         {L"", ExtrasTimeline{241'000, 12'500, kHeldAtUnixMs + 7, 200}, std::nullopt}, kHeldAtUnixMs + 10'007,
         "|0:32|4:01|",
         R"(,"app":null,"cover":null,"duration_ms":241000,"position_ms":12500,)"
         R"("position_at":"2025-12-17T19:33:20.007Z","rate":2.0})"},
        {"never past the end", {L"", ExtrasTimeline{61'000, 60'000, kHeldAtUnixMs, 125}, std::nullopt},
         kHeldAtUnixMs + 3'600'000, "|1:01|1:01|",
         R"(,"app":null,"cover":null,"duration_ms":61000,"position_ms":60000,)"
         R"("position_at":"2025-12-17T19:33:20.000Z","rate":1.25})"},
        {"a still player stays", {L"", ExtrasTimeline{61'000, 5'000, kHeldAtUnixMs, 0}, std::nullopt},
         kHeldAtUnixMs + 3'600'000, "|0:05|1:01|",
         R"(,"app":null,"cover":null,"duration_ms":61000,"position_ms":5000,)"
         R"("position_at":"2025-12-17T19:33:20.000Z","rate":0.0})"},
        {"a long track counts minutes past the hour",
         {L"", ExtrasTimeline{4'530'000, 0, kHeldAtUnixMs, 50}, std::nullopt}, kHeldAtUnixMs, "|0:00|75:30|",
         R"(,"app":null,"cover":null,"duration_ms":4530000,"position_ms":0,)"
         R"("position_at":"2025-12-17T19:33:20.000Z","rate":0.5})"},
        {"no timeline: empty, never 0:00", {L"foobar2000.exe", std::nullopt, std::nullopt}, kHeldAtUnixMs,
         "foobar2000.exe|||",
         R"(,"app":"foobar2000.exe","cover":null,"duration_ms":null,"position_ms":null,"position_at":null,)"
         R"("rate":null})"},
        {"nothing known", {}, kHeldAtUnixMs, "|||", TOOL_NO_EXTRAS_JSON "}"},
    };
    const LineTemplate lineTemplate = MakeTemplate(L"{app}|{position}|{duration}|{cover}");
    const std::string head =
        R"({"playing":true,"title":"Harbour Lights","artist":"The Lamplighters","album":"Signals at Night",)"
        R"("running":true,"updated":"2026-12-18T16:30:05Z")";
    for (const ExtrasFormatCase& row : cases) {
        SCOPED_TRACE(row.name);
        const StatusReport report = HarbourReport(row.extras);
        EXPECT_EQ(tool::ToUtf8ForTest(TemplateLine(lineTemplate, report, row.nowUnixMs)), row.line);
        // JsonObject gets no time: its position fields are the stored ones and don't depend on
        // when it is called.
        EXPECT_EQ(tool::ToUtf8ForTest(JsonObject(report)), head + row.jsonTail);
    }

    // A server names the cover by its route and hash, never by its path.
    const std::string served = tool::ToUtf8ForTest(
        JsonObject(HarbourReport({L"Spotify.exe", kHarbourTimeline, harbourCover}), L"/cover"));
    // The route passed in replaces the path, and the hash follows as a query, so the address
    // differs when the picture does.
    EXPECT_NE(served.find(R"("cover":"/cover?v=0123456789abcdef")"), std::string::npos) << served;

    // Without TrackBeacon nothing is current: the line of a stop.
    StatusReport gone = HarbourReport({L"Spotify.exe", kHarbourTimeline, harbourCover});
    // The extras stay in the report, and the template must still leave their fields empty;
    // {playing} is false although the stored flag says playing.
    gone.running = false;
    EXPECT_EQ(tool::ToUtf8ForTest(TemplateLine(MakeTemplate(L"{playing}|{app}|{position}|{cover}"), gone,
                                               kHeldAtUnixMs)),
              "false|||");
}

// The extras key and the cover file as the bridge's writer leaves them;
// removed before and after.
class WrittenExtras {
public:
    // Members are constructed before this body runs, so the writer already exists when leftovers
    // are removed, and the first Publish meets an empty place.
    WrittenExtras() { Remove(); }
    ~WrittenExtras() { Remove(); }
    WrittenExtras(const WrittenExtras&) = delete;
    WrittenExtras& operator=(const WrittenExtras&) = delete;

    ExtrasWriter writer{CoverFilePath(), {'n', 'o', 'n', 'e'}};

private:
    // The results are ignored: a key or file that isn't there is already in the wanted state.
    static void Remove()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kExtrasKeyPath);
        RegDeleteKeyW(HKEY_CURRENT_USER, kExtrasKeyPath);
        DeleteFileW(CoverFilePath().c_str());
    }
};

TrackExtras HarbourTrackExtras(std::uint64_t positionMs)
{
    // A copy with another position and the same held moment, so two calls differ in the position
    // alone, as after a seek.
    ExtrasTimeline timeline = kHarbourTimeline;
    timeline.positionMs = positionMs;
    return TrackExtras{timeline, MakeCoverPicture({'h', 'a', 'r', 'b', 'o', 'u', 'r'})};
}

// A seek changes only the extras key: the feed wakes for it and shows one
// new report; a rewrite of equal values shows none; the next track, or a
// messenger sender's, never shows the last one's extras.
TEST(StatusFeed, FollowsTheExtrasOfTheTrackThatPlays)
{
    ASSERT_FALSE(CoverFilePath().empty()) << "the test world has no LOCALAPPDATA";
    status_key::Delete();
    // Declared before the follower and so destroyed after it: the feed has ended by the time the
    // key and the cover file are removed.
    WrittenExtras extras;
    status_values::Write({1, kHarbour.title, kHarbour.artist, kHarbour.album});
    extras.writer.Publish(kHarbour, L"Spotify.exe", HarbourTrackExtras(12'500));
    Follower follower;
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) {
        return report.extras.app == L"Spotify.exe" && report.extras.timeline == kHarbourTimeline &&
               report.extras.cover && report.extras.cover->path == CoverFilePath();
    }, "no report with the extras of the playing track"));

    // Same track, app and picture, with the position at 180,000 ms; the status key isn't touched,
    // so the report waited for next can come only from the extras key.
    extras.writer.Publish(kHarbour, L"Spotify.exe", HarbourTrackExtras(180'000));
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) {
        return report.extras.timeline && report.extras.timeline->positionMs == 180'000;
    }, "no report of the seek"));
    const std::size_t afterSeek = follower.Reports().size();

    // The same values written again: the key signals, nothing changed.
    {
        const RegistryKey key = OpenExtrasKey(KEY_SET_VALUE);
        ASSERT_TRUE(key);
        const std::uint64_t position = 180'000;
        // Writes the same eight bytes again. That signals a change of the key to whoever watches
        // it, though its contents are the same.
        RegSetValueExW(key.get(), kPositionValueName, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&position),
                       sizeof(position));
    }
    // A pause, which only the status key says, closes the span looked at.
    status_values::Write({0, kHarbour.title, kHarbour.artist, kHarbour.album});
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) { return !report.read.status.playing; },
                                 "no report of the pause"));
    // Silence can't be waited for, so the pause serves as the end mark: a report caused by the
    // rewrite would lie before it and make the difference 2 instead of 1.
    EXPECT_EQ(follower.Reports().size(), afterSeek + 1) << "a rewrite of equal values gave a report";
    EXPECT_TRUE(follower.Reports().back().extras == ReportExtras{}) << "a paused track kept its extras";

    status_values::Write({1, kHarbour.title, kHarbour.artist, kHarbour.album});
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) { return report.extras.app == L"Spotify.exe"; },
                                 "no report of the extras again on play"));

    // The next track comes from a messenger sender while the extras still
    // name the last one.
    status_values::Write({1, L"Morning Tide", L"The Early Risers", L"Low Water"});
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) {
        return report.read.status.title == L"Morning Tide";
    }, "no report of the next track"));
    // The extras are cleared before the old title returns. The status key then holds the same
    // texts as at the start, so the cleared track is what keeps the extras away.
    extras.writer.Clear();
    status_values::Write({1, kHarbour.title, kHarbour.artist, kHarbour.album});
    ASSERT_TRUE(follower.WaitFor([](const StatusReport& report) {
        return report.read.status.title == kHarbour.title;
    }, "no report of the messenger sender's track of the old title"));
    // Goes through the whole history, since an extra shown briefly and then taken back would be
    // missed by looking at the last report alone.
    for (const StatusReport& report : follower.Reports()) {
        if (report.read.status.title != kHarbour.title || report.read.status.playing == false) {
            EXPECT_TRUE(report.extras == ReportExtras{})
                << "\"" << text::Narrow(report.read.status.title) << "\" was shown with another track's extras";
        }
    }
    EXPECT_TRUE(follower.Reports().back().extras == ReportExtras{}) << "cleared extras were still shown";
}

// The one-shot read joins too, and --json and --format show the extras.
TEST(StatusReader, PrintsTheExtrasOfThePlayingTrack)
{
    ASSERT_FALSE(CoverFilePath().empty()) << "the test world has no LOCALAPPDATA";
    status_key::Delete();
    WrittenExtras extras;
    status_values::Write({1, kHarbour.title, kHarbour.artist, kHarbour.album});
    TrackExtras written = HarbourTrackExtras(12'500);
    // Held an hour ago at a rate of 0, so that the position printed is
    // where it was, whenever the test runs.
    written.timeline->ratePercent = 0;
    // The extras are published before the tool runs, since each run reads the keys once and
    // doesn't wait for a later write.
    extras.writer.Publish(kHarbour, L"Spotify.exe", written);
    const process::StartedProgram started = StartProgramIf(true);

    const tool::Result line = tool::Status({L"--format", L"{title}|{app}|{position}|{duration}|{cover}"});
    EXPECT_EQ(line.exitCode, exit_code::kOk) << "stderr: " << line.error;
    EXPECT_EQ(line.out, "Harbour Lights|Spotify.exe|0:12|4:01|" + tool::ToUtf8ForTest(CoverFilePath()) + "\n");

    const tool::Result json = tool::Status({L"--json"});
    EXPECT_EQ(json.exitCode, exit_code::kOk) << "stderr: " << json.error;
    // Looks for the fields from app to rate as one unbroken piece, so their order counts as well
    // as their values.
    EXPECT_NE(json.out.find(R"("app":"Spotify.exe","cover":)" + tool::ToUtf8ForTest(JsonString(CoverFilePath())) +
                            R"(,"duration_ms":241000,"position_ms":12500,"position_at":"2025-12-17T19:33:20.000Z",)"
                            R"("rate":0.0})"),
              std::string::npos)
        << json.out;

    // Another track: the extras are not its own.
    status_values::Write({1, L"Morning Tide", kHarbour.artist, kHarbour.album});
    // The title alone changes while the extras still name the old track; the line must hold the
    // new title and four empty fields.
    const tool::Result other = tool::Status({L"--format", L"{title}|{app}|{position}|{duration}|{cover}"});
    EXPECT_EQ(other.out, "Morning Tide||||\n");
}

// ---------------------------------------------------------------------------
// Errors.

TEST(StatusReader, NoStatusYetHasItsOwnExitCode)
{
    // The three forms of output: readable lines for no arguments, JSON and a template. A missing
    // key must be reported alike in all of them.
    const std::vector<std::wstring> styles[] = {{}, {L"--json"}, {L"--format", L"{title}"}};
    status_key::Delete();
    for (const auto& style : styles) {
        // The empty list is asked for first, as front() on an empty vector is undefined.
        SCOPED_TRACE(style.empty() ? "readable lines" : text::Narrow(style.front()));
        const tool::Result result = tool::Status(style);
        EXPECT_EQ(result.exitCode, exit_code::kNoStatus);
        EXPECT_EQ(result.out, "") << "nothing goes to the output when there is no status";
        EXPECT_NE(result.error.find("no status yet"), std::string::npos) << "stderr: " << result.error;
        EXPECT_EQ(tool::LineCount(result.error), 1u) << "stderr: " << result.error;
    }
}

// A value as something other than TrackBeacon may leave it.
struct StoredValue {
    // Name, registry type and raw bytes are independent of each other, so a row can store a type
    // with data that doesn't fit it.
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> data;
};

std::vector<BYTE> TextBytes(const std::wstring& text)
{
    // The + 1 takes in the terminator that c_str() guarantees: L"1" becomes 4 bytes.
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

std::vector<BYTE> DwordBytes(DWORD value)
{
    // The bytes are copied out before the function returns, since they belong to its parameter.
    const auto* bytes = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(bytes, bytes + sizeof(value));
}

struct FaultyCase {
    const char* name;
    std::vector<const wchar_t*> removed;  // after a sound track was written
    std::vector<StoredValue> replaced;
    std::vector<const char*> named;  // each part of the one line on stderr
};

TEST(StatusReader, ValuesMissingOrOfAnotherTypeAreReportedAsSuch)
{
    // The names must be found whatever else the line says, so a key with four gaps has to list all
    // four rather than stop at the first. The short REG_DWORD has the right type and 2 bytes
    // instead of 4, so checking the type alone would not catch it.
    const FaultyCase cases[] = {
        {"no Playing", {kPlayingValueName}, {}, {"Playing is missing"}},
        {"an empty key", {kPlayingValueName, kTitleValueName, kArtistValueName, kAlbumValueName}, {},
         {"Playing is missing", "Title is missing", "Artist is missing", "Album is missing"}},
        {"Playing as text", {}, {{kPlayingValueName, REG_SZ, TextBytes(L"1")}}, {"Playing is REG_SZ, not REG_DWORD"}},
        {"Playing as eight bytes", {}, {{kPlayingValueName, REG_QWORD, std::vector<BYTE>(8, 1)}},
         {"Playing is REG_QWORD, not REG_DWORD"}},
        {"Playing as a short REG_DWORD", {}, {{kPlayingValueName, REG_DWORD, std::vector<BYTE>(2, 1)}},
         {"Playing is a REG_DWORD of 2 bytes, not 4"}},
        {"Title as a number", {}, {{kTitleValueName, REG_DWORD, DwordBytes(7)}}, {"Title is REG_DWORD, not REG_SZ"}},
        {"Album as bytes and no Artist", {kArtistValueName}, {{kAlbumValueName, REG_BINARY, {0x41, 0, 0x42, 0}}},
         {"Artist is missing", "Album is REG_BINARY, not REG_SZ"}},
    };
    // One TrackBeacon serves all rows, as they differ in the key's contents and not in whether it
    // runs.
    const process::StartedProgram started = StartProgramIf(true);
    for (const FaultyCase& row : cases) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        // Sound values go in first, so that a row has something to remove or replace, and a track
        // that must not be shown if part of it is wrong.
        status_values::Write({1, L"Stale title", L"Stale artist", L"Stale album"});
        const HKEY key = status_values::Create();
        ASSERT_NE(key, nullptr);
        for (const wchar_t* name : row.removed) {
            RegDeleteValueW(key, name);
        }
        for (const StoredValue& value : row.replaced) {
            // The registry doesn't check that the data suit the type, which is what lets a
            // REG_DWORD of 2 bytes be stored.
            RegSetValueExW(key, value.name, 0, value.type, value.data.data(), static_cast<DWORD>(value.data.size()));
        }
        RegCloseKey(key);

        for (const std::vector<std::wstring>& style :
             {std::vector<std::wstring>{}, {L"--json"}, {L"--format", L"{playing}|{title}"}}) {
            SCOPED_TRACE(style.empty() ? "readable lines" : text::Narrow(style.front()));
            const tool::Result result = tool::Status(style);
            // kFailure, not the kNoStatus of a missing key: a script can tell "nothing yet" from
            // "something else wrote here".
            EXPECT_EQ(result.exitCode, exit_code::kFailure);
            EXPECT_EQ(result.out, "") << "a key in an unknown shape shows no track";
            EXPECT_EQ(tool::LineCount(result.error), 1u) << "stderr: " << result.error;
            EXPECT_EQ(result.error.find("no status yet"), std::string::npos) << "stderr: " << result.error;
            EXPECT_NE(result.error.find("values TrackBeacon did not write"), std::string::npos)
                << "stderr: " << result.error;
            for (const char* part : row.named) {
                EXPECT_NE(result.error.find(part), std::string::npos) << "stderr lacks \"" << part << "\": "
                                                                       << result.error;
            }
        }
        const files::TempFolder folder(L"status-faulty");
        const std::wstring target = folder.path() + L"\\now playing.txt";
        // The file starts with text in it, so that an emptied file can be told from one left
        // alone.
        files::WriteWholeFile(target, "an older line");
        const tool::Result written = tool::Status({L"--output", target});
        EXPECT_EQ(written.exitCode, exit_code::kFailure) << "stderr: " << written.error;
        // The run fails and yet empties the file, so an overlay stops showing the old track. A
        // file that was deleted instead would read as "(missing)" and fail here.
        EXPECT_EQ(files::ReadWholeFile(target).value_or("(missing)"), "") << "the file keeps a stale line";
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::wstring> arguments;
    const char* problem;  // part of the first line
};

TEST(StatusReader, UsageErrorsPrintTheUsage)
{
    status_key::Delete();
    // A sound key is in place, so the errors below can come only from the arguments.
    status_values::Write({1, L"T", L"A", L"L"});
    const UsageCase cases[] = {
        {"unknown option", {L"--bogus"}, "unknown argument --bogus"},
        {"stray word", {L"title"}, "unknown argument title"},
        {"--format without a template", {L"--format"}, "--format needs a TEMPLATE"},
        {"unknown field", {L"--format", L"{year}"}, "unknown field {year}"},
        {"unknown field names the known ones", {L"--format", L"{year}"},
         "{title} {artist} {album} {playing} {running} {updated}"},
        {"unclosed brace", {L"--format", L"{title"}, "without its }"},
        {"lone closing brace", {L"--format", L"title}"}, "a lone }"},
        {"json and format together", {L"--json", L"--format", L"{title}"}, "once"},
        {"--output without a file", {L"--output"}, "--output needs a FILE"},
    };
    for (const UsageCase& row : cases) {
        SCOPED_TRACE(row.name);
        const tool::Result result = tool::Status(row.arguments);
        EXPECT_EQ(result.exitCode, exit_code::kUsage);
        EXPECT_EQ(result.out, "");
        // Looks for part of the text, which lets two rows use the same arguments to check two
        // things: the unknown field and the list of known ones.
        EXPECT_NE(result.error.find(row.problem), std::string::npos) << "stderr: " << result.error;
        EXPECT_NE(result.error.find("usage: trackbeacon-status"), std::string::npos) << "stderr: " << result.error;
    }
}

// ---------------------------------------------------------------------------
// The file for an overlay.

struct OutputCase {
    const char* name;
    bool running;
    // No values means no key at all, exit code kNoStatus; a stop is a key with the flag 0 and ends
    // with kOk. Both leave the file empty.
    std::optional<Values> values;  // none: no key
    std::vector<std::wstring> style;
    std::string expectedFile;  // UTF-8, no newline; times as <time>
    DWORD expectedExitCode;
};

TEST(StatusReader, OutputReplacesTheFileWithOneUtf8Line)
{
    const Values track{1, L"Звезда", L"ヨルシカ", L"🎸"};
    // The file gets the line without the newline that the standard output has. With no template
    // given, it is artist, dash, title. An empty file stands for a stop or for TrackBeacon not
    // running, except with --json, which still writes its object and says so in it.
    const OutputCase cases[] = {
        {"default template", true, track, {}, Utf8(u8"ヨルシカ - Звезда"), exit_code::kOk},
        {"own template", true, track, {L"--format", L"♪ {title} ♪"}, Utf8(u8"♪ Звезда ♪"), exit_code::kOk},
        {"json", true, track, {L"--json"},
         Utf8(u8"{\"playing\":true,\"title\":\"Звезда\",\"artist\":\"ヨルシカ\",\"album\":\"🎸\","
              u8"\"running\":true,\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}"),
         exit_code::kOk},
        {"stopped empties the file", true, Values{0, L"", L"", L""}, {}, "", exit_code::kOk},
        {"not running empties the file", false, track, {}, "", exit_code::kOk},
        {"not running, json says so", false, track, {L"--json"},
         Utf8(u8"{\"playing\":true,\"title\":\"Звезда\",\"artist\":\"ヨルシカ\",\"album\":\"🎸\","
              u8"\"running\":false,\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}"),
         exit_code::kOk},
        {"no status yet empties the file", true, std::nullopt, {}, "", exit_code::kNoStatus},
    };
    for (const OutputCase& row : cases) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        if (row.values.has_value()) {
            status_values::Write(*row.values);
        }
        const process::StartedProgram started = StartProgramIf(row.running);
        const files::TempFolder folder(L"status-output");
        const std::wstring target = folder.path() + L"\\now playing.txt";
        // Longer than the short lines that replace it, so writing over the start without cutting
        // the rest would leave a visible tail.
        files::WriteWholeFile(target, "an older and much longer line that must be gone entirely");
        std::vector<std::wstring> arguments = row.style;
        // Added after the row's own style, so --output is combined with no style, a template and
        // JSON in turn.
        arguments.insert(arguments.end(), {L"--output", target});
        const tool::Result result = tool::Status(arguments);
        EXPECT_EQ(result.exitCode, row.expectedExitCode) << "stderr: " << result.error;
        EXPECT_EQ(result.out, "") << "the line goes to the file, not to the output";
        EXPECT_EQ(tool::MaskTimes(files::ReadWholeFile(target).value_or("(missing)")), row.expectedFile);
        // The folder is fresh for each row and held just the target, so a second entry would be
        // something the tool left behind.
        EXPECT_EQ(folder.Entries().size(), 1u) << "a temporary file was left beside the target";
    }
}

TEST(StatusReader, OutputToAnUnwritablePlaceFailsAndLeavesNothing)
{
    status_key::Delete();
    status_values::Write({1, L"T", L"A", L"L"});
    const files::TempFolder folder(L"status-unwritable");
    // The parent folder doesn't exist, so the file can't be created. The tool must report that and
    // not make the folder, which the check for an empty temporary folder would show.
    const std::wstring target = folder.path() + L"\\no such folder\\now playing.txt";
    const tool::Result result = tool::Status({L"--output", target});
    EXPECT_EQ(result.exitCode, exit_code::kFailure);
    EXPECT_NE(result.error.find("cannot write"), std::string::npos) << "stderr: " << result.error;
    EXPECT_TRUE(folder.Entries().empty()) << "something was left in the folder";
}

}  // namespace
