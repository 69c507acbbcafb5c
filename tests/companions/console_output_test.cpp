// trackbeacon-status writes to a console window as UTF-16, so that any text
// shows as it is whatever the console's code page; read back here from the
// console's own screen buffer.
#include "support/exit_codes.h"
#include "support/process.h"
#include "support/status_key.h"
#include "companions/status_values.h"
#include "companions/tool_run.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr SHORT kScreenColumns = 80;
constexpr SHORT kScreenRows = 8;

// The first rows of a screen buffer.
std::wstring ScreenText(HANDLE screen)
{
    std::wstring text(static_cast<std::size_t>(kScreenColumns) * kScreenRows, L' ');
    DWORD unitCount = 0;
    if (!ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &unitCount)) {
        return L"(unreadable)";
    }
    text.resize(unitCount);
    return text;
}

// A console of the test's own with a fresh screen buffer that a child can
// inherit as its standard output; freed again at the end.
class OwnConsole {
public:
    OwnConsole()
    {
        FreeConsole();
        if (!AllocConsole()) {
            return;
        }
        SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
        screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            &inheritable, CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (screen_ == INVALID_HANDLE_VALUE) {
            screen_ = nullptr;
            return;
        }
        SetConsoleScreenBufferSize(screen_, COORD{kScreenColumns, kScreenRows});
    }
    OwnConsole(const OwnConsole&) = delete;
    OwnConsole& operator=(const OwnConsole&) = delete;
    ~OwnConsole()
    {
        if (screen_ != nullptr) {
            CloseHandle(screen_);
        }
        FreeConsole();
    }

    HANDLE screen() const { return screen_; }

private:
    HANDLE screen_ = nullptr;
};

TEST(ConsoleOutput, NonLatinTextShowsAsItIs)
{
    status_key::Delete();
    const std::wstring title = L"東京事変";
    const std::wstring artist = L"Кино";
    const std::wstring album = L"Ölçü";
    status_values::Write({1, title, artist, album});
    // Running, so that the line shows the track rather than a stop's.
    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);

    const OwnConsole console;
    ASSERT_NE(console.screen(), nullptr) << "no console could be made, error " << GetLastError();
    const std::wstring path = process::BinFolder() + tool::kStatusFileName;
    std::wstring commandLine = tool::Quote(path) + L" --format \"{artist}|{title}|{album}\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = console.screen();
    startup.hStdError = console.screen();
    PROCESS_INFORMATION started{};
    const HANDLE inherited[] = {console.screen()};
    ASSERT_TRUE(process::CreateChild(path, commandLine, inherited, 0, startup, started))
        << "error " << GetLastError();
    CloseHandle(started.hThread);
    const process::Guard reader(started.hProcess, started.dwProcessId);
    const bool ended = process::PollFor([&] { return !reader.Running(); }, "trackbeacon-status did not end");
    ASSERT_TRUE(ended);
    DWORD exitCode = 0;
    GetExitCodeProcess(reader.handle(), &exitCode);
    EXPECT_EQ(exitCode, exit_code::kOk);

    const std::wstring screen = ScreenText(console.screen());
    const std::wstring expected = artist + L"|" + title + L"|" + album;
    EXPECT_EQ(screen.find(expected), 0u) << "the screen shows: " << tool::ToUtf8ForTest(screen.substr(0, 40));
}

}  // namespace
