// A part of the screen saved as a PNG file, through GDI and the Windows
// Imaging Component: what the desktop shows there, menus included.
#pragma once

#include <windows.h>

#include <string>

// False when the screen cannot be read or the file cannot be written.
bool SaveScreenPart(const RECT& part, const std::wstring& pngPath);
