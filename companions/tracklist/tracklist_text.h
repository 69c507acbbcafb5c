// Tracklist lines as the surfaces show them: through the same templates as
// the status ({artist} - {title}), as JSON, and in the chapter form.
#pragma once

#include "status_format.h"
#include "track_line.h"

#include <string>
#include <vector>

// What a template gives for the line: {playing} and {running} are true,
// {updated} is when the track began.
std::wstring LineText(const LineTemplate& lineTemplate, const TrackLine& line);

// One JSON object without a newline: started, artist, title, album, and
// line (what the template gives).
std::wstring LineJson(const TrackLine& line, const LineTemplate& lineTemplate);

// ChapterLines with the template's text for each line.
std::wstring ChapterText(const std::vector<TrackLine>& lines, UtcSeconds since, bool carryOver,
                         const LineTemplate& lineTemplate);
