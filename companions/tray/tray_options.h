// The tray program's command line: its words and exit codes, each one
// table, and the parser and usage made of them. --port and --listen mean
// what they mean for trackbeacon-status --serve, --discord-app and
// --discord-shows what they mean for its --discord; --no-media,
// --no-relay and --no-players turn off one source of the bridge, --skip-app
// sets media sessions aside, --no-server turns off the status server.
#pragma once

#include "command_table.h"
#include "discord_options.h"
#include "serve_options.h"

#include <string>
#include <vector>

struct TrayOptions {
    bool valid = false;
    bool helpAsked = false;
    std::wstring problem;  // what is wrong with the command line, when not valid
    ServeOptions serve;
    bool server = true;   // false: --no-server
    bool media = true;    // false: --no-media; the menu's choice is then set aside
    bool relay = true;    // false: --no-relay; likewise
    bool players = true;  // false: --no-players; likewise
    // --skip-app, each time given: the media sessions never followed, beside
    // the browsers of the menu's Skip browsers.
    std::vector<std::wstring> skippedApps;
    // Given for Show in Discord; the tray keeps them in its settings.
    DiscordOptions discord;
    // The arguments as given, so that Start with Windows starts the tray
    // with the same ones.
    std::vector<std::wstring> arguments;
};

enum class TrayWord { Port, Listen, NoServer, NoMedia, NoRelay, NoPlayers, SkipApp, DiscordApp, DiscordShows };

namespace tray_exit {
inline constexpr int kDone = 0;  // also when the tray already ran and was shown
inline constexpr int kFailure = 1;
inline constexpr int kUsage = 2;
}  // namespace tray_exit

// Every word trackbeacon-tray takes and every exit code it gives.
const CommandTable<TrayWord>& TrayTable();

// arguments: the command line without the program's own name.
TrayOptions ParseTrayOptions(const std::vector<std::wstring>& arguments);

std::wstring TrayUsage();
