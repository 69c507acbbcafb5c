// The texts the status server sends for a status report, in UTF-8.
#pragma once

#include "status_format.h"
#include "track_line.h"

#include <string>
#include <string_view>
#include <vector>

// The template a request asks for with ?template=, or the default one
// ("{artist} - {title}", as for --output). problem: why the request's
// template cannot be used (a client error); empty when it can.
struct RequestedTemplate {
    LineTemplate lineTemplate;
    std::string problem;
};
RequestedTemplate TemplateOfQuery(std::string_view query);

// /status.json: the object of --json, its cover named by the server's route
// ("/cover?v=<hash>") rather than by the file's path.
std::string StatusJson(const StatusReport& report);
// /status.txt: the template line.
std::string StatusLine(const StatusReport& report, const LineTemplate& lineTemplate);
// The data of a status event: the object of --json with "line" appended.
std::string StatusEventData(const StatusReport& report, const LineTemplate& lineTemplate);

// The data of a history event, and one entry of /history.json: started,
// artist, title, album, and the line the template gives.
std::string TrackLineJson(const TrackLine& line, const LineTemplate& lineTemplate);
// /history.json: the lines (oldest first) as a JSON array, newest first.
std::string HistoryJson(const std::vector<TrackLine>& lines, const LineTemplate& lineTemplate);
// /tracklist.txt: the chapter form.
std::string ChapterBody(const std::vector<TrackLine>& lines, UtcSeconds since, bool carryOver,
                        const LineTemplate& lineTemplate);
