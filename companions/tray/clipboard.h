// Text onto the clipboard, as Ctrl+C in any program puts it there.
#pragma once

#include <windows.h>

#include <string>

// False when the clipboard is held by another program or memory is short.
bool CopyToClipboard(HWND owner, const std::wstring& text);
