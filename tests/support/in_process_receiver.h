// A receiver window of the program's own class and window procedure inside
// the test's process, set up the way the program's start sets up its own:
// the program-wide state first, then the class, then the window. For what a
// test cannot do to the program from another process (blocks Wine will not
// send across, fields of the class Wine does not show across).
#pragma once

#include <windows.h>

class InProcessReceiver {
public:
    // `instance` stands for the program's module: the class is registered
    // for it and its icons and menu come from it.
    explicit InProcessReceiver(HINSTANCE instance = GetModuleHandleW(nullptr));
    InProcessReceiver(const InProcessReceiver&) = delete;
    InProcessReceiver& operator=(const InProcessReceiver&) = delete;
    // The window destroyed and the class unregistered again.
    ~InProcessReceiver();

    HWND window() const { return window_; }

private:
    HINSTANCE instance_;
    HWND window_ = nullptr;
};
