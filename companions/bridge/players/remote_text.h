// Text that a player keeps in its own memory and hands out as a pointer
// (Winamp's playlist titles), read from outside with a bound.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The NUL-terminated UTF-16 text at `address` in the process, up to
// maxUnits units (a longer one is cut there) or up to the first unit that
// cannot be read. None when not even its first unit can be.
std::optional<std::wstring> ReadRemoteText(HANDLE process, std::uintptr_t address, std::size_t maxUnits);
