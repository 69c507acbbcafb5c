// Replaces a file's contents so that a reader of the file (an overlay that
// polls it) sees either the old text or the new one, never a part.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

// Writes the bytes to a new file beside the target, flushes it and moves it
// over the target in one step. ERROR_SUCCESS, or the error of the step that
// failed, with the target untouched and no file left beside it. A reader
// that holds the target open is waited for up to a second.
DWORD ReplaceFileContents(const std::wstring& path, std::string_view bytes);
