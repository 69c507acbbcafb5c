// The command line of trackbeacon-status: its words and exit codes, each one
// table, and the parser and usage made of them.
#pragma once

#include "command_table.h"
#include "discord_options.h"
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
    // --discord: the Discord desktop client's activity kept in step with the
    // status, with the application id chosen from --discord-app and the
    // build's (never empty once valid) and what the member list reads.
    bool discord = false;
    std::wstring discordApplicationId;
    StatusDisplay discordDisplay = StatusDisplay::Artist;
};

enum class StatusWord {
    Json,
    Format,
    Watch,
    Output,
    Serve,
    Port,
    Listen,
    History,
    Tracklist,
    Since,
    Discord,
    DiscordApp,
    DiscordShows,
};

namespace status_exit {
inline constexpr int kDone = 0;  // also --watch and --serve ended by Ctrl+C
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;
inline constexpr int kNoStatus = 3;
inline constexpr int kNoTracklist = kNoStatus;
inline constexpr int kCannotListen = 4;
}  // namespace status_exit

// Every word trackbeacon-status takes and every exit code it gives.
const CommandTable<StatusWord>& StatusTable();

// arguments: the command line without the program's own name.
StatusArguments ParseStatusArguments(const std::vector<std::wstring>& arguments);

std::wstring StatusUsage();
