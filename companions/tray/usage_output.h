// The tray has no console of its own: its usage and a command line's problem
// go to the standard stream it was given (a pipe or a file), or else to the
// console of the program that started it, if that has one.
#pragma once

#include <windows.h>

#include <string_view>

void WriteUsageText(DWORD standardStream, std::wstring_view text);
