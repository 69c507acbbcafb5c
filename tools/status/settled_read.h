// Guards against a torn read. TrackBeacon writes the four values one after
// another, with no lock: a read in the middle of an update may pair the new
// title with the old album. Reads are repeated until two in a row agree.
#pragma once

#include "track_status.h"

#include <functional>
#include <optional>

// Enough for any burst of updates that a player sends; a key that changes
// for longer than this is read again at its next change.
inline constexpr int kMaxSettleReads = 200;

// The first read that equals the one before it, or none when maxReads reads
// went by without two in a row agreeing.
std::optional<StatusRead> ReadSettled(const std::function<StatusRead()>& read, int maxReads = kMaxSettleReads);
