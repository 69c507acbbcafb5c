// Times of the tracklist: stored as UTC in ISO 8601 with seconds and a Z
// ("2026-12-18T16:30:05Z"), asked for in any ISO 8601 form with a zone.
#pragma once

#include "track_line.h"

#include <optional>
#include <string>
#include <string_view>

// Every stored time has exactly this many characters.
inline constexpr std::size_t kStoredTimeLength = 20;

std::string StoredTime(UtcSeconds time);

// A time as the file holds it: exactly the form StoredTime gives, a real
// date and time. None for anything else.
std::optional<UtcSeconds> ParseStoredTime(std::string_view text);

// A time that a person or a client gives: YYYY-MM-DD, then T (or a space),
// hh:mm with optional :ss and a fraction (cut to the second), then Z or an
// offset (+hh:mm, +hhmm, +hh). problem: why it is not one, for the answer;
// empty when it is.
struct GivenTime {
    std::optional<UtcSeconds> time;
    std::wstring problem;
};
GivenTime ParseGivenTime(std::wstring_view text);
