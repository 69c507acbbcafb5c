// The part both floor receivers share: a hidden, disabled window of their own
// class and a plain message loop, as TrackBeacon has.
#pragma once

#include <windows.h>

// Registers the class, creates the window and runs the loop until the window
// is destroyed (WM_CLOSE). Returns the exit code.
int RunFloorReceiver(HINSTANCE instance, const wchar_t* className, WNDPROC procedure);
