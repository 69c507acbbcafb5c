// The cover file beside the tracklist: always a PNG, replaced in one step,
// so that an overlay or an OBS image source pointed at it shows a whole
// picture, and named by a hash of its bytes for caches.
#pragma once

#include "extras_contract.h"

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// "%LOCALAPPDATA%\TrackBeacon\cover.png"; empty when the session has no
// LOCALAPPDATA.
std::wstring CoverFilePath();

// True when path names the cover file (letter case ignored): a reader takes
// no other file for the cover, whatever the key says, for anyone of the
// user's may write there.
bool IsCoverFilePath(std::wstring_view path);

// kCoverHashDigitCount lower-case hex digits naming the bytes; empty when
// the system cannot hash.
std::wstring CoverHashOf(std::span<const std::uint8_t> png);

// The shape of a hash CoverHashOf gives.
bool IsCoverHash(std::wstring_view hash);

// The cover made of the PNG's bytes, with their hash.
CoverPicture MakeCoverPicture(std::vector<std::uint8_t> png);

// Writes the bytes beside the file and moves them over it, the folder made
// where it is missing. ERROR_SUCCESS, or the error of the step that failed
// with the file as it was.
DWORD ReplaceCoverFile(const std::wstring& path, std::span<const std::uint8_t> png);
