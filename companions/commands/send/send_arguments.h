// The command line of trackbeacon-send: its words and exit codes, each one
// table, and the parser and usage made of them.
#pragma once

#include "command_table.h"

#include <string>
#include <vector>

// How the text goes over the wire.
enum class PayloadForm {
    Utf16,     // UTF-16LE with its terminating NUL, as players send it
    EightBit,  // the ANSI code page's bytes with a terminating NUL
};

struct SendRequest {
    PayloadForm form = PayloadForm::Utf16;
    std::wstring text;  // the announcement, separators included
};

// --follow: keep telling TrackBeacon what players play. --from names the
// sources it follows; without it, all three.
struct FollowRequest {
    bool media = true;      // Windows' media session
    bool messenger = true;  // players announcing to a messenger-class window
    bool players = true;    // VLC, Winamp, AIMP, Kodi, Audacious, read from their windows and Kodi's JSON-RPC
    std::wstring app;       // --app: the media sessions whose app id holds this
    // --skip-app, each time given: never the media sessions whose app id
    // holds one of these.
    std::vector<std::wstring> skippedApps;
    bool quiet = false;     // no line per announcement
};

struct SendArguments {
    bool valid = false;
    bool helpAsked = false;
    std::wstring problem;  // what is wrong with the command line, when not valid
    bool follow = false;   // follow is set, else request
    SendRequest request;
    FollowRequest followRequest;
};

enum class SendWord { Play, Stop, Raw, EightBit, Follow, From, App, SkipApp, Quiet };

namespace send_exit {
inline constexpr int kSent = 0;  // also --follow ended by Ctrl+C
inline constexpr int kNotRunning = 1;
inline constexpr int kCannotFollow = kNotRunning;
inline constexpr int kUsage = 2;
inline constexpr int kNoAnswer = 3;
}  // namespace send_exit

// Every word trackbeacon-send takes and every exit code it gives.
const CommandTable<SendWord>& SendTable();

// arguments: the command line without the program's own name.
SendArguments ParseSendArguments(const std::vector<std::wstring>& arguments);

std::wstring SendUsage();
