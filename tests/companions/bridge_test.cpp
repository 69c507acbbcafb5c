// trackbeacon-send --follow with the real TrackBeacon.exe: players that
// announce to a messenger-class window under a tag TrackBeacon does not take
// reach its status key through the bridge, whatever shape their text has and
// however they walk the windows of the class; TrackBeacon's own announcements
// are left to it; TrackBeacon starting late or again is told what plays.
#include "companions/tool_run.h"
#include "program_contract.h"
#include "support/code_page.h"
#include "support/exit_codes.h"
#include "support/messenger_senders.h"
#include "support/payload.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/status_wait.h"
#include "support/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using status_key::kStopped;
using status_key::Playing;
using status_key::Status;
using status_key::WaitForStatus;
using tool::Utf8;

const std::vector<std::wstring> kFollowMessenger = {L"--follow", L"--from", L"messenger"};

// The lines the bridge printed so far.
std::vector<std::string> LinesOf(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines) {
        joined += line + "\n";
    }
    return joined;
}

// The bridge's window, once it is there and first of its class.
HWND WaitForBridgeWindow(tool::Running& bridge, std::source_location where = std::source_location::current())
{
    if (!bridge.guard()) {
        return nullptr;
    }
    return process::PollFor(
        [&]() -> HWND {
            const auto windows = process::ReceiverWindowsOf(bridge.guard().id());
            return !windows.empty() && FindWindowW(kReceiverClassName, nullptr) == windows.front() ? windows.front()
                                                                                               : nullptr;
        },
        "the bridge's window did not appear ahead of the others of its class; stderr: " + bridge.Error(), where);
}

// An ordinary announcement of a player with an empty tag, as most send it.
std::string PlayerTrack(const std::u16string& title, const std::u16string& artist = u"A",
                        const std::u16string& album = u"B")
{
    return payload::Utf16(u"|Music|1|{0} - {1}|" + title + u"|" + artist + u"|" + album + u"|");
}

void CloseProgram(process::StartedProgram& started)
{
    SendMessageTimeoutW(started.receiver, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, process::kPatienceMs, nullptr);
    EXPECT_EQ(process::WaitForExit(started.program), exit_code::kNormal);
}

// The bridge started first, TrackBeacon after it: a new window of
// TrackBeacon's goes ahead of every older one that is not topmost, so the
// order is the bridge's to keep.
class BridgeWithProgram : public testing::Test {
protected:
    void SetUp() override
    {
        status_key::Delete();
        bridge_.emplace(tool::kSendFileName, kFollowMessenger);
        ASSERT_NE(WaitForBridgeWindow(*bridge_), nullptr);
        program_ = process::StartProgram();
        ASSERT_NE(program_.receiver, nullptr);
        ASSERT_NE(WaitForBridgeWindow(*bridge_), nullptr) << "TrackBeacon's window went ahead of the bridge's";
    }

    void TearDown() override
    {
        if (bridge_) {
            EXPECT_TRUE(bridge_->guard().Running()) << "the bridge ended; stderr: " << bridge_->Error();
        }
    }

    // The block sent to the first window of the class, and answered 0.
    void SendFirst(const std::string& bytes, std::source_location where = std::source_location::current())
    {
        if (!messenger::SendToFirst(bytes)) {
            process::FailAt(where, "the first window of the class did not answer 0");
        }
    }

    std::vector<std::string> WaitForLines(std::size_t count,
                                          std::source_location where = std::source_location::current())
    {
        return LinesOf(tool::WaitForLines(*bridge_, count, where));
    }

    std::optional<tool::Running> bridge_;
    process::StartedProgram program_;
};

// ---------------------------------------------------------------------------
// What players send, shape by shape.

struct ShapeCase {
    const char* name;
    std::string bytes;
    std::optional<Status> stored;  // none: nothing is passed on
    std::string line;              // what the bridge prints for it
};

std::string WithoutLastUnit(std::string bytes)
{
    bytes.resize(bytes.size() - 2);
    return bytes;
}

TEST_F(BridgeWithProgram, EveryShapeOfAnnouncementArrivesAsThePlayerMeantIt)
{
    // A whole 512-byte buffer as some senders pass it: the text, its NUL,
    // and whatever the buffer held after it, separators included.
    std::string wholeBuffer = payload::Utf16(u"|Music|1|{0}|Buffered|Band|Tail");
    wholeBuffer += payload::Utf16(u"junk|x|y|z|w|");
    wholeBuffer.resize(512, 'Q');
    constexpr char kNoise[] = "\x8f\x01\xff\x5c\x30\x00\x5c\x5c\x30\x30\xfe\xfe\x00\x00\x7f";
    const std::string noise(kNoise, sizeof(kNoise) - 1);

    const ShapeCase cases[] = {
        {"empty tag, UTF-16 with its NUL", PlayerTrack(u"Harbour Lights", u"The Lamplighters", u"Signals at Night"),
         Playing(L"Harbour Lights", L"The Lamplighters", L"Signals at Night"),
         "play: The Lamplighters - Harbour Lights (Signals at Night)"},
        {"a tag of the player's own", payload::Utf16(u"Winamp|Music|1|{0} - {1}|Wtitle|Wartist|Walbum|"),
         Playing(L"Wtitle", L"Wartist", L"Walbum"), "play: Wartist - Wtitle (Walbum)"},
        {"a media-session bridge's tag, with a content id after the album",
         payload::Utf16(u"Cawolf|Music|1|{0} - {1}|Ctitle|Cartist|Calbum|WMContentID"),
         Playing(L"Ctitle", L"Cartist", L"Calbum"), "play: Cartist - Ctitle (Calbum)"},
        {"the ZUNE tag: TrackBeacon's own, left to it", payload::Utf16(u"ZUNE|Music|1|{0}|Z|Z|Z|"), std::nullopt,
         ""},
        {"a longer first field that begins with ZUNE: TrackBeacon's too",
         payload::Utf16(u"ZUNEPLAYER|Music|1|{0}|Z|Z|Z|"), std::nullopt, ""},
        {"stop: flag 0 and nothing after it", payload::Utf16(u"|Music|0|"), kStopped, "stop"},
        {"stop: flag 0 with a format field", payload::Utf16(u"PsyMP3|Music|0|{0}|"), kStopped, "stop"},
        {"stop: flag 0 followed by every field",
         payload::Utf16(u"WMP|Music|0|{0} - {1}|Still|Named|Here|WMContentID"), kStopped, "stop"},
        {"stop: flag 1 with title, artist and album empty", payload::Utf16(u"|Music|1|{0} - {1}||||"), kStopped,
         "stop"},
        {"cbData counts the whole buffer: nothing after the NUL is read", wholeBuffer,
         Playing(L"Buffered", L"Band", L"Tail"), "play: Band - Buffered (Tail)"},
        {"UTF-16 without a terminating NUL", WithoutLastUnit(payload::Utf16(u"|Music|1|{0}|NoNul|Ar|Al")),
         Playing(L"NoNul", L"Ar", L"Al"), "play: Ar - NoNul (Al)"},
        {"8-bit text in the ANSI code page", payload::EightBit(u"|Music|1|{0}|Caf\u00e9|Band|Record|") + '\0',
         Playing(L"Caf\u00e9", L"Band", L"Record"), Utf8(u8"play: Band - Café (Record)")},
        {"8-bit text without a NUL", payload::EightBit(u"1ClickMusic|Music|1|{0}|Bare|Bytes|End"),
         Playing(L"Bare", L"Bytes", L"End"), "play: Bytes - Bare (End)"},
        {"a backslash inside a title stays", payload::Utf16(u"|Music|1|{0}|AC\\DC|Band|Live|"),
         Playing(L"AC\\DC", L"Band", L"Live"), "play: Band - AC\\DC (Live)"},
        {"a title only", payload::Utf16(u"|Music|1|{0}|Solo"), Playing(L"Solo", L"", L""), "play: Solo"},
        {"no flag field: not an announcement", payload::Utf16(u"|Music"), std::nullopt, ""},
        {"plain text: not an announcement", payload::Utf16(u"hello there"), std::nullopt, ""},
        {"an empty block", std::string(), std::nullopt, ""},
        {"one byte", std::string("\x5c", 1), std::nullopt, ""},
        {"bytes of no meaning", noise, std::nullopt, ""},
    };

    ASSERT_EQ(code_page::PinProblem(), "");
    std::vector<std::string> expectedLines;
    int index = 0;
    for (const ShapeCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::u16string number(1, static_cast<char16_t>(u'a' + index++));
        // Each case stands between two tracks of its own, so that anything
        // it wrongly passes on shows between their lines.
        SendFirst(PlayerTrack(u"before " + number));
        WaitForStatus(Playing(L"before " + std::wstring(number.begin(), number.end()), L"A", L"B"));
        expectedLines.push_back("play: A - before " + std::string(number.begin(), number.end()) + " (B)");

        SendFirst(row.bytes);
        if (row.stored) {
            WaitForStatus(*row.stored);
            expectedLines.push_back(row.line);
        }

        SendFirst(PlayerTrack(u"after " + number));
        WaitForStatus(Playing(L"after " + std::wstring(number.begin(), number.end()), L"A", L"B"));
        expectedLines.push_back("play: A - after " + std::string(number.begin(), number.end()) + " (B)");
        EXPECT_EQ(Joined(WaitForLines(expectedLines.size())), Joined(expectedLines));
    }
    EXPECT_TRUE(program_.program.Running()) << "TrackBeacon ended";
}

// ---------------------------------------------------------------------------
// The order of the windows, and senders that walk it.

TEST_F(BridgeWithProgram, FirstWindowSendersReachTheBridgeAlsoAfterTrackBeaconStartsAgain)
{
    SendFirst(PlayerTrack(u"First window"));
    WaitForStatus(Playing(L"First window", L"A", L"B"));

    CloseProgram(program_);
    program_ = process::StartProgram();
    ASSERT_NE(program_.receiver, nullptr);
    ASSERT_NE(WaitForBridgeWindow(*bridge_), nullptr) << "the restarted TrackBeacon's window went ahead";

    SendFirst(PlayerTrack(u"After the restart"));
    WaitForStatus(Playing(L"After the restart", L"A", L"B"));
    // Nothing had changed while TrackBeacon was away, and its key still held
    // the track: the restart itself is announced to nobody.
    EXPECT_EQ(Joined(WaitForLines(2)), "play: A - First window (B)\nplay: A - After the restart (B)\n");
}

TEST_F(BridgeWithProgram, APlayerThatGivesUpAtTheFirstSlowWindowStillReachesTrackBeacon)
{
    // The Zune player: 300 ms for each window, in order, and no further
    // after one fails. Its own text goes past the bridge to TrackBeacon.
    EXPECT_EQ(messenger::SendToEachUntilFailure(payload::Utf16(u"ZUNE|Music|1|{0}|Zune track|Zune|Album|")), 2u);
    WaitForStatus(Playing(L"Zune track", L"Zune", L"Album"));
    // Another player walking the same way reaches TrackBeacon twice: itself,
    // ignored, and through the bridge.
    EXPECT_EQ(messenger::SendToEachUntilFailure(PlayerTrack(u"Walked")), 2u);
    WaitForStatus(Playing(L"Walked", L"A", L"B"));
    EXPECT_EQ(Joined(WaitForLines(1)), "play: A - Walked (B)\n") << "the ZUNE text was passed on";
}

TEST(Bridge, AnswersAtOnceWhileTrackBeaconHangs)
{
    status_key::Delete();
    tool::Running bridge(tool::kSendFileName, kFollowMessenger);
    ASSERT_NE(WaitForBridgeWindow(bridge), nullptr);
    HANDLE mainThread = nullptr;
    process::Guard program = process::Start(process::ProgramPath(), {}, &mainThread);
    ASSERT_NE(process::WaitForWindow(program), nullptr);
    // A hung TrackBeacon, for as long as the bridge takes to hand a track on:
    // a bridge that did so before it answered would keep the sender waiting.
    ASSERT_NE(SuspendThread(mainThread), static_cast<DWORD>(-1));
    const ULONGLONG sentAt = GetTickCount64();
    EXPECT_EQ(messenger::SendToEachUntilFailure(PlayerTrack(u"While hung")), 1u)
        << "the bridge did not answer within 300 ms, or the hung TrackBeacon did";
    EXPECT_LT(GetTickCount64() - sentAt, 5'000u);
    ResumeThread(mainThread);
    CloseHandle(mainThread);
    WaitForStatus(Playing(L"While hung", L"A", L"B"));
    EXPECT_TRUE(bridge.guard().Running());
}

TEST_F(BridgeWithProgram, ATrackSentAgainEverySecondIsAnnouncedOnce)
{
    for (int repeat = 0; repeat < 3; ++repeat) {
        SendFirst(PlayerTrack(u"Again and again"));
        // The player's own pace, not a wait for anything.
        process::PumpFor(1000);
    }
    SendFirst(PlayerTrack(u"Next"));
    WaitForStatus(Playing(L"Next", L"A", L"B"));
    EXPECT_EQ(Joined(WaitForLines(2)), "play: A - Again and again (B)\nplay: A - Next (B)\n");
}

// A window of the receiver class in a process that is not TrackBeacon, as a
// test's or another program's: it counts what reaches it.
class OtherReceiver {
public:
    OtherReceiver()
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = Count;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kReceiverClassName;
        RegisterClassExW(&windowClass);
        window_ = CreateWindowExW(0, kReceiverClassName, L"", WS_DISABLED, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    OtherReceiver(const OtherReceiver&) = delete;
    OtherReceiver& operator=(const OtherReceiver&) = delete;
    ~OtherReceiver()
    {
        DestroyWindow(window_);
        UnregisterClassW(kReceiverClassName, GetModuleHandleW(nullptr));
    }

    HWND window() const { return window_; }
    static int received() { return received_; }

private:
    static LRESULT CALLBACK Count(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COPYDATA) {
            ++received_;
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static inline int received_ = 0;
    HWND window_ = nullptr;
};

TEST_F(BridgeWithProgram, OnlyTrackBeaconsWindowsAreTold)
{
    const OtherReceiver other;
    ASSERT_NE(other.window(), nullptr);
    SendFirst(PlayerTrack(u"Bridged"));
    WaitForStatus(Playing(L"Bridged", L"A", L"B"));
    const tool::Result sent = tool::Send({L"play", L"One-shot", L"Ar", L"Al"});
    EXPECT_EQ(sent.exitCode, exit_code::kOk) << sent.error;
    WaitForStatus(Playing(L"One-shot", L"Ar", L"Al"));
    process::PumpFor(process::kPollMs);
    EXPECT_EQ(OtherReceiver::received(), 0) << "the bridge or trackbeacon-send told a window that is not TrackBeacon's";
}

// ---------------------------------------------------------------------------
// TrackBeacon away, late, or back.

TEST(Bridge, WaitsForTrackBeaconAndTellsItWhatPlaysWhenItStarts)
{
    status_key::Delete();
    tool::Running bridge(tool::kSendFileName, kFollowMessenger);
    ASSERT_NE(WaitForBridgeWindow(bridge), nullptr);
    ASSERT_TRUE(messenger::SendToFirst(PlayerTrack(u"Early")));
    ASSERT_TRUE(messenger::SendToFirst(PlayerTrack(u"Earlier than TrackBeacon")));

    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);
    WaitForStatus(Playing(L"Earlier than TrackBeacon", L"A", L"B"));
    EXPECT_EQ(tool::WaitForLines(bridge, 1), "play: A - Earlier than TrackBeacon (B)\n");
    // Said on the error output, which a reader of its own copies.
    EXPECT_TRUE(process::PollFor(
        [&] { return bridge.Error().find("TrackBeacon is not running") != std::string::npos; },
        "the bridge did not say that TrackBeacon is not running; stderr: " + bridge.Error()));
}

TEST_F(BridgeWithProgram, ATrackThatChangedWhileTrackBeaconWasAwayArrivesWhenItIsBack)
{
    SendFirst(PlayerTrack(u"Before the end"));
    WaitForStatus(Playing(L"Before the end", L"A", L"B"));
    CloseProgram(program_);
    SendFirst(payload::Utf16(u"|Music|0|"));
    SendFirst(PlayerTrack(u"While away"));

    program_ = process::StartProgram();
    ASSERT_NE(program_.receiver, nullptr);
    WaitForStatus(Playing(L"While away", L"A", L"B"));
    EXPECT_EQ(Joined(WaitForLines(2)), "play: A - Before the end (B)\nplay: A - While away (B)\n");
}

// ---------------------------------------------------------------------------
// The command: one per session, its sources, its output, its end.

TEST_F(BridgeWithProgram, ASecondFollowIsRefused)
{
    for (const auto& arguments : {std::vector<std::wstring>{L"--follow"}, kFollowMessenger,
                                  std::vector<std::wstring>{L"--follow", L"--from", L"media", L"--quiet"}}) {
        const tool::Result second = tool::Send(arguments);
        EXPECT_EQ(second.exitCode, exit_code::kCannotFollow);
        EXPECT_EQ(second.out, "");
        EXPECT_NE(second.error.find("already runs"), std::string::npos) << second.error;
    }
    // The first goes on.
    SendFirst(PlayerTrack(u"Still the first"));
    WaitForStatus(Playing(L"Still the first", L"A", L"B"));
}

TEST(Bridge, WithoutTheMediaSessionSaysSoAndFollowsTheOthers)
{
    // Wine has no media session of its own.
    status_key::Delete();
    const tool::Result mediaOnly = tool::Send({L"--follow", L"--from", L"media"});
    EXPECT_EQ(mediaOnly.exitCode, exit_code::kCannotFollow);
    EXPECT_NE(mediaOnly.error.find("Windows 10 version 1809"), std::string::npos) << mediaOnly.error;

    tool::Running both(tool::kSendFileName, {L"--follow"});
    ASSERT_NE(WaitForBridgeWindow(both), nullptr);
    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);
    ASSERT_TRUE(messenger::SendToFirst(PlayerTrack(u"Messenger only")));
    WaitForStatus(Playing(L"Messenger only", L"A", L"B"));
    EXPECT_EQ(tool::WaitForLines(both, 1), "play: A - Messenger only (B)\n");
    const std::string error = both.Error();
    const std::size_t said = error.find("Windows 10 version 1809");
    EXPECT_NE(said, std::string::npos) << error;
    EXPECT_EQ(error.find("Windows 10 version 1809", said + 1), std::string::npos) << "said more than once: " << error;
}

TEST(Bridge, CtrlCEndsItWithZeroAndQuietPrintsNoLine)
{
    status_key::Delete();
    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);
    {
        tool::Running quiet(tool::kSendFileName, {L"--follow", L"--from", L"messenger", L"--quiet"});
        ASSERT_NE(WaitForBridgeWindow(quiet), nullptr);
        ASSERT_TRUE(messenger::SendToFirst(PlayerTrack(u"Quietly")));
        WaitForStatus(Playing(L"Quietly", L"A", L"B"));
        ASSERT_TRUE(quiet.Interrupt());
        EXPECT_EQ(tool::WaitForEnd(quiet), exit_code::kOk);
        quiet.Stop();
        EXPECT_EQ(quiet.Out(), "");
        EXPECT_EQ(quiet.Error(), "");
    }
    // Its claim on the session went with it.
    tool::Running next(tool::kSendFileName, kFollowMessenger);
    ASSERT_NE(WaitForBridgeWindow(next), nullptr);
    ASSERT_TRUE(messenger::SendToFirst(payload::Utf16(u"|Music|0|")));
    WaitForStatus(kStopped);
    EXPECT_EQ(tool::WaitForLines(next, 1), "stop\n");
    ASSERT_TRUE(next.Interrupt());
    EXPECT_EQ(tool::WaitForEnd(next), exit_code::kOk);
}

TEST(Bridge, UsageErrorsSayWhatIsWrong)
{
    const std::vector<std::wstring> cases[] = {
        {L"--follow", L"--from"},
        {L"--follow", L"--from", L"radio"},
        {L"--follow", L"--from", L"media", L"--from", L"messenger"},
        {L"--follow", L"--from", L"media,radio"},
        {L"--follow", L"--from", L"players,media,players"},
        {L"--follow", L"--from", L"media,"},
        {L"--follow", L"--from", L""},
        {L"--follow", L"--app"},
        {L"--follow", L"--from", L"messenger", L"--app", L"spotify"},
        {L"--follow", L"--from", L"messenger,players", L"--app", L"spotify"},
        {L"--follow", L"play", L"T", L"Ar", L"Al"},
        {L"--follow", L"--8bit"},
        {L"--quiet", L"stop"},
        {L"--app", L"spotify", L"stop"},
        {L"--follow", L"--skip-app"},
        {L"--follow", L"--skip-app", L""},
        {L"--follow", L"--from", L"messenger", L"--skip-app", L"chrome"},
        {L"--skip-app", L"chrome", L"stop"},
    };
    for (const auto& arguments : cases) {
        std::wstring line;
        for (const std::wstring& argument : arguments) {
            line += argument + L" ";
        }
        SCOPED_TRACE(text::Narrow(line));
        const tool::Result result = tool::Send(arguments);
        EXPECT_EQ(result.exitCode, exit_code::kUsage);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.error.find("usage: trackbeacon-send"), std::string::npos) << result.error;
    }
}

}  // namespace
