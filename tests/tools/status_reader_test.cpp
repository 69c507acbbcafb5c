// trackbeacon-status on values written straight into the status key: its
// Unicode output, its formats, the torn-read guard, the file it replaces and
// its errors. The values here include text that TrackBeacon itself could
// never store (it keeps one byte per character), to test the reader alone.
#include "settled_read.h"
#include "status_key_reader.h"
#include "status_watch.h"
#include "support/files.h"
#include "support/status_key.h"
#include "tools/status_values.h"
#include "tools/tool_run.h"

#include <windows.h>

#include <gtest/gtest.h>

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
    // The leading true marks the key as present; a default-made StatusRead{} stands for a missing
    // key in the tables below.
    return StatusRead{true, TrackStatus{playing, std::move(title), std::move(artist), std::move(album)}};
}

// One scripted run of ReadSettled: the two lists feed its two callbacks, and each is followed by
// its own counter in the test, so reads and quiet waits advance independently.
struct SettleCase {
    const char* name;
    std::vector<StatusRead> reads;  // what each successive read sees
    std::vector<bool> changes;      // what each successive quiet wait reports; later ones: quiet
    int maxReads;
    // nullopt means the reads ran out before anything settled. That differs from StatusRead{},
    // which is a settled answer saying that the key is missing.
    std::optional<StatusRead> expected;
    // Checked exactly, so a loop that stops one read early or makes one read too many fails even
    // when its answer is right.
    std::size_t expectedReadCount;
};

// Runs the loop without a registry or a clock. Both callbacks only step through the row's lists,
// so every interleaving of a writer with the reader can be repeated exactly.
TEST(SettledRead, PrintsOnlyWhatTwoReadsInARowAgreeOn)
{
    const StatusRead oldTrack = Present(true, L"Old", L"Old Artist", L"Old Album");
    const StatusRead newTrack = Present(true, L"New", L"New Artist", L"New Album");
    // New title and artist, old album: a read in the middle of an update.
    const StatusRead torn = Present(true, L"New", L"New Artist", L"Old Album");
    const StatusRead stopped = Present(false, L"", L"", L"");
    // The flag is already 0 and the title already empty, while artist and album are still the old
    // ones: a stop caught halfway.
    const StatusRead stopping = Present(false, L"", L"Old Artist", L"Old Album");
    // Two equal reads in a row are a candidate, and a quiet wait has to confirm it. In the row
    // with two torn reads, reads 1 and 2 agree but the wait reports a change; read 3 differs from
    // read 2, read 4 agrees with read 3 and the next wait is quiet, so the answer comes after 4
    // reads. In the last row six equal reads make five agreeing pairs, and the five changes spoil
    // each of them.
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
        SCOPED_TRACE(row.name);
        std::size_t readCount = 0;
        std::size_t waitCount = 0;
        const auto result = ReadSettled(
            [&] {
                // Past the end of the list the last read repeats, which is how the last row serves
                // six reads from one entry. A row needs at least one read: with an empty list
                // size() - 1 wraps round and at() throws.
                const StatusRead read = row.reads.at(readCount < row.reads.size() ? readCount : row.reads.size() - 1);
                ++readCount;
                return read;
            },
            [&] {
                // The bound is tested before the index, so a wait beyond the list counts as quiet
                // and a row with no changes never reports one.
                const bool changed = waitCount < row.changes.size() && row.changes[waitCount];
                ++waitCount;
                return changed;
            },
            row.maxReads);
        EXPECT_EQ(result.has_value(), row.expected.has_value());
        // The expectation above does not end the test when it fails, so both sides are checked
        // again before they are dereferenced, and the read count below is still compared.
        if (result.has_value() && row.expected.has_value()) {
            EXPECT_TRUE(*result == *row.expected) << "the settled read differs from the expected state";
        }
        EXPECT_EQ(readCount, row.expectedReadCount);
    }
}

// The real read function on the real key, with the key changed between
// reads the way TrackBeacon changes it: value by value.
struct KeyStep {
    // Being the first member, it lets a step such as {0} or {1} write the flag alone.
    std::optional<DWORD> playing;  // written when set
    // A null pointer leaves the value as it is, while L"" writes an empty text; the steps of a
    // stop depend on that difference.
    const wchar_t* title = nullptr;
    const wchar_t* artist = nullptr;
    const wchar_t* album = nullptr;
};

// The start values are written whole before the first read, and the steps then lead from them to
// the expected state.
struct KeySettleCase {
    const char* name;
    Values start;
    std::vector<KeyStep> steps;  // one before each read; later reads see the last
    StatusRead expected;
};

// Writes the values a step names in a fixed order: artist, title, album, then the flag, whatever
// the order of the members. It uses a handle of its own, apart from the query-only one that the
// test reads through. The assertion returns from this function only, so the calling test goes on
// after a failure here.
void Apply(const KeyStep& step)
{
    const HKEY key = status_values::Create();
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
    if (step.playing.has_value()) {
        status_values::WriteFlag(key, *step.playing);
    }
    RegCloseKey(key);
}

// Each step is applied just before a read, inside the read callback, so no thread or timing is
// involved. With three steps, read 3 is the first to see the finished update and read 4 confirms
// it.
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
        // Begins from no key, so that no value of the row before can pass for one of this row's.
        status_key::Delete();
        status_values::Write(row.start);
        // Opened once the values are in place and kept for all the reads of the row. The steps
        // change values inside this same key and never delete it, since a handle to a deleted key
        // can no longer be read.
        const HKEY key = OpenStatusKey(KEY_QUERY_VALUE);
        ASSERT_NE(key, nullptr);
        std::size_t readCount = 0;
        std::vector<StatusRead> seen;
        const auto result = ReadSettled(
            [&] {
                // When the steps are used up nothing more is written, so the next read sees the
                // same state as the last one and can agree with it.
                if (readCount < row.steps.size()) {
                    Apply(row.steps[readCount]);
                }
                ++readCount;
                // Every read is kept, because the check at the end of the row needs the first one.
                seen.push_back(ReadStatusValues(key));
                return seen.back();
            },
            [] { return false; });
        // Closed ahead of the assertion below, which would return from the test with the handle
        // still open.
        RegCloseKey(key);
        ASSERT_TRUE(result.has_value()) << "the reads never agreed";
        EXPECT_TRUE(*result == row.expected) << "settled on a state other than the finished update, title \""
                                             << process::Narrow(result->status.title) << "\"";
        // Each step changed the key, so no read before the last step's could
        // be confirmed by the next one.
        EXPECT_EQ(readCount, row.steps.size() + 1);
        // Guards the row itself: if its first step already completed the update, the row would
        // pass without the loop ever meeting a torn state.
        EXPECT_FALSE(seen.front() == row.expected) << "the first read already saw the finished update";
    }
}

// A writer that pauses between its values, for less than the quiet time:
// two reads made during a pause agree on a torn state, so agreement alone
// is not enough; the settled read must still give the finished update.
TEST(SettledRead, SlowWriterIsWaitedFor)
{
    constexpr DWORD kWriterPauseMs = 20;  // well below kQuietMs
    // The writer pauses twice, 40 ms in all. Asking for three pauses, 60 ms, to fit within the
    // quiet time leaves some room for a Sleep that overruns.
    static_assert(kWriterPauseMs * 3 < kQuietMs);
    const Values before{1, L"Old", L"Old Artist", L"Old Album"};
    const Values after{1, L"New", L"New Artist", L"New Album"};
    status_key::Delete();
    status_values::Write(before);

    // A manual-reset event that starts unset: once set it stays set, so it does not matter whether
    // the writer or the wait gets there first.
    const HANDLE firstWritten = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(firstWritten, nullptr);
    // The thread uses this function's locals by reference, so it has to be joined before any
    // return from the test.
    std::thread writer([&] {
        const HKEY key = status_values::Create();
        status_values::WriteText(key, kArtistValueName, after.artist);
        // Set after the first value and not before, so that the reading starts on a torn key: the
        // new artist beside the old title and album. The title follows about 20 ms later and the
        // album about 40 ms later.
        SetEvent(firstWritten);
        // The pauses are the behaviour under test: a writer slowed down
        // between two of its values.
        Sleep(kWriterPauseMs);
        status_values::WriteText(key, kTitleValueName, after.title);
        Sleep(kWriterPauseMs);
        status_values::WriteText(key, kAlbumValueName, after.album);
        RegCloseKey(key);
    });
    const bool started = WaitForSingleObject(firstWritten, process::kPatienceMs) == WAIT_OBJECT_0;
    // Without the signal nothing is read, and the result stays empty for the assertions after the
    // join.
    const auto result = started ? ReadStatusSettled() : std::nullopt;
    // Comes before every assertion that can return: destroying a std::thread that is still
    // joinable ends the whole program.
    writer.join();
    CloseHandle(firstWritten);

    ASSERT_TRUE(started) << "the writer did not start within 10 s";
    ASSERT_TRUE(result.has_value()) << "the reads never settled";
    EXPECT_TRUE(result->status == (TrackStatus{true, after.title, after.artist, after.album}))
        << "a torn or old state was taken: title \"" << process::Narrow(result->status.title) << "\", album \""
        << process::Narrow(result->status.album) << "\"";
}

// ---------------------------------------------------------------------------
// What the reader prints.

struct PrintCase {
    const char* name;
    Values values;
    std::vector<std::wstring> arguments;
    // Rows with non-ASCII text go through Utf8, because a u8 literal is made of char8_t and does
    // not convert to std::string by itself.
    std::string expectedOut;  // UTF-8, as a pipe receives it
};

TEST(StatusReader, PrintsAnyUnicodeTextAsUtf8)
{
    const Values unicodeTrack{1, L"東京事変のテーマ", L"Кино", L"Album 🎵 Ölçü"};
    const Values awkwardTrack{1, L"say \"hi\"\\now", L"tab\there\nline", std::wstring(L"bell\x01") + L"\x1f end"};
    const Values stoppedTrack{0, L"", L"", L""};
    // The lone surrogates D83C and DFB5 would together be one emoji, but here they stand in
    // different fields, so neither has a UTF-8 form and each stays an escape. In {{{artist}}} the
    // outer doubled braces give one literal brace each and the inner pair names the field. When
    // stopped, a template gives an empty line unless it names {playing}.
    const PrintCase cases[] = {
        {"readable lines, Japanese, Cyrillic, emoji",
         unicodeTrack,
         {},
         Utf8(u8"Playing\nTitle:  東京事変のテーマ\nArtist: Кино\nAlbum:  Album 🎵 Ölçü\n")},
        {"readable lines when stopped", stoppedTrack, {}, "Stopped\n"},
        {"json with non-Latin text kept as UTF-8",
         unicodeTrack,
         {L"--json"},
         Utf8(u8"{\"playing\":true,\"title\":\"東京事変のテーマ\",\"artist\":\"Кино\",\"album\":\"Album 🎵 Ölçü\"}\n")},
        {"json escapes quotes, backslashes and control characters",
         awkwardTrack,
         {L"--json"},
         "{\"playing\":true,\"title\":\"say \\\"hi\\\"\\\\now\",\"artist\":\"tab\\there\\nline\","
         "\"album\":\"bell\\u0001\\u001f end\"}\n"},
        {"json keeps a lone surrogate as an escape",
         {1, std::wstring(L"half ") + L"\xD83C" + L" pair", L"", L"end \xDFB5"},
         {L"--json"},
         "{\"playing\":true,\"title\":\"half \\ud83c pair\",\"artist\":\"\",\"album\":\"end \\udfb5\"}\n"},
        {"json when stopped", stoppedTrack, {L"--json"},
         "{\"playing\":false,\"title\":\"\",\"artist\":\"\",\"album\":\"\"}\n"},
        {"template with every field",
         unicodeTrack,
         {L"--format", L"{artist} – {title} ({album}) {playing}"},
         Utf8(u8"Кино – 東京事変のテーマ (Album 🎵 Ölçü) true\n")},
        {"template braces", unicodeTrack, {L"--format", L"{{{artist}}}"}, Utf8(u8"{Кино}\n")},
        {"template gives an empty line when stopped", stoppedTrack, {L"--format", L"{artist} - {title}"}, "\n"},
        {"template naming {playing} is filled in when stopped",
         {0, L"", L"", L""},
         {L"--format", L"{playing}|{title}"},
         "false|\n"},
    };
    for (const PrintCase& row : cases) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        status_values::Write(row.values);
        const tool::Result result = tool::Status(row.arguments);
        EXPECT_EQ(result.exitCode, tool::kExitOk) << "stderr: " << result.error;
        EXPECT_EQ(result.out, row.expectedOut);
        // Checked on success too, so that a warning beside correct output also fails the row.
        EXPECT_EQ(result.error, "");
    }
}

// The registry stores a REG_SZ value with just the bytes it is given and does not add a
// terminator, so a reader has to go by the stored size.
TEST(StatusReader, ReadsTextsStoredWithoutTheirNul)
{
    status_key::Delete();
    // Supplies the flag and the other texts, without which the key would count as no status; only
    // the title is then replaced.
    status_values::Write({1, L"x", L"x", L"x"});
    const HKEY key = status_values::Create();
    ASSERT_NE(key, nullptr);
    const std::wstring title = L"Без нуля";
    // The size leaves out the terminator: 8 characters of 2 bytes make 16 bytes, where a
    // terminated string would have 18.
    RegSetValueExW(key, kTitleValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(title.data()),
                   static_cast<DWORD>(title.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    const tool::Result result = tool::Status({L"--format", L"{title}"});
    EXPECT_EQ(result.exitCode, tool::kExitOk);
    EXPECT_EQ(result.out, Utf8(u8"Без нуля\n"));
}

// ---------------------------------------------------------------------------
// Errors.

struct MissingCase {
    const char* name;
    // Creates the key with a title but no playing flag, which must count as no status just as a
    // missing key does.
    bool createKeyWithoutFlag;
    std::vector<std::wstring> arguments;
};

TEST(StatusReader, NoStatusYetHasItsOwnExitCode)
{
    const MissingCase cases[] = {
        {"no key, readable lines", false, {}},
        {"no key, json", false, {L"--json"}},
        {"no key, template", false, {L"--format", L"{title}"}},
        {"a key without the flag", true, {}},
    };
    for (const MissingCase& row : cases) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        if (row.createKeyWithoutFlag) {
            const HKEY key = status_values::Create();
            ASSERT_NE(key, nullptr);
            status_values::WriteText(key, kTitleValueName, L"orphan");
            RegCloseKey(key);
        }
        const tool::Result result = tool::Status(row.arguments);
        EXPECT_EQ(result.exitCode, tool::kExitNoStatus);
        EXPECT_EQ(result.out, "") << "nothing goes to the output when there is no status";
        EXPECT_NE(result.error.find("no status yet"), std::string::npos) << "stderr: " << result.error;
        // A single line also shows that the usage text is not printed here, unlike after a wrong
        // argument.
        EXPECT_EQ(tool::LineCount(result.error), 1u) << "stderr: " << result.error;
    }
}

struct UsageCase {
    const char* name;
    std::vector<std::wstring> arguments;
    // Only a fragment is matched, so the rest of the message may be reworded without touching the
    // table.
    const char* problem;  // part of the first line
};

TEST(StatusReader, UsageErrorsPrintTheUsage)
{
    status_key::Delete();
    // A valid status is in place, so the failure can come only from the arguments, and the empty
    // output shows that the status was not printed regardless.
    status_values::Write({1, L"T", L"A", L"L"});
    const UsageCase cases[] = {
        {"unknown option", {L"--bogus"}, "unknown argument --bogus"},
        {"stray word", {L"title"}, "unknown argument title"},
        {"--format without a template", {L"--format"}, "--format needs a TEMPLATE"},
        {"unknown field", {L"--format", L"{year}"}, "unknown field {year}"},
        {"unclosed brace", {L"--format", L"{title"}, "without its }"},
        {"lone closing brace", {L"--format", L"title}"}, "a lone }"},
        {"json and format together", {L"--json", L"--format", L"{title}"}, "once"},
        {"--output without a file", {L"--output"}, "--output needs a FILE"},
    };
    for (const UsageCase& row : cases) {
        SCOPED_TRACE(row.name);
        const tool::Result result = tool::Status(row.arguments);
        EXPECT_EQ(result.exitCode, tool::kExitUsage);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.error.find(row.problem), std::string::npos) << "stderr: " << result.error;
        EXPECT_NE(result.error.find("usage: trackbeacon-status"), std::string::npos) << "stderr: " << result.error;
    }
}

// ---------------------------------------------------------------------------
// The file for an overlay.

struct OutputCase {
    const char* name;
    // With none the key stays deleted, which is not the same as a stopped status: both empty the
    // file, but the exit codes differ.
    std::optional<Values> values;  // none: no key
    // The arguments that shape the line; the test adds --output and the file itself.
    std::vector<std::wstring> style;
    std::string expectedFile;  // UTF-8, no newline
    DWORD expectedExitCode;
};

// Each row starts with a file that already has content, so a row that expects an empty file proves
// that the tool emptied it and did not merely leave it alone.
TEST(StatusReader, OutputReplacesTheFileWithOneUtf8Line)
{
    const Values track{1, L"Звезда", L"ヨルシカ", L"🎸"};
    const OutputCase cases[] = {
        {"default template", track, {}, Utf8(u8"ヨルシカ - Звезда"), tool::kExitOk},
        {"own template", track, {L"--format", L"♪ {title} ♪"}, Utf8(u8"♪ Звезда ♪"), tool::kExitOk},
        {"json", track, {L"--json"},
         Utf8(u8"{\"playing\":true,\"title\":\"Звезда\",\"artist\":\"ヨルシカ\",\"album\":\"🎸\"}"), tool::kExitOk},
        {"stopped empties the file", Values{0, L"", L"", L""}, {}, "", tool::kExitOk},
        {"no status yet empties the file", std::nullopt, {}, "", tool::kExitNoStatus},
    };
    for (const OutputCase& row : cases) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        if (row.values.has_value()) {
            status_values::Write(*row.values);
        }
        // A new folder for each row, so that exactly one entry after the run means the target and
        // nothing else.
        const files::TempFolder folder(L"status-output");
        const std::wstring target = folder.path() + L"\\now playing.txt";
        // At 56 bytes this is longer than the default template's 27, so writing over it without
        // cutting the file short would leave a tail that the comparison catches.
        files::WriteWholeFile(target, "an older and much longer line that must be gone entirely");
        std::vector<std::wstring> arguments = row.style;
        // Appended after the style, so that a template stays directly behind its --format.
        arguments.insert(arguments.end(), {L"--output", target});
        const tool::Result result = tool::Status(arguments);
        EXPECT_EQ(result.exitCode, row.expectedExitCode) << "stderr: " << result.error;
        EXPECT_EQ(result.out, "") << "the line goes to the file, not to the output";
        // The fallback text keeps a missing file apart from an empty one, which two of the rows
        // expect.
        EXPECT_EQ(files::ReadWholeFile(target).value_or("(missing)"), row.expectedFile);
        EXPECT_EQ(folder.Entries().size(), 1u) << "a temporary file was left beside the target";
    }
}

TEST(StatusReader, OutputToAnUnwritablePlaceFailsAndLeavesNothing)
{
    status_key::Delete();
    // With a valid status to write, the only thing left to fail is the file.
    status_values::Write({1, L"T", L"A", L"L"});
    const files::TempFolder folder(L"status-unwritable");
    // The parent folder does not exist. The check that the outer folder is still empty therefore
    // covers both a temporary file and the tool creating the missing folder by itself.
    const std::wstring target = folder.path() + L"\\no such folder\\now playing.txt";
    const tool::Result result = tool::Status({L"--output", target});
    EXPECT_EQ(result.exitCode, tool::kExitFailure);
    EXPECT_NE(result.error.find("cannot write"), std::string::npos) << "stderr: " << result.error;
    EXPECT_TRUE(folder.Entries().empty()) << "something was left in the folder";
}

}  // namespace
