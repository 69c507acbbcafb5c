// Widening of 8-bit text through the active ANSI code page.
#pragma once

#include <cstddef>
#include <string>

// Maps byteCount bytes to UTF-16 the way MultiByteToWideChar(CP_ACP, 0, ...)
// does. The bytes are taken as they are; a NUL among them is widened too, so
// callers cut their text first. Never fails; may throw std::bad_alloc.
std::wstring WidenAnsi(const char* bytes, std::size_t byteCount);
