// Text output of the console tools. Any Unicode text comes out right: as
// UTF-16 to a console window, as UTF-8 to a pipe or a file.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The text as UTF-8. A lone surrogate, which a registry string may hold,
// becomes U+FFFD.
std::string ToUtf8(std::wstring_view text);

// UTF-8 back as UTF-16; none when the bytes are not UTF-8.
std::optional<std::wstring> FromUtf8(std::string_view bytes);

// Writes the text to the standard output or error stream, whole. False when
// the stream is gone (a closed pipe), so that a watcher can end.
bool WriteText(DWORD standardStream, std::wstring_view text);

inline bool WriteOut(std::wstring_view text) { return WriteText(STD_OUTPUT_HANDLE, text); }
inline bool WriteError(std::wstring_view text) { return WriteText(STD_ERROR_HANDLE, text); }
