// Times as the extras carry them: Unix time in milliseconds, UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Now, from the system's clock.
std::uint64_t UnixNowMs();

// ISO 8601 UTC with milliseconds and a Z ("2026-12-19T12:55:52.123Z"); none
// for a time the system cannot show as a date.
std::optional<std::wstring> IsoTimeOfUnixMs(std::uint64_t unixMs);

// A length or a position as minutes and seconds ("4:05", "75:00"): the
// minutes are not carried into hours, as players show a long track.
std::wstring MinutesAndSeconds(std::uint64_t ms);
