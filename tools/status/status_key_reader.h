// Reads the values that TrackBeacon writes, the way any reader of the user
// would: it only opens the key for reading.
#pragma once

#include "track_status.h"

#include <windows.h>

// Opens HKCU\SOFTWARE\TrackBeacon with the given access; null when missing.
HKEY OpenStatusKey(REGSAM access);

// One pass over the four values of an open key. A missing "Playing" value,
// or one that is not a 4-byte REG_DWORD, reads as no status; a missing or
// non-string text value reads as empty.
StatusRead ReadStatusValues(HKEY key);
