// The command line of trackbeacon-status.
#pragma once

#include "server_address.h"
#include "status_format.h"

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
    // --serve: the status server, on listenAddress and port (0: any free one).
    bool serve = false;
    unsigned short port = 0;
    std::wstring listenAddress;
};

// arguments: the command line without the program's own name.
StatusArguments ParseStatusArguments(const std::vector<std::wstring>& arguments);

extern const wchar_t kStatusUsage[];
