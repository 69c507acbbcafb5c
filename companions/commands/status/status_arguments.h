// The command line of trackbeacon-status.
#pragma once

#include "serve_options.h"
#include "status_format.h"
#include "track_line.h"

#include <optional>
#include <string>
#include <vector>

enum class StatusStyle {
    Lines,     // a few readable lines (the default on the console)
    Json,      // one JSON object
    Template,  // one line from a template
};

struct StatusArguments {
    bool valid = false;
    bool helpAsked = false;
    std::wstring problem;  // what is wrong with the command line, when not valid
    StatusStyle style = StatusStyle::Lines;
    LineTemplate lineTemplate;
    bool watch = false;
    std::wstring outputPath;  // empty: the standard output
    // --serve: the status server, where --port and --listen say.
    bool serve = false;
    ServeOptions serveOptions;
    // --history FILE: the tracklist that --watch or --serve keeps, or that
    // --tracklist prints; empty: none kept, or for --tracklist the tray's.
    std::wstring historyPath;
    // --tracklist: the tracklist in the chapter form, from since on (from its
    // first line when none).
    bool tracklist = false;
    std::optional<UtcSeconds> since;
};

// arguments: the command line without the program's own name.
StatusArguments ParseStatusArguments(const std::vector<std::wstring>& arguments);

extern const wchar_t kStatusUsage[];
