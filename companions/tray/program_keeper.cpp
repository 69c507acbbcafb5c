/*
 * Starts the program when no copy runs, and watches the started process through its handle. Keep
 * makes one attempt and reports when to call again; a wait registered on the handle calls ended_
 * when that process exits. EndStarted and the destructor both finish in Release, which drops the
 * wait before the handle, but only EndStarted closes the process.
 */
#include "program_keeper.h"

#include "path_parts.h"
#include "program_contract.h"
#include "program_process.h"

#include <vector>

namespace {

void CALLBACK OnStartedEnded(void* context, BOOLEAN /*timedOut*/)
{
    (*static_cast<std::function<void()>*>(context))();
}

// Carries the process id into the window enumeration and the matching windows out of it.
struct WindowSearch {
    DWORD processId;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectReceiverWindow(HWND window, LPARAM context)
{
    auto& search = *reinterpret_cast<WindowSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[std::size(kReceiverClassName) + 1] = {};
    if (owner == search.processId && GetClassNameW(window, className, static_cast<int>(std::size(className))) != 0 &&
        std::wstring_view(className) == kReceiverClassName) {
        search.windows.push_back(window);
    }
    return TRUE;
}

}  // namespace

ProgramKeeper::ProgramKeeper(std::wstring programPath, std::function<void()> ended)
    : programPath_(std::move(programPath)), ended_(std::move(ended))
{
}

ProgramKeeper::~ProgramKeeper() { Release(); }

void ProgramKeeper::Release()
{
    // A callback that is already running is waited for, so that ended_ is
    // never called after this.
    endWait_.Reset();
    started_.Reset();
    startedId_ = 0;
}

DWORD ProgramKeeper::StartedId() const
{
    // A wait of zero only polls: a timeout means the process still runs. While the handle is open,
    // Windows can't give the id to another process.
    return started_ && WaitForSingleObject(started_.get(), 0) == WAIT_TIMEOUT ? startedId_ : 0;
}

KeepOutcome ProgramKeeper::Keep()
{
    if (StartedId() != 0 || IsProgramRunning()) {
        return {KeepState::Running};
    }
    if (GetFileAttributesW(programPath_.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return {KeepState::Missing, kRestartIntervalMs};
    }
    const ULONGLONG now = GetTickCount64();
    if (everStarted_ && now - lastStartTick_ < kRestartIntervalMs) {
        // With the last start at tick 10000 and now at 12000, 3000 ms are left to wait.
        return {KeepState::Waiting, static_cast<DWORD>(kRestartIntervalMs - (now - lastStartTick_))};
    }
    Release();
    // Noted before the attempt, so a start that fails counts towards the interval too.
    lastStartTick_ = now;
    everStarted_ = true;
    // From its own folder, as if started there; it inherits nothing.
    const std::wstring folder = FolderOf(programPath_);
    // Quoted because the path may hold spaces, and not const because CreateProcessW may write to
    // this buffer.
    std::wstring commandLine = L"\"" + programPath_ + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(programPath_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info)) {
        return {KeepState::StartFailed, kRestartIntervalMs, GetLastError()};
    }
    const UniqueHandle thread(info.hThread);
    started_.Reset(info.hProcess);
    startedId_ = info.dwProcessId;
    if (ended_) {
        // The callback gets the address of ended_, so this object must stay in place while the
        // wait is registered. It runs on the wait thread itself, so ended_ should return quickly.
        RegisterWaitForSingleObject(endWait_.Receive(), started_.get(), OnStartedEnded, &ended_, INFINITE,
                                    WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD);
    }
    return {KeepState::Started};
}

void ProgramKeeper::EndStarted()
{
    // Dropped first, so that an end asked for here isn't reported through ended_ and taken as a
    // reason to start again.
    endWait_.Reset();
    if (StartedId() != 0) {
        WindowSearch search{startedId_, {}};
        EnumWindows(CollectReceiverWindow, reinterpret_cast<LPARAM>(&search));
        for (const HWND window : search.windows) {
            // Posted, not sent: a hung window can't block this thread.
            PostMessageW(window, WM_CLOSE, 0, 0);
        }
        if (WaitForSingleObject(started_.get(), kProgramCloseWaitMs) != WAIT_OBJECT_0) {
            TerminateProcess(started_.get(), 0);
            // TerminateProcess returns before the process is gone, hence the second wait. The
            // caller can be held for both waits, 10 seconds in all.
            WaitForSingleObject(started_.get(), kProgramCloseWaitMs);
        }
    }
    Release();
}
