// trackbeacon-status: shows what TrackBeacon last stored, once or at every
// change, on the console or in a file for an overlay.
#include "atomic_file.h"
#include "console_stop.h"
#include "console_text.h"
#include "discord_mode.h"
#include "error_words.h"
#include "kept_file.h"
#include "owned.h"
#include "serve_mode.h"
#include "status_arguments.h"
#include "status_feed.h"
#include "status_format.h"
#include "status_watch.h"
#include "tracklist_keeper.h"
#include "tracklist_mode.h"

#include <string>
#include <vector>

namespace {

constexpr wchar_t kMessagePrefix[] = L"trackbeacon-status: ";

// The text for a file: one line, no newline; empty when the key shows no
// track.
std::wstring FileText(const StatusArguments& arguments, const StatusReport& report)
{
    if (report.read.state != KeyState::Sound) {
        return {};
    }
    if (arguments.style == StatusStyle::Json) {
        return JsonObject(report);
    }
    return TemplateLine(arguments.lineTemplate, report);
}

std::wstring ConsoleText(const StatusArguments& arguments, const StatusReport& report)
{
    switch (arguments.style) {
    case StatusStyle::Lines:
        return ReadableLines(report);
    case StatusStyle::Json:
        return JsonObject(report) + L"\n";
    case StatusStyle::Template:
        return TemplateLine(arguments.lineTemplate, report) + L"\n";
    }
    return {};
}

// What one report shows: the problem of a key that shows no track (for
// stderr), and the text for the file or the console.
struct Shown {
    std::wstring problem;
    std::wstring text;

    bool operator==(const Shown&) const = default;
};

Shown Render(const StatusArguments& arguments, const StatusReport& report)
{
    Shown shown;
    const bool sound = report.read.state == KeyState::Sound;
    if (!sound) {
        shown.problem = kMessagePrefix + ReadProblem(report.read) + L"\n";
    }
    if (!arguments.outputPath.empty()) {
        shown.text = FileText(arguments, report);
    } else if (sound) {
        shown.text = ConsoleText(arguments, report);
    }
    return shown;
}

// Shows it where the arguments say. False when the output could not be
// written.
bool Show(const StatusArguments& arguments, const Shown& shown)
{
    if (!shown.problem.empty()) {
        WriteError(shown.problem);
    }
    if (!arguments.outputPath.empty()) {
        const DWORD error = ReplaceFileContents(arguments.outputPath, ToUtf8(shown.text));
        if (error != ERROR_SUCCESS) {
            WriteError(kMessagePrefix + (L"cannot write " + arguments.outputPath + L" (" + ErrorWords(error) + L")") +
                       L"\n");
            return false;
        }
        return true;
    }
    return shown.text.empty() || WriteOut(shown.text);
}

int ExitCodeOf(KeyState state)
{
    switch (state) {
    case KeyState::Missing:
        return status_exit::kNoStatus;
    case KeyState::Faulty:
        return status_exit::kFailure;
    case KeyState::Sound:
        break;
    }
    return status_exit::kDone;
}

int ShowOnce(const StatusArguments& arguments)
{
    const std::optional<StatusReport> report = ReadStatusReport();
    if (!report.has_value()) {
        WriteError(kMessagePrefix + std::wstring(L"the status kept changing while it was read\n"));
        return status_exit::kFailure;
    }
    if (!Show(arguments, Render(arguments, *report))) {
        return status_exit::kFailure;
    }
    return ExitCodeOf(report->read.state);
}

// The tracklist kept beside the watch: its notices go to stderr.
TracklistKeeperOptions TracklistOptions(const std::wstring& path)
{
    TracklistKeeperOptions options;
    options.path = path;
    options.notify = [](const TracklistNotice& notice) { WriteError(kMessagePrefix + notice.text + L"\n"); };
    return options;
}

int ShowAtEachChange(const StatusArguments& arguments)
{
    // Set by Ctrl+C, Ctrl+Break or the console's closing: the watcher ends
    // between two writes, so that no temporary file is left beside the target.
    const UniqueHandle stopAsked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const HANDLE stopEvent = stopAsked.get();
    if (!stopAsked) {
        WriteError(kMessagePrefix + std::wstring(L"cannot watch (no event)\n"));
        return status_exit::kFailure;
    }
    const ConsoleStop consoleStop([stopEvent] { SetEvent(stopEvent); });
    // A file that cannot be written for a while does not end the watcher:
    // it is written again once it can be. A console or pipe that is gone
    // does: nobody reads any more.
    std::optional<KeptFile> file;
    if (!arguments.outputPath.empty()) {
        file.emplace(arguments.outputPath, [](const std::wstring& line) { WriteError(kMessagePrefix + line + L"\n"); });
    }
    std::optional<TracklistKeeper> tracklist;
    if (!arguments.historyPath.empty()) {
        tracklist.emplace(TracklistOptions(arguments.historyPath));
    }
    // Each report that shows something new is shown; one that differs only
    // in what this output leaves out (the time, for a template without
    // {updated}) is not.
    std::optional<Shown> lastShown;
    const bool stopped = FollowStatus(stopEvent, [&](const StatusReport& report) {
        if (tracklist.has_value()) {
            tracklist->Take(report);
        }
        Shown shown = Render(arguments, report);
        if (shown == lastShown) {
            return true;
        }
        lastShown = std::move(shown);
        if (!file.has_value()) {
            return Show(arguments, *lastShown);
        }
        if (!lastShown->problem.empty()) {
            WriteError(lastShown->problem);
        }
        file->Keep(ToUtf8(lastShown->text));
        return true;
    });
    return stopped ? status_exit::kDone : status_exit::kFailure;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> commandLine(argv + 1, argv + argc);
    const StatusArguments arguments = ParseStatusArguments(commandLine);
    if (arguments.helpAsked) {
        WriteOut(StatusUsage());
        return status_exit::kDone;
    }
    if (!arguments.valid) {
        WriteError(kMessagePrefix + arguments.problem + L"\n" + StatusUsage());
        return status_exit::kUsage;
    }
    if (arguments.serve) {
        return ServeStatus(arguments);
    }
    if (arguments.tracklist) {
        return PrintTracklist(arguments);
    }
    if (arguments.discord) {
        return ShowInDiscord(arguments);
    }
    return arguments.watch ? ShowAtEachChange(arguments) : ShowOnce(arguments);
}
