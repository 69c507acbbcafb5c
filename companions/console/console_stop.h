// How a console command learns that it is to end: Ctrl+C, Ctrl+Break, or its
// console closing, the user logging off or the system shutting down.
#pragma once

#include <windows.h>

#include <functional>

// Windows ends the process as soon as the handler of a close, logoff or
// shutdown returns; the handler waits for the command to wind down first,
// but not for longer than this.
inline constexpr DWORD kCloseGraceMs = 3000;

// While one exists, each of those events calls onStop (on a thread Windows
// makes for the handler). One per process at a time.
class ConsoleStop {
public:
    explicit ConsoleStop(std::function<void()> onStop);
    ~ConsoleStop();
    ConsoleStop(const ConsoleStop&) = delete;
    ConsoleStop& operator=(const ConsoleStop&) = delete;

    // The command has wound down: a handler that waits may return now.
    void Finished();

private:
    static BOOL WINAPI OnConsoleControl(DWORD event);
};
