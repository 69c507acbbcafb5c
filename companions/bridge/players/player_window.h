// What can be learnt of another program's window without sending it a
// message: its class, its title, and the program that made it.
#pragma once

#include <windows.h>

#include <string>

// The class name, exactly; empty for a window that has gone.
std::wstring ClassOf(HWND window);

// The title, up to kMaxTitleUnits units. Read from what the system keeps
// for another process's window: no message reaches the window.
std::wstring TitleOf(HWND window);

// A window of the desktop's own, not a child or a message-only window.
bool IsTopLevel(HWND window);

// The executable's file name (not its folder) of the process; empty where it
// cannot be had.
std::wstring ImageNameOf(DWORD processId);

// The two file names are one, letter case ignored as the file system
// ignores it.
bool SameFileName(const std::wstring& one, const wchar_t* other);
