// Reads the values that TrackBeacon writes, the way any reader of the user
// would: it only opens the key for reading.
#pragma once

#include "owned.h"
#include "track_status.h"

#include <windows.h>

#include <optional>
#include <string>

// Opens HKCU\SOFTWARE\TrackBeacon with the given access; none when missing.
RegistryKey OpenStatusKey(REGSAM access);

// One pass over the four values of an open key. "Playing" must be a 4-byte
// REG_DWORD and the three texts strings; a value that is missing or of
// another type makes the read Faulty, with each such value named.
StatusRead ReadStatusValues(HKEY key);

// The key's last write time as ISO 8601 UTC with a Z; none when it cannot
// be read.
std::optional<std::wstring> KeyWriteTime(HKEY key);
