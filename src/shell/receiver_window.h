// The hidden window that media players send their announcements to.
#pragma once

#include <windows.h>

// The class that players look for. String resource ID_CLASS_STRING, from which
// the class is registered, must hold the same text, or the window cannot be
// created.
inline constexpr wchar_t kReceiverClassName[] = L"MsnMsgrUIManager";

void RegisterReceiverClass(HINSTANCE instance);
HWND CreateReceiverWindow(HINSTANCE instance);
LRESULT CALLBACK ReceiverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
