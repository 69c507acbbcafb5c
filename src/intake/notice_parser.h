// Reads one announcement: the data block of a WM_COPYDATA message, sent by a
// media player as UTF-16LE or 8-bit text, e.g.
//     ZUNE\0<x>\0<x>\0<x>\0<title>\0<artist>\0<album>\0...
// where "\0" is the two characters backslash and digit zero.
#pragma once

#include "playback_notice.h"
#include "program_contract.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A text with exactly this many backslashes, wherever they stand, is a stop.
inline constexpr std::uint32_t kStopBackslashCount = 4;

// The payload reduced to one byte per character.
struct NarrowedText {
    std::string text;                  // may hold NUL bytes, a trailing one too
    std::uint32_t backslashCount = 0;  // bytes equal to 0x5C in text
};

// Keeps every byte of an 8-bit payload, or the low byte of every UTF-16LE code
// unit. The payload counts as UTF-16 when its second byte is 0 and it is longer
// than two bytes; nothing else is looked at.
NarrowedText NarrowPayload(const void* data, std::uint32_t byteCount);

// The notice an announcement carries, or none when the block is not an
// announcement (no "ZUNE" tag) or its memory cannot be had. Never fails
// otherwise and never reads outside the block.
std::optional<PlaybackNotice> ParseNotice(const void* data, std::uint32_t byteCount);
