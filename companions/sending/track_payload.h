// The data blocks that tell TrackBeacon what plays on someone else's behalf
// (the bridge's), built so that what TrackBeacon stores is as close to the
// player's own words as TrackBeacon can store them.
#pragma once

#include <string>
#include <string_view>

// A play of the three fields. 8-bit text in the ANSI code page when
// TrackBeacon, reading it back, gets every character of every field whole
// (Cyrillic on a Cyrillic system); else UTF-16, of which TrackBeacon keeps
// each unit's low byte. Either way the fields lose what TrackBeacon would
// read as a separator or a NUL, so that no field shifts or ends early, and
// the text holds seven separators: never the four of a stop.
std::string TrackPlayPayload(std::wstring_view title, std::wstring_view artist, std::wstring_view album);

// A stop, as UTF-16.
std::string TrackStopPayload();
