// The ways trackbeacon-status shows a status report.
#pragma once

#include "status_report.h"

#include <cstdint>
#include <string>
#include <string_view>

// A template with {title}, {artist}, {album}, {playing}, {running},
// {updated}, and the extras' {app}, {position}, {duration} (m:ss) and
// {cover} (the cover file's path), each empty while unknown; {{ and }}
// stand for single braces.
struct LineTemplate {
    std::wstring text;
    bool namesPlaying = false;  // holds {playing}
};

// The placeholders a template may name, as a usage lists them:
// "{title} {artist} {album} {playing} {running} {updated} {app} ...".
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

// A few readable lines, each ending with a newline: the track (with its app
// and where it stands now, where known) or "Stopped" (or the read's
// problem), then a line saying that TrackBeacon is not running, when it is
// not.
std::wstring ReadableLines(const StatusReport& report);

// The line the template gives, without a newline. When nothing plays, or
// TrackBeacon is not running, the line is what it is after a stop: empty,
// unless the template names {playing}; then it is filled in with {playing}
// false and empty texts, so that a script can tell a stop from a track.
// {updated} is empty when the key is missing. {position} is where the track
// stands at nowUnixMs (the line's own making, by default).
std::wstring TemplateLine(const LineTemplate& lineTemplate, const StatusReport& report);
std::wstring TemplateLine(const LineTemplate& lineTemplate, const StatusReport& report, std::uint64_t nowUnixMs);

// What follows a cover route in the JSON's cover: the cover's hash names the
// picture, so that a cache keeps one picture per address.
inline constexpr wchar_t kCoverVersionQuery[] = L"?v=";

// One JSON object on one line, without a newline: playing, title, artist,
// album, running, updated, then the extras' app, cover, duration_ms,
// position_ms, position_at (ISO 8601 UTC with milliseconds: when the
// position held) and rate (1.0 at normal speed), in this order; updated is
// null when the key is missing, and each of the extras null where unknown.
// cover is the file's path, or with coverRoute (a server's, which a page
// reaches where it reaches no path) coverRoute?v=<hash>. The values are the
// stored ones, also while TrackBeacon is not running (running says so).
std::wstring JsonObject(const StatusReport& report, std::wstring_view coverRoute = {});
