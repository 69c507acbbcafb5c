// The ways trackbeacon-status shows a status report.
#pragma once

#include "status_report.h"

#include <string>
#include <string_view>

// A template with {title}, {artist}, {album}, {playing}, {running} and
// {updated}; {{ and }} stand for single braces.
struct LineTemplate {
    std::wstring text;
    bool namesPlaying = false;  // holds {playing}
};

// The placeholders a template may name, as a usage lists them:
// "{title} {artist} {album} {playing} {running} {updated}".
std::wstring KnownPlaceholders();

// Checks a template; the problem is empty when it is sound.
std::wstring TemplateProblem(std::wstring_view text);
LineTemplate MakeTemplate(std::wstring_view text);

// The line a reader gets when it names no template: --output's file, the
// server's status.txt.
inline constexpr wchar_t kDefaultFileTemplate[] = L"{artist} - {title}";

// Why a read shows no track, as a phrase without a newline: the key is
// missing, or which values are missing or of another type. Empty when the
// key is sound.
std::wstring ReadProblem(const StatusRead& read);

// A few readable lines, each ending with a newline: the track or "Stopped"
// (or the read's problem), then a line saying that TrackBeacon is not
// running, when it is not.
std::wstring ReadableLines(const StatusReport& report);

// The line the template gives, without a newline. When nothing plays, or
// TrackBeacon is not running, the line is what it is after a stop: empty,
// unless the template names {playing}; then it is filled in with {playing}
// false and empty texts, so that a script can tell a stop from a track.
// {updated} is empty when the key is missing.
std::wstring TemplateLine(const LineTemplate& lineTemplate, const StatusReport& report);

// One JSON object on one line, without a newline: playing, title, artist,
// album, running, updated, in this order; updated is null when the key is
// missing. The values are the stored ones, also while TrackBeacon is not
// running (running says so).
std::wstring JsonObject(const StatusReport& report);
