#include "support/in_process_receiver.h"

#include "receiver_window.h"
#include "shell_state.h"

#include <cwchar>

// The program-wide state that the program's main function owns; a test
// program that makes a receiver of its own owns it instead.
HINSTANCE g_instance = nullptr;
wchar_t g_className[kMaxLoadString] = {};

InProcessReceiver::InProcessReceiver(HINSTANCE instance) : instance_(instance)
{
    wcscpy_s(g_className, kMaxLoadString, kReceiverClassName);
    RegisterReceiverClass(instance_);
    g_instance = instance_;
    window_ = CreateReceiverWindow(instance_);
}

InProcessReceiver::~InProcessReceiver()
{
    if (window_ != nullptr && IsWindow(window_)) {
        DestroyWindow(window_);
    }
    UnregisterClassW(kReceiverClassName, instance_);
}
