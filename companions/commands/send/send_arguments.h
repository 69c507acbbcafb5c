// The command line of trackbeacon-send.
#pragma once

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

// --follow: keep telling TrackBeacon what players play.
struct FollowRequest {
    bool media = true;      // Windows' media session
    bool messenger = true;  // players announcing to a messenger-class window
    std::wstring app;       // --app: the media sessions whose app id holds this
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

// arguments: the command line without the program's own name.
SendArguments ParseSendArguments(const std::vector<std::wstring>& arguments);

extern const wchar_t kSendUsage[];
