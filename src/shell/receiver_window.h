// The hidden window that media players send their announcements to.
#pragma once

#include "program_contract.h"

#include <windows.h>

// The class is registered under the text of string ID_CLASS_STRING (loaded
// into g_className) and the window created with kReceiverClassName; both
// are TB_RECEIVER_CLASS_NAME of program_contract.h.

void RegisterReceiverClass(HINSTANCE instance);
HWND CreateReceiverWindow(HINSTANCE instance);
LRESULT CALLBACK ReceiverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
