// Stores the current notice under HKEY_CURRENT_USER\SOFTWARE\TrackBeacon,
// where overlays, widgets and scripts of the same user read it.
#pragma once

#include "playback_notice.h"
#include "program_contract.h"

// Creates or opens the key, writes the notice, flushes and closes the key.
// When the key cannot be opened the notice is dropped and the values keep
// what they held; a value that cannot be written does not stop the others.
void WriteStatus(const PlaybackNotice& notice);
