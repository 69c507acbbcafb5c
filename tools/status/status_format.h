// The three ways trackbeacon-status shows the status.
#pragma once

#include "track_status.h"

#include <string>
#include <string_view>

// A template with {title}, {artist}, {album} and {playing}; {{ and }} stand
// for single braces.
struct LineTemplate {
    std::wstring text;
    bool namesPlaying = false;  // holds {playing}
};

// Checks a template; the problem is empty when it is sound.
std::wstring TemplateProblem(std::wstring_view text);
LineTemplate MakeTemplate(std::wstring_view text);

// A few readable lines, each ending with a newline.
std::wstring ReadableLines(const TrackStatus& status);

// The line the template gives, without a newline. When nothing plays it is
// empty, unless the template names {playing}: then it is filled in (with
// {playing} false), so that a script can tell a stop from a track.
std::wstring TemplateLine(const LineTemplate& lineTemplate, const TrackStatus& status);

// One JSON object on one line, without a newline: playing as a boolean, the
// three texts as strings.
std::wstring JsonObject(const TrackStatus& status);
