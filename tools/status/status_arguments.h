// The command line of trackbeacon-status.
#pragma once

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

// The status server's port unless --port says otherwise. No common streaming
// or developer tool uses it (OBS's WebSocket 4455, Streamlabs, StreamElements,
// Twitch tools, Spotify's 4370-4380 and 57621, dev servers' 3000-9000 ranges),
// and it lies below Windows' range of ephemeral ports (49152 and up), so an
// outgoing connection never holds it.
inline constexpr unsigned short kDefaultServePort = 41875;
inline constexpr wchar_t kDefaultListenAddress[] = L"127.0.0.1";

// What --output writes when no --format or --json is given.
inline constexpr wchar_t kDefaultFileTemplate[] = L"{artist} - {title}";

// arguments: the command line without the program's own name.
StatusArguments ParseStatusArguments(const std::vector<std::wstring>& arguments);

extern const wchar_t kStatusUsage[];
