// The parameters of the tracklist's routes and of the overlay page's views,
// read from a request's query: a value, or the problem that is the 400's
// answer.
#pragma once

#include "track_line.h"

#include <cstddef>
#include <string>
#include <string_view>

// ?limit= of /history.json: 1 to kMaxHistoryLimit, kDefaultHistoryLimit
// when absent.
struct HistoryLimit {
    std::size_t limit = 0;
    std::string problem;
};
HistoryLimit HistoryLimitOfQuery(std::string_view query);

// ?since= of /tracklist.txt: an ISO 8601 time with its zone, or "start" (the
// default) for the server's start.
struct ChapterSince {
    UtcSeconds since{};
    bool serverStart = false;
    std::string problem;
};
ChapterSince ChapterSinceOfQuery(std::string_view query, UtcSeconds serverStart);

// ?view= and ?count= of the overlay page: "line" (the default), "card" or
// "recent", whose count is 1 to kMaxRecentCount; and ?cover=, ?progress= and
// ?marquee= of the line and card views, each 0 (left out) or 1.
struct PageView {
    std::string problem;
};
PageView PageViewOfQuery(std::string_view query);
