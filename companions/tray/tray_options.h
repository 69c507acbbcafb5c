// The tray program's command line. --port and --listen mean what they mean
// for trackbeacon-status --serve; --no-media and --no-relay turn off one
// source of the bridge, --no-server the status server.
#pragma once

#include "serve_options.h"

#include <string>
#include <vector>

struct TrayOptions {
    bool valid = false;
    bool helpAsked = false;
    std::wstring problem;  // what is wrong with the command line, when not valid
    ServeOptions serve;
    bool server = true;  // false: --no-server
    bool media = true;   // false: --no-media; the menu's choice is then set aside
    bool relay = true;   // false: --no-relay; likewise
    // The arguments as given, so that Start with Windows starts the tray
    // with the same ones.
    std::vector<std::wstring> arguments;
};

// arguments: the command line without the program's own name.
TrayOptions ParseTrayOptions(const std::vector<std::wstring>& arguments);

extern const wchar_t kTrayUsage[];
