// What the tray keeps running and what it leaves: it starts TrackBeacon.exe
// from its folder when none runs, starts it again after it ends (at most
// once in 5 s, never a second copy), ends it on Quit, and leaves a
// TrackBeacon it did not start alone. Quit leaves no process, window, icon
// or listening socket; a second start makes no second copy; a wrong command
// line is a usage error.
#include "companions/tool_run.h"
#include "support/process.h"
#include "support/text.h"
#include "tray/tray_drive.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using tray::State;

// Starts the tray as a process of its own and judges it from outside: by its state text, by
// processes and windows counted by name, by its icon, and by sockets opened to its server. The
// counts cover the whole system, so a TrackBeacon or a tray running beside these tests makes them
// fail. The Keeping tests use the build's folder, where the tray finds a TrackBeacon.exe to start;
// the tests that need a tray but no TrackBeacon use a scratch copy. What is needed after Quit,
// such as the overlay's address, is read beforehand, since the window that reports it is gone by
// then.
constexpr DWORD kRestartIntervalMs = 5000;
// The first start is seen a poll (and a state's round trip) after it
// happened; the gap seen may fall short of the real one by that much.
constexpr DWORD kSeenLateMs = 500;

// The process id of the TrackBeacon the tray started, 0 when it started none. The state must hold
// a "started" line: One gives an empty text for a missing name, and stoul throws on that.
DWORD StartedId(const State& state) { return static_cast<DWORD>(std::stoul(state.One(L"started"))); }

// Connects over loopback and closes again without sending anything, so true means no more than
// that something listens on the port. WSAStartup is counted, and the cleanup here undoes only this
// function's own call.
bool Accepts(unsigned short port)
{
    WSADATA winsock{};
    WSAStartup(MAKEWORD(2, 2), &winsock);
    const SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    closesocket(client);
    WSACleanup();
    return connected;
}

unsigned short PortOf(const std::wstring& url)
{
    const std::size_t colon = url.rfind(L':');
    return static_cast<unsigned short>(std::stoul(url.substr(colon + 1)));
}

// An event stream of the server, held open as a browser source holds it.
class EventStream {
public:
    explicit EventStream(unsigned short port)
    {
        WSADATA winsock{};
        WSAStartup(MAKEWORD(2, 2), &winsock);
        socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const DWORD timeoutMs = process::kPatienceMs;
        // Bounds each recv, so that a server that stays silent fails the test instead of hanging
        // it.
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
        const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
        // Each step runs only if the one before succeeded. Waiting for the first event means that
        // the server is already serving the stream, not merely that the connection was accepted.
        opened_ = connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                  send(socket_, request.data(), static_cast<int>(request.size()), 0) > 0 && FirstEvent();
    }
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;
    ~EventStream()
    {
        closesocket(socket_);
        WSACleanup();
    }

    bool opened() const { return opened_; }

    // True once the server has closed the stream, within the patience.
    bool ClosedByServer()
    {
        char buffer[4096];
        for (;;) {
            // Events still under way are read and dropped until the end shows. 0 is an orderly
            // close, and an error such as a reset also counts as closed; only a timeout means that
            // the stream is still open.
            const int received = recv(socket_, buffer, sizeof(buffer), 0);
            if (received == 0) {
                return true;
            }
            if (received < 0) {
                return WSAGetLastError() != WSAETIMEDOUT;
            }
        }
    }

private:
    bool FirstEvent()
    {
        // Gathers all that has arrived, because TCP may split the marker between two reads, for
        // example "event: sta" and then "tus".
        std::string arrived;
        char buffer[4096];
        while (arrived.find("event: status") == std::string::npos) {
            const int received = recv(socket_, buffer, sizeof(buffer), 0);
            if (received <= 0) {
                return false;
            }
            arrived.append(buffer, static_cast<std::size_t>(received));
        }
        return true;
    }

    SOCKET socket_ = INVALID_SOCKET;
    bool opened_ = false;
};

void EndProcess(DWORD processId)
{
    // TerminateProcess needs the first right, the wait for the end needs the second.
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);
    ASSERT_NE(process, nullptr) << "cannot open process " << processId;
    TerminateProcess(process, process::kTerminatedByTest);
    // TerminateProcess returns before the process is gone. Without the wait, the dying copy could
    // still be counted beside its successor.
    EXPECT_EQ(WaitForSingleObject(process, process::kPatienceMs), WAIT_OBJECT_0)
        << "process " << processId << " did not end within " << process::kPatienceMs << " ms of its termination";
    CloseHandle(process);
}

TEST(Keeping, StartsTrackBeaconRestartsItAndEndsItOnQuit)
{
    tray::CleanRegistry registry;
    // The tray leaves a running TrackBeacon alone, so with one already there it would start none,
    // and the exact id lists below would not match either.
    ASSERT_TRUE(tray::ProcessesNamed(process::kProgramFileName).empty()) << "a TrackBeacon runs before the test";
    tray::RunningTray running(tray::TrayPath(), L"--port 0 --no-media --no-relay");
    State state = running.WaitFor([](const State& s) { return StartedId(s) != 0; }, "no TrackBeacon was started");
    // Taken when the start is seen, which is later than the start itself, so the gap measured
    // below can come out short. If the start is seen 300 ms late and the restart comes at 5000 ms,
    // the gap is 4700; with kSeenLateMs added it is 5200 and passes.
    const ULONGLONG firstSeen = GetTickCount64();
    const DWORD first = StartedId(state);
    EXPECT_EQ(tray::ProcessesNamed(process::kProgramFileName), std::vector<DWORD>{first});
    const std::wstring overlay = running.WaitForOverlay();

    // Ended at once: started again, but not before 5 s have passed since
    // the first start, and never beside another copy.
    EndProcess(first);
    std::size_t mostCopies = 0;
    state = running.WaitFor(
        [&](const State& s) {
            // WaitFor calls this at every poll, which makes it the place to sample the number of
            // copies during the whole wait and not just at its end.
            mostCopies = std::max(mostCopies, tray::ProcessesNamed(process::kProgramFileName).size());
            return StartedId(s) != 0 && StartedId(s) != first;
        },
        "TrackBeacon was not started again", 3 * process::kPatienceMs);
    const ULONGLONG gap = GetTickCount64() - firstSeen;
    const DWORD second = StartedId(state);
    EXPECT_GE(gap + kSeenLateMs, kRestartIntervalMs) << "started again after " << gap << " ms";
    EXPECT_LE(mostCopies, 1u) << "two copies of TrackBeacon ran at once";
    EXPECT_EQ(tray::ProcessesNamed(process::kProgramFileName), std::vector<DWORD>{second});

    // Quit ends every stream, the copy it started, its icon, its window and
    // its socket.
    EventStream streams[] = {EventStream(PortOf(overlay)), EventStream(PortOf(overlay))};
    for (const EventStream& stream : streams) {
        ASSERT_TRUE(stream.opened()) << "an event stream did not open";
    }
    const HWND window = running.window();
    EXPECT_EQ(running.Quit(), 0u);
    for (EventStream& stream : streams) {
        EXPECT_TRUE(stream.ClosedByServer()) << "a stream stayed open after Quit";
    }
    EXPECT_TRUE(tray::ProcessesNamed(process::kProgramFileName).empty()) << "the started TrackBeacon still runs";
    EXPECT_TRUE(tray::ProcessesNamed(tray::kTrayFileName).empty()) << "a tray process is left";
    EXPECT_EQ(tray::TrayWindowCount(), 0u) << "a tray window is left";
    EXPECT_FALSE(tray::IconShown(window)) << "the icon is left in the notification area";
    // The port comes from the address read before Quit, as the tray was started with port 0 and
    // the number is not known in advance.
    EXPECT_FALSE(Accepts(PortOf(overlay))) << "something still listens on " << text::Narrow(overlay);
}

TEST(Keeping, LeavesATrackBeaconItDidNotStartRunning)
{
    tray::CleanRegistry registry;
    process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);
    {
        tray::RunningTray running(tray::TrayPath(), L"--port 0 --no-media --no-relay");
        // Either tooltip shows that the tray has found TrackBeacon: the one for a stop, or "artist
        // - title" if a track is still announced. Only then does a started id of 0 mean that it
        // chose not to start one.
        const State state = running.WaitFor([](const State& s) { return s.Tip() == L"Nothing playing" ||
                                                                        s.Tip().find(L" - ") != std::wstring::npos; },
                                            "the tray did not see TrackBeacon running");
        EXPECT_EQ(StartedId(state), 0u) << "a second TrackBeacon was started";
        EXPECT_EQ(running.Quit(), 0u);
    }
    EXPECT_TRUE(program.program.Running()) << "Quit ended a TrackBeacon the tray had not started";
    // Comparing the id as well as the count rules out that the first copy was ended and replaced
    // by another.
    EXPECT_EQ(tray::ProcessesNamed(process::kProgramFileName), std::vector<DWORD>{program.program.id()});
}

TEST(TrayInstance, SecondStartMakesNoSecondCopy)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    tray::RunningTray running(copy.path(), L"--port 0 --no-media --no-relay");
    const std::wstring overlay = running.WaitForOverlay();
    // The second command line asks for something else than the running tray does. It must still
    // exit with 0 and leave the running tray serving, whose overlay address the balloon is checked
    // for below.
    for (const wchar_t* arguments : {L"--port 0 --no-media --no-relay", L"--no-server"}) {
        SCOPED_TRACE(text::Narrow(arguments));
        const process::Guard second = process::Start(copy.path(), {arguments, std::nullopt, false});
        EXPECT_EQ(process::WaitForExit(second), 0u);
        EXPECT_EQ(tray::TrayWindowCount(), 1u);
    }
    // One balloon for each pass of the loop above, so the 2 has to change along with the list of
    // command lines.
    const State state = running.WaitFor(
        [](const State& s) { return s.BalloonCount(L"TrackBeacon Tray is already running") == 2; },
        "the running tray did not show itself for each second start");
    EXPECT_TRUE(state.HasBalloon(overlay)) << "the balloon names the overlay:\n" << state.Readable();
}

TEST(TrayOptions, WrongCommandLinesAreUsageErrors)
{
    tray::CleanRegistry registry;
    // `problem` is only a part of the expected message. 65536 is the smallest number too big for a
    // port, as ports have 16 bits.
    const struct {
        const char* name;
        std::vector<std::wstring> arguments;
        const char* problem;
    } cases[] = {
        {"unknown argument", {L"--serve"}, "unknown argument --serve"},
        {"port too big", {L"--port", L"65536"}, "--port needs a PORT"},
        {"port missing", {L"--port"}, "--port needs a PORT"},
        {"port twice", {L"--port", L"1", L"--port", L"2"}, "--port given twice"},
        {"listen missing", {L"--listen"}, "--listen needs an ADDRESS"},
        {"an option twice", {L"--no-media", L"--no-media"}, "--no-media given twice"},
        {"port without a server", {L"--no-server", L"--port", L"8080"}, "do not go with --no-server"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const tool::Result result = tool::Run(tray::kTrayFileName, row.arguments);
        EXPECT_EQ(result.exitCode, 2u);
        EXPECT_NE(result.error.find(row.problem), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("usage: trackbeacon-tray"), std::string::npos) << result.error;
        // A refused command line must not leave a tray behind, whose window would also upset the
        // counts of other tests.
        EXPECT_EQ(tray::TrayWindowCount(), 0u);
    }
    // Asked for, the usage is no error: it comes on the standard output with exit code 0, where
    // the cases above expect it on the error output with 2.
    const tool::Result help = tool::Run(tray::kTrayFileName, {L"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    for (const char* part :
         {"--port", "--listen", "--no-server", "--no-media", "--no-relay", "--no-players", "41875"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part << " is not in the usage";
    }
}

TEST(TrayOptions, NoServerServesNothing)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    tray::RunningTray running(copy.path(), L"--no-server --no-media --no-relay");
    // The icon is awaited first, so that "none" is read from a tray that has come up.
    const State state = running.WaitFor([](const State& s) { return s.One(L"icon") == L"added"; }, "no icon");
    EXPECT_EQ(state.One(L"overlay"), L"none");
    for (const wchar_t* item : {L"Open the overlay", L"Copy the overlay's address", L"Copy the chat-bot address"}) {
        // The whole line is compared, so an item that is missing fails as well as one that can be
        // chosen: MenuItem gives an empty text for it.
        EXPECT_EQ(state.MenuItem(item), std::wstring(item) + L" [greyed]");
    }
}

}  // namespace
