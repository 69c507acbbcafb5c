// Reads the extras key as any reader of the user would (it only opens the
// key for reading): one pass over every value, and the settled read that
// the readers join TrackBeacon's status with.
#pragma once

#include "extras_contract.h"
#include "owned.h"

#include <windows.h>

#include <optional>
#include <string>

// How long the key must stay unchanged after two agreeing reads: the same
// quiet time as for TrackBeacon's own key. The bridge writes a change
// within one call, far faster than this.
inline constexpr DWORD kExtrasQuietMs = 100;
inline constexpr int kMaxExtrasSettleReads = 200;

// One read of the key. A value that is missing, of another type or out of
// bounds is unknown; so is a timeline that lacks one of its four values and
// a cover whose path is not the cover file's or whose hash is malformed.
// The track is there only while Title, Artist and Album all are.
struct ExtrasRead {
    std::optional<ExtrasTrack> track;
    std::wstring app;  // empty: unknown
    std::optional<ExtrasTimeline> timeline;
    std::optional<ExtrasCover> cover;
    bool operator==(const ExtrasRead&) const = default;
};

// Opens HKCU\SOFTWARE\TrackBeacon Bridge with the given access; none when
// missing.
RegistryKey OpenExtrasKey(REGSAM access);

// One pass over the values of an open key.
ExtrasRead ReadExtrasValues(HKEY key);

// Asks for the next change of the key's values to set event.
bool ArmExtrasKey(HKEY key, HANDLE event);

// The settled read of a key armed with event (KEY_QUERY_VALUE and
// KEY_NOTIFY): a read that equals the one before it, after which the key
// stayed quiet for kExtrasQuietMs; event is armed again as it goes. A
// signalled stopEvent counts as quiet, so that the reads end at once. None
// when no read settled within kMaxExtrasSettleReads.
std::optional<ExtrasRead> ReadArmedExtras(HKEY key, HANDLE event, HANDLE stopEvent = nullptr);

// Opens the key and reads it settled; an empty read when the key is
// missing, none when it did not settle.
std::optional<ExtrasRead> ReadExtras();
