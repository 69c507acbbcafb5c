// Starting the real TrackBeacon.exe from a test and finding its window, with
// every wait a bounded poll and every started process ended by its handle,
// also when the test fails half-way.
#pragma once

#include "child_start.h"
#include "path_parts.h"
#include "program_contract.h"
#include "support/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <vector>

namespace process {

// How long a window, a box or an exit may take to appear, and how often it is
// looked for meanwhile.
inline constexpr DWORD kPatienceMs = 10'000;
inline constexpr DWORD kPollMs = 10;
// The exit code that marks a copy ended by a test rather than by itself.
inline constexpr UINT kTerminatedByTest = 0xDEAD;
inline constexpr wchar_t kProgramFileName[] = L"TrackBeacon.exe";

// A started process, terminated and closed when the guard goes out of scope
// unless it has ended by then.
class Guard {
public:
    Guard() = default;
    Guard(HANDLE process, DWORD id) : process_(process), id_(id) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard(Guard&& other) noexcept : process_(other.process_), id_(other.id_) { other.process_ = nullptr; }
    Guard& operator=(Guard&& other) noexcept
    {
        if (this != &other) {
            Stop();
            process_ = other.process_;
            id_ = other.id_;
            other.process_ = nullptr;
        }
        return *this;
    }
    ~Guard() { Stop(); }

    HANDLE handle() const { return process_; }
    DWORD id() const { return id_; }
    explicit operator bool() const { return process_ != nullptr; }

    bool Running() const { return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

    void Stop()
    {
        if (process_ == nullptr) {
            return;
        }
        if (Running()) {
            TerminateProcess(process_, kTerminatedByTest);
            WaitForSingleObject(process_, kPatienceMs);
        }
        CloseHandle(process_);
        process_ = nullptr;
    }

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

inline void FailAt(const std::source_location& where, const std::string& message)
{
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message;
}

// The folder this test program runs from; every exe of a build lands there.
inline std::wstring BinFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD unitCount = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(unitCount);
    return FolderOf(path) + L"\\";
}

inline std::wstring ProgramPath() { return BinFolder() + kProgramFileName; }

// Wine's CreateProcessW now and then fails with ERROR_INTERNAL_ERROR when
// the new process ends while Wine is still setting it up (seen under load,
// and with command lines near the limit). None of the program has run by
// then, so a start that fails so is tried again, a bounded number of times.
inline constexpr int kStartAttempts = 3;

// Starts `path` with exactly the handles in `inherited` (see StartChild), so
// that no other child's pipe end reaches it, not even in an attempt that
// Wine left half made.
inline bool CreateChild(const std::wstring& path, const std::wstring& commandLine, std::span<const HANDLE> inherited,
                        DWORD flags, STARTUPINFOW& startup, PROCESS_INFORMATION& started)
{
    for (int attempt = 1;; ++attempt) {
        if (StartChild(path, commandLine, inherited, flags, startup, started)) {
            return true;
        }
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kStartAttempts) {
            return false;
        }
    }
}

struct StartOptions {
    std::wstring arguments;                // after the quoted program path
    std::optional<WORD> showState;         // STARTF_USESHOWWINDOW with this
    bool suspended = false;                // CREATE_SUSPENDED: resume it with ResumeMain
};

// Starts the exe at `path`. An empty guard (and a failure at the caller's
// line) when it cannot be started.
inline Guard Start(const std::wstring& path, const StartOptions& options = {},
                   HANDLE* mainThread = nullptr, std::source_location where = std::source_location::current())
{
    std::wstring commandLine = L"\"" + path + L"\"";
    if (!options.arguments.empty()) {
        commandLine += L" " + options.arguments;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (options.showState) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = *options.showState;
    }
    PROCESS_INFORMATION started{};
    const DWORD flags = options.suspended ? CREATE_SUSPENDED : 0;
    if (!CreateChild(path, commandLine, {}, flags, startup, started)) {
        FailAt(where, "CreateProcessW failed for " + text::Narrow(path) + ", error " + std::to_string(GetLastError()));
        return {};
    }
    if (mainThread != nullptr) {
        *mainThread = started.hThread;
    } else {
        CloseHandle(started.hThread);
    }
    return Guard(started.hProcess, started.dwProcessId);
}

inline DWORD OwnerOf(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

// Every top-level window of the receiver class that belongs to `processId`.
inline std::vector<HWND> ReceiverWindowsOf(DWORD processId)
{
    std::vector<HWND> found;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kReceiverClassName, nullptr)) != nullptr) {
        if (OwnerOf(window) == processId) {
            found.push_back(window);
        }
    }
    return found;
}

// Keeps the poll's own thread responsive to whatever is sent to it meanwhile.
inline void PumpFor(DWORD milliseconds)
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Polls `found` every kPollMs until it gives a non-null value or patienceMs
// pass; fails at the caller's line with `what` in the latter case. For a
// promise of the program's with a time in it (an end noticed within 1 s).
template <typename Find>
auto PollWithin(DWORD patienceMs, Find found, const std::string& what,
                std::source_location where = std::source_location::current())
{
    const ULONGLONG deadline = GetTickCount64() + patienceMs;
    for (;;) {
        auto result = found();
        if (result) {
            return result;
        }
        if (GetTickCount64() >= deadline) {
            FailAt(where, what + " within " + std::to_string(patienceMs) + " ms");
            return result;
        }
        PumpFor(kPollMs);
    }
}

// The same with kPatienceMs: for anything that only has to happen.
template <typename Find>
auto PollFor(Find found, const std::string& what, std::source_location where = std::source_location::current())
{
    return PollWithin(kPatienceMs, found, what, where);
}

// Polls `wrong` every kPollMs for spanMs; fails at the caller's line with
// `what` as soon as it holds. For what must not happen, watched for as long
// as it would have taken to happen. True when it never held.
template <typename Wrong>
bool NeverWithin(DWORD spanMs, Wrong wrong, const std::string& what,
                 std::source_location where = std::source_location::current())
{
    const ULONGLONG deadline = GetTickCount64() + spanMs;
    while (GetTickCount64() < deadline) {
        if (wrong()) {
            FailAt(where, what);
            return false;
        }
        PumpFor(kPollMs);
    }
    return true;
}

// The receiver window of the started copy, once it is there.
inline HWND WaitForWindow(const Guard& program, std::source_location where = std::source_location::current())
{
    if (!program) {
        return nullptr;
    }
    return PollFor(
        [&]() -> HWND {
            const auto windows = ReceiverWindowsOf(program.id());
            return windows.empty() ? nullptr : windows.front();
        },
        "TrackBeacon's window did not appear", where);
}

// A TrackBeacon.exe started from beside the test, with its window up.
struct StartedProgram {
    Guard program;
    HWND receiver = nullptr;
};

inline StartedProgram StartProgram(std::source_location where = std::source_location::current())
{
    StartedProgram started;
    started.program = Start(ProgramPath(), {}, nullptr, where);
    started.receiver = WaitForWindow(started.program, where);
    return started;
}

// The exit code once the process has ended, or nothing (and a failure at the
// caller's line) when it is still running after kPatienceMs.
inline std::optional<DWORD> WaitForExit(const Guard& program,
                                        std::source_location where = std::source_location::current())
{
    if (!program) {
        return std::nullopt;
    }
    const bool ended = PollFor([&] { return !program.Running(); }, "TrackBeacon did not exit", where);
    if (!ended) {
        return std::nullopt;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(program.handle(), &exitCode);
    return exitCode;
}

// A copy of TrackBeacon.exe (or of another exe of the build, `original`)
// under `fileName` in a fresh folder of its own, removed again with the guard.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::wstring& fileName, std::source_location where = std::source_location::current())
        : ProgramCopy(ProgramPath(), fileName, where)
    {
    }
    ProgramCopy(const std::wstring& original, const std::wstring& fileName,
                std::source_location where = std::source_location::current())
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"trackbeacon-copy-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++Counter());
        path_ = folder_ + L"\\" + fileName;
        if (!CreateDirectoryW(folder_.c_str(), nullptr) || !CopyFileW(original.c_str(), path_.c_str(), TRUE)) {
            FailAt(where, "could not copy " + text::Narrow(original) + " to " + text::Narrow(path_) + ", error " +
                              std::to_string(GetLastError()));
        }
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;
    ~ProgramCopy()
    {
        DeleteFileW(path_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    const std::wstring& path() const { return path_; }

private:
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }

    std::wstring folder_;
    std::wstring path_;
};

}  // namespace process
