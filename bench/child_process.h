// Receivers started by a benchmark: TrackBeacon.exe and the floor receivers,
// all from the folder of the running benchmark.
#pragma once

#include <windows.h>

#include <string>

// A started receiver. Whatever ends the benchmark, the destructor ends the
// process and closes its handles.
struct ChildProcess {
    PROCESS_INFORMATION info{};
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();
};

// The full path of a file beside the running executable.
std::wstring SiblingPath(const wchar_t* fileName);

// Starts imageName from beside this executable, with the arguments after its
// quoted path. False when it cannot start.
bool StartChild(ChildProcess& child, const wchar_t* imageName, const wchar_t* arguments = nullptr);
// The same for an executable at a path of its own.
bool StartChildAt(ChildProcess& child, const std::wstring& path, const wchar_t* arguments = nullptr);

// Polls for a top-level window of the class until timeoutMs pass; NULL then.
HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs);
// The same for the first such window that belongs to the process.
HWND WaitForWindowOf(const wchar_t* className, DWORD processId, DWORD timeoutMs);

// Asks the receiver to close (WM_CLOSE to its window) and waits for its end;
// terminates it when it does not end within timeoutMs.
void StopChild(ChildProcess& child, HWND window, DWORD timeoutMs);

// Seconds on the performance counter between two readings.
double SecondsBetween(LARGE_INTEGER start, LARGE_INTEGER end);
