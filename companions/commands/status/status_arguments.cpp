#include "status_arguments.h"

#include "utc_time.h"

const wchar_t kStatusUsage[] =
    L"usage: trackbeacon-status [--json | --format TEMPLATE] [--watch [--history FILE]] [--output FILE]\n"
    L"       trackbeacon-status --serve [--port PORT] [--listen ADDRESS] [--history FILE]\n"
    L"       trackbeacon-status --tracklist [--since TIME] [--format TEMPLATE] [--history FILE]\n"
    L"\n"
    L"Prints what TrackBeacon last stored under HKCU\\SOFTWARE\\TrackBeacon, whether\n"
    L"TrackBeacon runs, and when the key last changed.\n"
    L"  (none)             a few readable lines; one more says when TrackBeacon is not running\n"
    L"  --json             one JSON object: {\"playing\":true,\"title\":...,\"artist\":...,\"album\":...,\n"
    L"                     \"running\":true,\"updated\":\"2026-12-18T16:30:05Z\"} (updated: UTC, or null)\n"
    L"  --format TEMPLATE  one line; {title} {artist} {album} {playing} {running} {updated}\n"
    L"                     are filled in, {{ and }} are braces. The line is empty when\n"
    L"                     nothing plays or TrackBeacon is not running, unless the template\n"
    L"                     names {playing} (then true or false).\n"
    L"  --watch            keep running and print again at each change, also when\n"
    L"                     TrackBeacon ends (at once) or starts (within 2 s); Ctrl+C ends it\n"
    L"  --output FILE      write the line (default template \"{artist} - {title}\")\n"
    L"                     to FILE in UTF-8 instead, replacing the file in one step;\n"
    L"                     with --watch, a file that cannot be written is tried again\n"
    L"                     every second and at each change, and the watcher keeps running\n"
    L"  --serve            serve the status over HTTP to this machine's browsers and bots:\n"
    L"                     / (the overlay page), /status.json, /status.txt?template=...,\n"
    L"                     /events (Server-Sent Events); runs until Ctrl+C\n"
    L"  --port PORT        the server's port (default 41875; 0: any free port)\n"
    L"  --listen ADDRESS   listen on ADDRESS instead of 127.0.0.1 (the status is then\n"
    L"                     visible to the network)\n"
    L"  --history FILE     with --watch or --serve: keep the tracklist in FILE, one CSV line\n"
    L"                     (started,artist,title,album; started in UTC) for each track that\n"
    L"                     starts; the server then serves /history.json?limit=N,\n"
    L"                     /tracklist.txt?since=TIME and history events too. With\n"
    L"                     --tracklist: the file to print (default: the tray program's,\n"
    L"                     %LOCALAPPDATA%\\TrackBeacon\\tracklist.csv)\n"
    L"  --tracklist        print the tracklist as chapters for a video: H:MM:SS from\n"
    L"                     --since, then the template's line (default \"{artist} - {title}\");\n"
    L"                     the first line is at 0:00:00\n"
    L"  --since TIME       where the chapters begin: ISO 8601 with its zone, e.g.\n"
    L"                     2026-12-18T20:00:00Z or 2026-12-18T21:00+01:00 (default: the\n"
    L"                     tracklist's first line); the track that played then comes first\n"
    L"Exit codes: 0 done, 1 failure (the file could not be written, or the key holds\n"
    L"values TrackBeacon did not write, or the tracklist cannot be read), 2 usage error,\n"
    L"3 no status yet (TrackBeacon has not received an announcement) or no tracklist\n"
    L"yet, 4 the server's port is in use or its address cannot be listened on.\n";

namespace {

StatusArguments Problem(std::wstring problem)
{
    StatusArguments result;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

StatusArguments ParseStatusArguments(const std::vector<std::wstring>& arguments)
{
    StatusArguments result;
    bool styleGiven = false;
    std::wstring templateText = kDefaultFileTemplate;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::wstring& argument = arguments[index];
        const bool hasValue = index + 1 < arguments.size();
        if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            result.helpAsked = true;
            return result;
        }
        std::wstring optionProblem;
        switch (TakeServeOption(arguments, index, result.serveOptions, optionProblem)) {
        case ServeOptionTaken::Taken:
            continue;
        case ServeOptionTaken::Problem:
            return Problem(optionProblem);
        case ServeOptionTaken::Other:
            break;
        }
        if (argument == L"--watch") {
            result.watch = true;
        } else if (argument == L"--serve") {
            result.serve = true;
        } else if (argument == L"--tracklist") {
            result.tracklist = true;
        } else if (argument == L"--history") {
            if (!hasValue || arguments[index + 1].empty()) {
                return Problem(L"--history needs a FILE");
            }
            if (!result.historyPath.empty()) {
                return Problem(L"--history given twice");
            }
            result.historyPath = arguments[++index];
        } else if (argument == L"--since") {
            if (!hasValue) {
                return Problem(L"--since needs a TIME");
            }
            if (result.since.has_value()) {
                return Problem(L"--since given twice");
            }
            const GivenTime given = ParseGivenTime(arguments[++index]);
            if (!given.time.has_value()) {
                return Problem(L"--since: " + given.problem);
            }
            result.since = given.time;
        } else if (argument == L"--json" || argument == L"--format") {
            if (styleGiven) {
                return Problem(L"give --json or --format once");
            }
            styleGiven = true;
            if (argument == L"--json") {
                result.style = StatusStyle::Json;
                continue;
            }
            if (!hasValue) {
                return Problem(L"--format needs a TEMPLATE");
            }
            templateText = arguments[++index];
            const std::wstring problem = TemplateProblem(templateText);
            if (!problem.empty()) {
                return Problem(problem);
            }
            result.style = StatusStyle::Template;
        } else if (argument == L"--output") {
            if (!hasValue || arguments[index + 1].empty()) {
                return Problem(L"--output needs a FILE");
            }
            if (!result.outputPath.empty()) {
                return Problem(L"--output given twice");
            }
            result.outputPath = arguments[++index];
        } else {
            return Problem(L"unknown argument " + argument);
        }
    }
    if ((result.serveOptions.portGiven || result.serveOptions.listenGiven) && !result.serve) {
        return Problem(L"--port and --listen go with --serve");
    }
    if (result.serve && (styleGiven || result.watch || !result.outputPath.empty() || result.tracklist)) {
        return Problem(L"--serve takes only --port, --listen and --history");
    }
    if (result.tracklist && (result.watch || !result.outputPath.empty() || result.style == StatusStyle::Json)) {
        return Problem(L"--tracklist takes only --since, --format and --history");
    }
    if (result.since.has_value() && !result.tracklist) {
        return Problem(L"--since goes with --tracklist");
    }
    if (!result.historyPath.empty() && !result.watch && !result.serve && !result.tracklist) {
        return Problem(L"--history goes with --watch, --serve or --tracklist");
    }
    // A file gets one line; the readable lines are for people.
    if (!result.outputPath.empty() && result.style == StatusStyle::Lines) {
        result.style = StatusStyle::Template;
    }
    result.lineTemplate = MakeTemplate(templateText);
    result.valid = true;
    return result;
}
