// trackbeacon-send and trackbeacon-status with the real TrackBeacon.exe and
// the real registry: announcements sent by the tool land in the key, the
// reader prints what is actually stored, --watch follows every change and
// never shows a half-written one, and the overlay file is never seen half
// written.
#include "announcement.h"
#include "delivery.h"
#include "support/code_page.h"
#include "support/exit_codes.h"
#include "support/files.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/text.h"
#include "support/thread_join.h"
#include "companions/status_values.h"
#include "companions/tool_run.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <stop_token>
#include <thread>
#include <vector>

namespace {

using tool::Utf8;
using tool::WaitForLines;

// ---------------------------------------------------------------------------
// trackbeacon-send, read back from the key and through trackbeacon-status.

struct SendCase {
    const char* name;
    std::vector<std::wstring> arguments;
    bool keyWritten;  // false: the program drops the text
    DWORD playing;
    std::wstring title;  // as stored
    std::wstring artist;
    std::wstring album;
    std::string json;  // what the reader prints for it, up to running and updated
    // The ANSI code page of both programs that the stored text is written for,
    // where a character above 0x7F makes it depend on one.
    std::uint32_t codePage = code_page::kAny;
};

TEST(SendTool, AnnouncementsLandInTheKeyAndReadBack)
{
    // UTF-16 keeps only each code unit's low byte, widened through code page
    // 1252: "Кино" is U+041A U+0438 U+043D U+043E, stored as 0x1A '8' '=' '>';
    // "ヨル" is U+30E8 U+30EB, stored as 'è' 'ë'; the emoji U+1F3B5 is the
    // units D83C DFB5, stored as '<' 'µ'.
    const SendCase cases[] = {
        {"play, plain text",
         {L"play", L"Song", L"Band", L"Record"},
         true, 1, L"Song", L"Band", L"Record",
         R"({"playing":true,"title":"Song","artist":"Band","album":"Record"})"},
        {"play, non-Latin text in UTF-16 keeps the low bytes",
         {L"play", L"Кино", L"ヨル", L"🎵 Ölçü"},
         true, 1, L"\x1a" L"8=>", L"\xe8\xeb", L"<\xb5 \xd6l\xe7\xfc",
         Utf8(u8"{\"playing\":true,\"title\":\"\\u001a8=>\",\"artist\":\"èë\",\"album\":\"<µ Ölçü\"}"),
         code_page::kWesternEuropean},
        {"play, empty fields",
         {L"play", L"", L"", L""},
         true, 1, L"", L"", L"",
         R"({"playing":true,"title":"","artist":"","album":""})"},
        {"play, a backslash not before a zero stays",
         {L"play", L"AC\\DC", L"a \"quote\"", L"back\\"},
         true, 1, L"AC\\DC", L"a \"quote\"", L"back\\",
         R"({"playing":true,"title":"AC\\DC","artist":"a \"quote\"","album":"back\\"})"},
        {"stop",
         {L"stop"},
         true, 0, L"", L"", L"",
         R"({"playing":false,"title":"","artist":"","album":""})"},
        {"8-bit, Latin text in code page 1252",
         {L"--8bit", L"play", L"Café", L"Motörhead", L"Æther"},
         true, 1, L"Café", L"Motörhead", L"Æther",
         Utf8(u8"{\"playing\":true,\"title\":\"Café\",\"artist\":\"Motörhead\",\"album\":\"Æther\"}"),
         code_page::kWesternEuropean},
        {"8-bit, text the code page lacks becomes '?'",
         {L"--8bit", L"play", L"Кино", L"東京", L"ok"},
         true, 1, L"????", L"??", L"ok",
         R"({"playing":true,"title":"????","artist":"??","album":"ok"})", code_page::kWesternEuropean},
        {"8-bit stop",
         {L"--8bit", L"stop"},
         true, 0, L"", L"", L"",
         R"({"playing":false,"title":"","artist":"","album":""})"},
        {"raw text with written separators",
         {L"--raw", L"ZUNE\\0x\\0y\\0z\\0T\\0Ar\\0Al\\0ignored"},
         true, 1, L"T", L"Ar", L"Al",
         R"({"playing":true,"title":"T","artist":"Ar","album":"Al"})"},
        {"raw 8-bit text",
         {L"--8bit", L"--raw", L"ZUNE\\0\\0\\0\\0Été\\0Ar\\0Al"},
         true, 1, L"Été", L"Ar", L"Al",
         Utf8(u8"{\"playing\":true,\"title\":\"Été\",\"artist\":\"Ar\",\"album\":\"Al\"}"),
         code_page::kWesternEuropean},
        {"raw text without the tag is dropped", {L"--raw", L"zune\\0a\\0b\\0c\\0T\\0Ar\\0Al\\0"}, false, 0, L"", L"", L"", ""},
    };

    // TrackBeacon and trackbeacon-send run in the locale of this test, whose
    // registration pins it.
    ASSERT_EQ(code_page::PinProblem(), "");
    const process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);
    int skipped = 0;
    for (const SendCase& row : cases) {
        SCOPED_TRACE(row.name);
        if (!code_page::Holds(row.codePage)) {
            ++skipped;
            continue;
        }
        status_key::Delete();
        const tool::Result sent = tool::Send(row.arguments);
        EXPECT_EQ(sent.exitCode, exit_code::kOk) << "stderr: " << sent.error;
        EXPECT_EQ(sent.out, "");
        EXPECT_EQ(sent.error, "");
        if (!row.keyWritten) {
            EXPECT_FALSE(status_key::KeyExists()) << "the program stored a text it should have dropped";
            continue;
        }
        EXPECT_STATUS(row.playing, row.title, row.artist, row.album);
        const tool::Result read = tool::Status({L"--json"});
        EXPECT_EQ(read.exitCode, exit_code::kOk) << "stderr: " << read.error;
        EXPECT_EQ(tool::MaskTimes(read.out), row.json.substr(0, row.json.size() - 1) +
                                                 ",\"running\":true,\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}\n");
    }
    EXPECT_TRUE(started.program.Running()) << "TrackBeacon ended during the announcements";
    if (skipped > 0) {
        GTEST_SKIP() << "skipped " << skipped << " of the rows: they are written for another ANSI code page than "
                     << code_page::Active() << ", this process's";
    }
}

TEST(SendTool, WithoutTheProgramSaysSoInOneLine)
{
    ASSERT_EQ(FindWindowW(kReceiverClassName, nullptr), nullptr) << "a receiver window is already there";
    const std::vector<std::wstring> commands[] = {
        {L"play", L"T", L"A", L"L"},
        {L"stop"},
        {L"--8bit", L"--raw", L"ZUNE"},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(text::Narrow(arguments.front()));
        const tool::Result sent = tool::Send(arguments);
        EXPECT_EQ(sent.exitCode, exit_code::kNotRunning);
        EXPECT_EQ(sent.out, "");
        EXPECT_EQ(tool::LineCount(sent.error), 1u) << "stderr: " << sent.error;
        EXPECT_NE(sent.error.find("TrackBeacon is not running"), std::string::npos) << "stderr: " << sent.error;
    }
}

struct SendUsageCase {
    const char* name;
    std::vector<std::wstring> arguments;
    const char* problem;
};

TEST(SendTool, UsageErrorsPrintTheUsageAndSendNothing)
{
    const SendUsageCase cases[] = {
        {"nothing", {}, "no command given"},
        {"unknown command", {L"pause"}, "unknown command pause"},
        {"unknown option", {L"--loud", L"stop"}, "unknown option --loud"},
        {"play with two fields", {L"play", L"T", L"A"}, "exactly TITLE, ARTIST and ALBUM"},
        {"play with four fields", {L"play", L"T", L"A", L"L", L"X"}, "exactly TITLE, ARTIST and ALBUM"},
        {"stop with a field", {L"stop", L"now"}, "stop takes no arguments"},
        {"--raw without text", {L"--raw"}, "--raw needs a TEXT"},
        {"--raw and a command", {L"--raw", L"ZUNE", L"stop"}, "--raw takes no command"},
        {"a field holding the separator", {L"play", L"a\\0b", L"A", L"L"}, "field separator"},
    };
    // With the program running, a usage error must still send nothing.
    const process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);
    for (const SendUsageCase& row : cases) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        const tool::Result sent = tool::Send(row.arguments);
        EXPECT_EQ(sent.exitCode, exit_code::kUsage);
        EXPECT_EQ(sent.out, "");
        EXPECT_NE(sent.error.find(row.problem), std::string::npos) << "stderr: " << sent.error;
        EXPECT_NE(sent.error.find("usage: trackbeacon-send"), std::string::npos) << "stderr: " << sent.error;
        EXPECT_FALSE(status_key::KeyExists()) << "a usage error sent an announcement";
    }
}

// ---------------------------------------------------------------------------
// Whether the reader finds TrackBeacon running: by the file name of the
// process's exe, letter case ignored, as TrackBeacon's own check finds a
// copy of itself.

struct RunningCase {
    const char* name;
    const wchar_t* fileName;  // of the copy started; none: no copy
    bool running;
};

TEST(StatusRunning, FoundByTheExeFileNameLetterCaseIgnored)
{
    const RunningCase cases[] = {
        {"nothing runs", nullptr, false},
        {"TrackBeacon.exe", L"TrackBeacon.exe", true},
        {"upper case", L"TRACKBEACON.EXE", true},
        {"lower case", L"trackbeacon.exe", true},
        {"another name", L"TrackBeacon-old.exe", false},
    };
    status_key::Delete();
    ASSERT_EQ(tool::Send({L"stop"}).exitCode, exit_code::kNotRunning) << "a TrackBeacon runs already";
    status_values::Write({0, L"", L"", L""});
    for (const RunningCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::optional<process::ProgramCopy> copy;
        process::Guard program;
        if (row.fileName != nullptr) {
            copy.emplace(row.fileName);
            program = process::Start(copy->path());
            ASSERT_NE(process::WaitForWindow(program), nullptr);
        }
        const tool::Result result = tool::Status({L"--format", L"{playing} {running}"});
        EXPECT_EQ(result.exitCode, exit_code::kOk) << "stderr: " << result.error;
        EXPECT_EQ(result.out, row.running ? "false true\n" : "false false\n");
        program.Stop();
    }
}

// ---------------------------------------------------------------------------
// trackbeacon-status --watch with the program.

TEST(StatusWatch, PrintsOnceForEachChangeInOrder)
{
    status_key::Delete();
    const process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);
    tool::Running watcher(tool::kStatusFileName, {L"--watch", L"--format", L"{playing}|{title}|{artist}|{album}"});
    ASSERT_TRUE(watcher.guard());
    // Nothing was ever stored: the watcher says so and waits.
    const bool toldNoStatus = process::PollFor([&] { return watcher.Error().find("no status yet") != std::string::npos; },
                                               "the watcher did not report the missing status");
    ASSERT_TRUE(toldNoStatus);

    const std::vector<std::wstring> steps[] = {
        {L"play", L"Первая", L"A", L"L"},
        {L"stop"},
        {L"play", L"Second", L"B", L"M"},
        {L"play", L"Second", L"B", L"M"},  // the same track again: no change, no line
        {L"play", L"Third", L"C", L"N"},
    };
    std::size_t expectedLines = 0;
    for (std::size_t index = 0; index < std::size(steps); ++index) {
        SCOPED_TRACE("step " + std::to_string(index + 1));
        ASSERT_EQ(tool::Send(steps[index]).exitCode, exit_code::kOk);
        if (index != 3) {
            ++expectedLines;
            WaitForLines(watcher, expectedLines);
        }
    }
    const std::string lines = WaitForLines(watcher, expectedLines);
    // "Первая" is stored as the low bytes 1F 35 40 32 30 4F: "\x1f" "5@20O".
    EXPECT_EQ(lines, "true|\x1f" "5@20O|A|L\nfalse|||\ntrue|Second|B|M\ntrue|Third|C|N\n");
    EXPECT_TRUE(watcher.guard().Running()) << "the watcher ended by itself";
}

TEST(StatusWatch, FollowsTheKeyThroughRemovalAndReturn)
{
    status_key::Delete();
    const process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);
    ASSERT_EQ(tool::Send({L"play", L"One", L"A", L"L"}).exitCode, exit_code::kOk);
    tool::Running watcher(tool::kStatusFileName, {L"--watch", L"--json"});
    WaitForLines(watcher, 1);
    status_key::Delete();
    const bool toldNoStatus = process::PollFor([&] { return watcher.Error().find("no status yet") != std::string::npos; },
                                               "the watcher did not notice the key's removal");
    EXPECT_TRUE(toldNoStatus);
    ASSERT_EQ(tool::Send({L"play", L"Two", L"B", L"M"}).exitCode, exit_code::kOk);
    EXPECT_EQ(tool::MaskTimes(WaitForLines(watcher, 2)),
              "{\"playing\":true,\"title\":\"One\",\"artist\":\"A\",\"album\":\"L\",\"running\":true,"
              "\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}\n"
              "{\"playing\":true,\"title\":\"Two\",\"artist\":\"B\",\"album\":\"M\",\"running\":true,"
              "\"updated\":\"<time>\"" TOOL_NO_EXTRAS_JSON "}\n");
}

// TrackBeacon's end is noticed at once, however it ends, and a new start
// within two seconds; each prints again. The line names {playing}, so that
// it is filled in also while TrackBeacon is not running (as after a stop).
constexpr DWORD kEndNoticedMs = 1000;
constexpr DWORD kStartNoticedMs = 2000;

struct EndCase {
    const char* name;
    bool closed;  // asked to close (WM_CLOSE), else terminated
};

TEST(StatusWatch, SeesTrackBeaconEndAtOnceAndStartWithinTwoSeconds)
{
    const EndCase cases[] = {{"closed", true}, {"terminated", false}};
    const std::string playing = "true|true|Song\n";
    const std::string ended = "false|false|\n";
    for (const EndCase& row : cases) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        process::StartedProgram started = process::StartProgram();
        ASSERT_NE(started.receiver, nullptr);
        ASSERT_EQ(tool::Send({L"play", L"Song", L"Band", L"Record"}).exitCode, exit_code::kOk);
        tool::Running watcher(tool::kStatusFileName, {L"--watch", L"--format", L"{playing}|{running}|{title}"});
        ASSERT_EQ(WaitForLines(watcher, 1), playing);

        if (row.closed) {
            SendMessageTimeoutW(started.receiver, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, process::kPatienceMs, nullptr);
        } else {
            TerminateProcess(started.program.handle(), process::kTerminatedByTest);
        }
        ASSERT_TRUE(process::WaitForExit(started.program).has_value());
        const auto afterEnd = process::PollWithin(
            kEndNoticedMs, [&] { return watcher.Out() == playing + ended; }, "the watcher did not print the end");
        EXPECT_TRUE(afterEnd) << "printed: " << watcher.Out();

        process::StartedProgram again;
        again.program = process::Start(process::ProgramPath());
        const auto afterStart = process::PollWithin(
            kStartNoticedMs, [&] { return watcher.Out() == playing + ended + playing; },
            "the watcher did not print the new start");
        EXPECT_TRUE(afterStart) << "printed: " << watcher.Out();
        EXPECT_TRUE(watcher.guard().Running()) << "the watcher ended by itself";
        EXPECT_EQ(watcher.Error(), "");
    }
}

// Many announcements in a burst whose three fields carry the same number:
// a torn read would print fields of two different numbers on one line. Long
// fields make each update take long enough to be caught in the middle. The
// watcher may skip states in the burst, but each line it prints must be one
// of the announced tracks, in order, and the last one the final state.
TEST(StatusWatch, NeverPrintsATornState)
{
    constexpr int kAnnouncementCount = 100;
    constexpr std::size_t kPaddingUnits = 4000;
    constexpr std::size_t kShownBytes = 12;  // of a line in a failure message
    const std::wstring padding(kPaddingUnits, L'x');
    const std::string paddingBytes(kPaddingUnits, 'x');
    // Each announced track as the watcher prints it, and its number.
    const auto trackLine = [&](int number) {
        std::string line;
        for (const char* field : {"t", "|a", "|l"}) {
            line.append(field).append(std::to_string(number)).append(paddingBytes);
        }
        return line;
    };
    std::map<std::string, int> announced;
    for (int number = 1; number <= kAnnouncementCount; ++number) {
        announced[trackLine(number)] = number;
    }
    const std::string stopLine;
    const std::string finalLine = trackLine(kAnnouncementCount);

    status_key::Delete();
    const process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);
    ASSERT_EQ(tool::Send({L"stop"}).exitCode, exit_code::kOk);
    tool::Running watcher(tool::kStatusFileName, {L"--watch", L"--format", L"{title}|{artist}|{album}"});
    ASSERT_EQ(WaitForLines(watcher, 1), stopLine + "\n") << "the first line is not the stop's empty line";

    for (int number = 1; number <= kAnnouncementCount; ++number) {
        const std::wstring tag = std::to_wstring(number);
        const tool::Result sent =
            tool::Send({L"play", L"t" + tag + padding, L"a" + tag + padding, L"l" + tag + padding});
        ASSERT_EQ(sent.exitCode, exit_code::kOk) << "announcement " << number;
    }
    const auto all = process::PollFor(
        [&]() -> std::optional<std::string> {
            std::string text = watcher.Out();
            if (text.ends_with("\n" + finalLine + "\n")) {
                return text;
            }
            return std::nullopt;
        },
        "the watcher did not end its output with the final state");
    const std::string text = all.value_or(watcher.Out());

    std::size_t lineStart = text.find('\n') + 1;  // after the stop's empty line
    int lineNumber = 1;
    int previousNumber = 0;
    while (lineStart < text.size()) {
        const std::size_t lineEnd = text.find('\n', lineStart);
        const std::string line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        ++lineNumber;
        // Compared as a whole, reported in short: the lines are long.
        const auto track = announced.find(line);
        ASSERT_NE(track, announced.end()) << "line " << lineNumber << " is not one of the announced tracks: \""
                                         << line.substr(0, kShownBytes) << "...\", " << line.size() << " bytes";
        EXPECT_GT(track->second, previousNumber) << "line " << lineNumber << ": the states came out of order";
        previousNumber = track->second;
    }
    EXPECT_EQ(previousNumber, kAnnouncementCount) << "the watcher missed the final state";
}

// ---------------------------------------------------------------------------
// The overlay file under a reader that reads it as fast as it can.

TEST(OverlayFile, AReaderNeverSeesAPartOfALine)
{
    constexpr int kAnnouncementCount = 40;
    constexpr std::size_t kTitleUnits = 30'000;
    const files::TempFolder folder(L"overlay");
    const std::wstring target = folder.path() + L"\\overlay.txt";

    status_key::Delete();
    const process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);
    ASSERT_EQ(tool::Send({L"stop"}).exitCode, exit_code::kOk);
    tool::Running watcher(tool::kStatusFileName, {L"--watch", L"--output", target, L"--format", L"{title}"});
    ASSERT_TRUE(process::PollFor([&] { return files::ReadWholeFile(target).has_value(); }, "the overlay file did not appear"));

    // Every title is one letter repeated: a whole line is kTitleUnits of one
    // letter, or empty (stopped); anything else is a part of a line.
    std::atomic<int> readCount{0};
    std::set<std::string> partials;
    // A jthread stops and joins when the test returns early on a failed
    // assertion; a joinable std::thread would abort the whole program and
    // leave TrackBeacon and the watcher running.
    std::jthread reader([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const auto bytes = files::ReadWholeFile(target);
            if (!bytes.has_value()) {
                partials.insert("(the file was missing)");
                continue;
            }
            ++readCount;
            const bool whole = bytes->empty() || (bytes->size() == kTitleUnits &&
                                                  bytes->find_first_not_of(bytes->front()) == std::string::npos);
            if (!whole) {
                partials.insert(std::to_string(bytes->size()) + " bytes starting " + bytes->substr(0, 8));
            }
        }
    });
    // Titles this long are sent in-process, through trackbeacon-send's own
    // code: as a command line they are near Windows' limit of 32,767 units,
    // and Wine's CreateProcessW sometimes failed them with error 1359.
    for (int number = 0; number < kAnnouncementCount; ++number) {
        const wchar_t letter = static_cast<wchar_t>(L'a' + number % 26);
        const std::string payload = Utf16Payload(PlayingAnnouncement(std::wstring(kTitleUnits, letter), L"A", L"L"));
        ASSERT_EQ(DeliverPayload(payload), DeliveryResult::Delivered) << "announcement " << number;
    }
    const char lastLetter = static_cast<char>('a' + (kAnnouncementCount - 1) % 26);
    const bool sawLast = process::PollFor(
        [&] { return files::ReadWholeFile(target).value_or("") == std::string(kTitleUnits, lastLetter); },
        "the overlay file did not get the last title");
    reader.request_stop();
    process::JoinWithin(reader, "the overlay file's reader did not stop");
    watcher.Stop();

    EXPECT_TRUE(sawLast);
    EXPECT_GT(readCount.load(), 0);
    for (const std::string& partial : partials) {
        ADD_FAILURE() << "the reader saw a part of a line: " << partial;
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"overlay.txt"})
        << "a temporary file was left beside the overlay file";
}

}  // namespace

namespace {

// A write to the overlay file that fails for longer than the writer's own
// second of retries. Measured under Wine: MoveFileEx over a file that any
// reader holds open fails with ERROR_ACCESS_DENIED whatever the reader's
// sharing (Windows: unless the reader shares delete access); a folder that
// is gone fails the temporary file's CreateFile with ERROR_PATH_NOT_FOUND.
struct WriteFault {
    const char* name;
    std::function<void(const std::wstring& folder, const std::wstring& target)> begin;
    std::function<void(const std::wstring& folder, const std::wstring& target)> end;
};

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// The fault lasts this long once the watcher has said so: a few of its
// tries, a second apart, fail meanwhile.
constexpr DWORD kFaultMs = 3000;
// Once the fault is over, the file holds the current line within this,
// with no change to prompt it: the watcher tries every second.
constexpr DWORD kMadeGoodMs = 3000;

TEST(OverlayFile, AWriteThatFailsForAWhileIsMadeGoodAndTheWatcherKeepsRunning)
{
    HANDLE reader = nullptr;
    const WriteFault faults[] = {
        {"a reader holds the file without delete sharing",
         [&](const std::wstring&, const std::wstring& target) {
             reader = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
             ASSERT_NE(reader, INVALID_HANDLE_VALUE) << "error " << GetLastError();
         },
         [&](const std::wstring&, const std::wstring&) {
             if (reader != nullptr && reader != INVALID_HANDLE_VALUE) {
                 CloseHandle(reader);
             }
             reader = nullptr;
         }},
        {"the folder is briefly gone",
         [](const std::wstring& folder, const std::wstring&) {
             ASSERT_TRUE(MoveFileW(folder.c_str(), (folder + L"-away").c_str())) << "error " << GetLastError();
         },
         [](const std::wstring& folder, const std::wstring&) {
             MoveFileW((folder + L"-away").c_str(), folder.c_str());
         }},
    };
    for (const WriteFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        status_key::Delete();
        const process::StartedProgram started = process::StartProgram();
        ASSERT_NE(started.receiver, nullptr);
        const files::TempFolder folder(L"overlay-fault");
        const std::wstring target = folder.path() + L"\\overlay.txt";
        const auto fileHolds = [&](const std::string& line) { return files::ReadWholeFile(target) == line; };
        ASSERT_EQ(tool::Send({L"play", L"One", L"A", L"L"}).exitCode, exit_code::kOk);
        tool::Running watcher(tool::kStatusFileName, {L"--watch", L"--output", target, L"--format", L"{title}"});
        ASSERT_TRUE(process::PollFor([&] { return fileHolds("One"); }, "the file did not get the first line"));

        // Ends the fault also when the case fails half-way.
        struct FaultGuard {
            const WriteFault& fault;
            const std::wstring& folder;
            const std::wstring& target;
            bool on = false;
            void End()
            {
                if (on) {
                    fault.end(folder, target);
                    on = false;
                }
            }
            ~FaultGuard() { End(); }
        } guard{fault, folder.path(), target};
        fault.begin(folder.path(), target);
        guard.on = true;

        ASSERT_EQ(tool::Send({L"play", L"Two", L"A", L"L"}).exitCode, exit_code::kOk);
        ASSERT_TRUE(process::PollFor([&] { return watcher.Error().find("cannot write") != std::string::npos; },
                                     "the watcher did not say that it cannot write"));
        // A change while writing fails is kept for later, not said again.
        ASSERT_EQ(tool::Send({L"play", L"Three", L"A", L"L"}).exitCode, exit_code::kOk);
        const ULONGLONG faultEnd = GetTickCount64() + kFaultMs;
        while (GetTickCount64() < faultEnd) {
            ASSERT_TRUE(watcher.guard().Running()) << "the watcher ended over a failing write";
            ASSERT_EQ(Count(watcher.Error(), "cannot write"), 1u) << "said more than once: " << watcher.Error();
            process::PumpFor(process::kPollMs);
        }
        guard.End();

        EXPECT_TRUE(process::PollWithin(kMadeGoodMs, [&] { return fileHolds("Three"); },
                                        "the file did not get the current line once it could be written"))
            << "the file holds: " << files::ReadWholeFile(target).value_or("(missing)");
        ASSERT_TRUE(process::PollFor([&] { return watcher.Error().find("is written again") != std::string::npos; },
                                     "the watcher did not say that it writes again"));
        ASSERT_EQ(tool::Send({L"play", L"Four", L"A", L"L"}).exitCode, exit_code::kOk);
        EXPECT_TRUE(process::PollFor([&] { return fileHolds("Four"); }, "the next change did not reach the file"));

        EXPECT_TRUE(watcher.guard().Running()) << "the watcher ended by itself";
        const std::string said = watcher.Error();
        EXPECT_EQ(Count(said, "cannot write"), 1u) << said;
        EXPECT_EQ(Count(said, "is written again"), 1u) << said;
        EXPECT_EQ(tool::LineCount(said), 2u) << said;
        watcher.Stop();
        EXPECT_EQ(folder.Entries(), std::vector<std::wstring>{L"overlay.txt"})
            << "a temporary file was left beside the overlay file";
    }
}

}  // namespace
