// The program's only state that outlives one message.
#pragma once

#include <windows.h>

// Room for the class name loaded from the string table, NUL included.
inline constexpr int kMaxLoadString = 100;

extern HINSTANCE g_instance;                  // read when the About box opens
extern wchar_t g_className[kMaxLoadString];   // the registered class's name
