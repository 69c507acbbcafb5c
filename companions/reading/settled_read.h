// Guards against a torn read. TrackBeacon writes the four values one after
// another, with no lock: a read in the middle of an update may pair the new
// title with the old album. A read counts only when the read before it
// agrees with it and the key then stays quiet for a while: two reads alone
// can agree while the writer is between two of its values.
#pragma once

#include "track_status.h"

#include <windows.h>

#include <functional>
#include <optional>

// How long the key must stay unchanged after two agreeing reads. The
// program writes its values within one message, far faster than this.
inline constexpr DWORD kQuietMs = 100;

// Enough for any burst of updates that a player sends; a key that changes
// for longer than this is read again at its next change.
inline constexpr int kMaxSettleReads = 200;

// read: one pass over the values. changedWhileQuiet: waits up to kQuietMs and
// tells whether the key changed since the reads began or since its last
// call. The first read that equals the one before it and is followed by a
// quiet key is the answer; none when maxReads reads went by without one.
std::optional<StatusRead> ReadSettled(const std::function<StatusRead()>& read,
                                      const std::function<bool()>& changedWhileQuiet,
                                      int maxReads = kMaxSettleReads);
