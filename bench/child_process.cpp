/*
 * Starts processes, finds their windows by polling and ends them. StartChild resolves a name
 * beside the running executable and hands over to StartChildAt, which fills the ChildProcess with
 * the handles CreateProcessW returns. StopChild ends the process but leaves those handles open;
 * the ChildProcess destructor closes them, and ends a process that is still running.
 */
#include "child_process.h"

#include "path_parts.h"

#include <vector>

namespace {

constexpr DWORD kTerminatedExitCode = 1;
constexpr DWORD kReapTimeoutMs = 5000;
constexpr DWORD kPollIntervalMs = 1;

}  // namespace

ChildProcess::~ChildProcess()
{
    if (info.hProcess != nullptr) {
        // A wait of 0 ms only asks whether the process still runs, so one that StopChild has
        // already ended is not terminated again.
        if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info.hProcess, kTerminatedExitCode);
            WaitForSingleObject(info.hProcess, kReapTimeoutMs);
        }
        CloseHandle(info.hProcess);
    }
    if (info.hThread != nullptr) {
        CloseHandle(info.hThread);
    }
}

std::wstring SiblingPath(const wchar_t* fileName)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD unitCount = 0;
    // A result equal to the buffer's size means the path was cut short, so the buffer doubles
    // (260, 520, ...) until it fits.
    while ((unitCount = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()))) ==
           buffer.size()) {
        buffer.resize(buffer.size() * 2);
    }
    return FolderOf(std::wstring_view(buffer.data(), unitCount)) + L"\\" + fileName;
}

bool StartChild(ChildProcess& child, const wchar_t* imageName, const wchar_t* arguments)
{
    return StartChildAt(child, SiblingPath(imageName), arguments);
}

bool StartChildAt(ChildProcess& child, const std::wstring& path, const wchar_t* arguments)
{
    // The quotes keep a path with spaces as one argument. CreateProcessW may write into the
    // command line, hence a mutable string.
    std::wstring commandLine = L"\"" + path + L"\"";
    if (arguments != nullptr) {
        commandLine += L" ";
        commandLine += arguments;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    return CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &child.info) != 0;
}

HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (const HWND window = FindWindowW(className, nullptr)) {
            return window;
        }
        // Checked after the search, so even a timeout of 0 looks once.
        if (GetTickCount64() >= deadline) {
            return nullptr;
        }
        Sleep(kPollIntervalMs);
    }
}

HWND WaitForWindowOf(const wchar_t* className, DWORD processId, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        HWND window = nullptr;
        // Each search resumes behind the last window found; every poll starts again from the top.
        while ((window = FindWindowExW(nullptr, window, className, nullptr)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == processId) {
                return window;
            }
        }
        if (GetTickCount64() >= deadline) {
            return nullptr;
        }
        Sleep(kPollIntervalMs);
    }
}

void StopChild(ChildProcess& child, HWND window, DWORD timeoutMs)
{
    if (child.info.hProcess == nullptr) {
        return;
    }
    if (window != nullptr) {
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    // Without a window no close was posted, yet the full timeout is still waited before
    // terminating.
    if (WaitForSingleObject(child.info.hProcess, timeoutMs) == WAIT_TIMEOUT) {
        TerminateProcess(child.info.hProcess, kTerminatedExitCode);
        WaitForSingleObject(child.info.hProcess, kReapTimeoutMs);
    }
}

double SecondsBetween(LARGE_INTEGER start, LARGE_INTEGER end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    // At 10,000,000 ticks a second, 25,000 ticks give 0.0025.
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}
