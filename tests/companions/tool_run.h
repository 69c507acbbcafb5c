// Running the console tools from a test as a user's shell or script would:
// arguments as a command line, standard output and error through pipes, the
// exit code. Every wait is bounded; every process ends with its guard.
#pragma once

#include "command_line.h"
#include "support/process.h"
#include "support/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <regex>
#include <source_location>
#include <string>
#include <vector>

namespace tool {

inline constexpr wchar_t kSendFileName[] = L"trackbeacon-send.exe";
inline constexpr wchar_t kStatusFileName[] = L"trackbeacon-status.exe";

// One argument quoted so that the C runtime's parser gives it back unchanged.
inline std::wstring Quote(const std::wstring& argument) { return QuotedArgument(argument); }

// Collects everything written to a pipe until its last writer closes it, on
// a thread of its own.
class PipeReader {
public:
    PipeReader() = default;
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() { Join(0); }

    // The write end for the child; the read end stays here.
    HANDLE Open()
    {
        SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
        HANDLE write = nullptr;
        if (!CreatePipe(&read_, &write, &inheritable, 0)) {
            return nullptr;
        }
        SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
        return write;
    }

    void StartReading() { thread_ = CreateThread(nullptr, 0, &PipeReader::Read, this, 0, nullptr); }

    std::string Text()
    {
        const std::lock_guard lock(mutex_);
        return text_;
    }

    // Waits up to `patienceMs` for the end of the pipe, which comes once every
    // writer has closed it; then stops reading, a read still waiting
    // cancelled. False when the end did not come.
    bool Join(DWORD patienceMs)
    {
        if (thread_ == nullptr) {
            return true;
        }
        const bool ended = WaitForSingleObject(thread_, patienceMs) == WAIT_OBJECT_0;
        stopping_ = true;
        // A read that starts between two cancels is cancelled by the next.
        const ULONGLONG deadline = GetTickCount64() + process::kPatienceMs;
        while (WaitForSingleObject(thread_, process::kPollMs) == WAIT_TIMEOUT && GetTickCount64() < deadline) {
            CancelSynchronousIo(thread_);
        }
        CloseHandle(thread_);
        thread_ = nullptr;
        CloseHandle(read_);
        read_ = nullptr;
        return ended;
    }

private:
    static DWORD WINAPI Read(void* context)
    {
        auto& reader = *static_cast<PipeReader*>(context);
        char buffer[4096];
        DWORD byteCount = 0;
        while (!reader.stopping_ && ReadFile(reader.read_, buffer, sizeof(buffer), &byteCount, nullptr) &&
               byteCount != 0) {
            const std::lock_guard lock(reader.mutex_);
            reader.text_.append(buffer, byteCount);
        }
        return 0;
    }

    HANDLE read_ = nullptr;
    HANDLE thread_ = nullptr;
    std::atomic<bool> stopping_ = false;
    std::mutex mutex_;
    std::string text_;
};

// A tool started with its output and error going to pipes of the test.
class Running {
public:
    Running(const std::wstring& fileName, const std::vector<std::wstring>& arguments,
            std::source_location where = std::source_location::current())
        : name_(text::Narrow(fileName)), where_(where)
    {
        const std::wstring path = process::BinFolder() + fileName;
        std::wstring commandLine = Quote(path);
        for (const std::wstring& argument : arguments) {
            commandLine += L" " + Quote(argument);
        }
        const HANDLE outWrite = out_.Open();
        const HANDLE errorWrite = error_.Open();
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = outWrite;
        startup.hStdError = errorWrite;
        PROCESS_INFORMATION started{};
        const HANDLE inherited[] = {outWrite, errorWrite};
        const BOOL created = outWrite != nullptr && errorWrite != nullptr &&
                             process::CreateChild(path, commandLine, inherited, CREATE_NO_WINDOW, startup, started);
        const DWORD error = GetLastError();
        // Closed here at once, so that the pipes end with the child.
        if (outWrite != nullptr) {
            CloseHandle(outWrite);
        }
        if (errorWrite != nullptr) {
            CloseHandle(errorWrite);
        }
        if (!created) {
            process::FailAt(where, "could not start " + text::Narrow(path) + ", error " + std::to_string(error));
            return;
        }
        CloseHandle(started.hThread);
        guard_ = process::Guard(started.hProcess, started.dwProcessId);
        out_.StartReading();
        error_.StartReading();
    }

    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() { Stop(); }

    process::Guard& guard() { return guard_; }
    std::string Out() { return out_.Text(); }
    std::string Error() { return error_.Text(); }

    // Ctrl+C, as the tool's console delivers it: this process joins that
    // console for the moment it takes, ignoring the event itself.
    bool Interrupt()
    {
        if (!guard_.Running()) {
            return false;
        }
        FreeConsole();
        if (!AttachConsole(guard_.id())) {
            return false;
        }
        SetConsoleCtrlHandler(IgnoreControl, TRUE);
        const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
        FreeConsole();
        return sent;
    }

    // Ends the tool (if it still runs) and reads the rest of its output. Its
    // pipes end with it unless another process holds their write ends; the
    // test then fails, naming the tool and what it printed, rather than wait.
    void Stop()
    {
        guard_.Stop();
        for (auto [reader, stream] : {std::pair{&out_, "output"}, std::pair{&error_, "error output"}}) {
            if (!reader->Join(process::kPatienceMs)) {
                process::FailAt(where_, "the " + std::string(stream) + " of " + name_ + " did not end within " +
                                            std::to_string(process::kPatienceMs) +
                                            " ms of its end: another process holds it open; read so far: \"" +
                                            reader->Text() + "\"");
            }
        }
    }

    const std::string& name() const { return name_; }

private:
    static BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }

    std::string name_;
    std::source_location where_;
    PipeReader out_;
    PipeReader error_;
    process::Guard guard_;
};

// The exit code once the tool has ended by itself, or nothing (and a failure
// at the caller's line) when it still runs after process::kPatienceMs.
inline std::optional<DWORD> WaitForEnd(Running& running, std::source_location where = std::source_location::current())
{
    return process::PollFor(
        [&]() -> std::optional<DWORD> {
            if (running.guard().Running()) {
                return std::nullopt;
            }
            DWORD code = 0;
            GetExitCodeProcess(running.guard().handle(), &code);
            return code;
        },
        "the tool " + running.name() + " did not end", where);
}

struct Result {
    DWORD exitCode = STILL_ACTIVE;
    std::string out;
    std::string error;
};

// Runs a tool to its end (at most process::kPatienceMs) and returns what it
// printed and its exit code.
inline Result Run(const std::wstring& fileName, const std::vector<std::wstring>& arguments,
                  std::source_location where = std::source_location::current())
{
    Running running(fileName, arguments, where);
    Result result;
    if (!running.guard()) {
        return result;
    }
    const std::optional<DWORD> exitCode = WaitForEnd(running, where);
    running.Stop();
    result.exitCode = exitCode.value_or(STILL_ACTIVE);
    result.out = running.Out();
    result.error = running.Error();
    return result;
}

inline Result Send(const std::vector<std::wstring>& arguments,
                   std::source_location where = std::source_location::current())
{
    return Run(kSendFileName, arguments, where);
}

inline Result Status(const std::vector<std::wstring>& arguments,
                     std::source_location where = std::source_location::current())
{
    return Run(kStatusFileName, arguments, where);
}

// UTF-8 bytes of a u8 literal, to compare with what the tools print.
inline std::string Utf8(std::u8string_view text)
{
    return std::string(text.begin(), text.end());
}

// UTF-8 of wide text, for failure messages.
inline std::string ToUtf8ForTest(const std::wstring& text)
{
    const int byteCount =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(byteCount > 0 ? byteCount : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), byteCount, nullptr,
                        nullptr);
    return bytes;
}

// The output with every time of the key's "updated" form replaced by
// "<time>", so that a fixed expectation can be compared with it; a time in
// any other form stays and fails the comparison.
inline std::string MaskTimes(const std::string& text)
{
    static const std::regex time(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
    return std::regex_replace(text, time, "<time>");
}

// The extras' fields of --json for a track that has none (a messenger
// sender's, TrackBeacon's own, or no track): a literal, to go on the end of
// the literals of the fields before them.
#define TOOL_NO_EXTRAS_JSON \
    ",\"app\":null,\"cover\":null,\"duration_ms\":null,\"position_ms\":null,\"position_at\":null,\"rate\":null"

// Counts the lines of a tool's output.
inline std::size_t LineCount(const std::string& text)
{
    std::size_t count = 0;
    for (const char byte : text) {
        count += byte == '\n' ? 1 : 0;
    }
    return count;
}

// Polls the running tool's output until it holds `count` lines.
inline std::string WaitForLines(Running& running, std::size_t count,
                                std::source_location where = std::source_location::current())
{
    const auto out = process::PollFor(
        [&]() -> std::optional<std::string> {
            std::string text = running.Out();
            if (LineCount(text) >= count) {
                return text;
            }
            return std::nullopt;
        },
        "the tool did not print " + std::to_string(count) + " lines", where);
    return out.value_or(running.Out());
}


}  // namespace tool
