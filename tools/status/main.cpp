// trackbeacon-status: shows what TrackBeacon last stored, once or at every
// change, on the console or in a file for an overlay.
#include "atomic_file.h"
#include "console_text.h"
#include "status_arguments.h"
#include "status_format.h"
#include "status_watch.h"

#include <string>
#include <vector>

namespace {

// A script can tell the outcomes apart: 3 means that the status key is missing, 1 that it is
// faulty or that reading, watching or writing failed.
constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoStatus = 3;

constexpr wchar_t kMessagePrefix[] = L"trackbeacon-status: ";

// The text for a file: one line, no newline; empty when the key shows no
// track.
std::wstring FileText(const StatusArguments& arguments, const StatusReport& report)
{
    // The file is emptied and not left alone, so that an overlay does not go on showing a track
    // that the key no longer gives.
    if (report.read.state != KeyState::Sound) {
        return {};
    }
    if (arguments.style == StatusStyle::Json) {
        return JsonObject(report);
    }
    // The Lines style ends here too: a file gets one line whatever the style, so lineTemplate must
    // be filled in even when no template was asked for.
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

// Shows one settled report where the arguments say. False when the output
// could not be written.
bool Show(const StatusArguments& arguments, const StatusReport& report)
{
    // A missing or faulty key is reported as an error wherever the output goes. A file is then
    // emptied, while the console gets no status text and the result is still true.
    const bool sound = report.read.state == KeyState::Sound;
    if (!sound) {
        WriteError(kMessagePrefix + ReadProblem(report.read) + L"\n");
    }
    if (!arguments.outputPath.empty()) {
        if (!ReplaceFileContents(arguments.outputPath, ToUtf8(FileText(arguments, report)))) {
            // The parentheses make a wstring first, as two plain wide literals cannot be added.
            WriteError(kMessagePrefix + (L"cannot write " + arguments.outputPath) + L"\n");
            return false;
        }
        return true;
    }
    return !sound || WriteOut(ConsoleText(arguments, report));
}

int ExitCodeOf(KeyState state)
{
    switch (state) {
    case KeyState::Missing:
        return kExitNoStatus;
    case KeyState::Faulty:
        return kExitFailure;
    case KeyState::Sound:
        break;
    }
    return kExitDone;
}

int ShowOnce(const StatusArguments& arguments)
{
    const std::optional<StatusReport> report = ReadStatusReport();
    if (!report.has_value()) {
        WriteError(kMessagePrefix + std::wstring(L"the status kept changing while it was read\n"));
        return kExitFailure;
    }
    if (!Show(arguments, *report)) {
        return kExitFailure;
    }
    return ExitCodeOf(report->read.state);
}

// Each way out is a failure, since a watch has no natural end: either Show could not write and the
// lambda returned false, or the watch itself gave up, which is reported here.
int ShowAtEachChange(const StatusArguments& arguments)
{
    bool failed = false;
    const bool ended = WatchStatus([&arguments, &failed](const StatusReport& report) {
        failed = !Show(arguments, report);
        return !failed;
    });
    if (!ended) {
        WriteError(kMessagePrefix + std::wstring(L"cannot watch the registry\n"));
    }
    return kExitFailure;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> commandLine(argv + 1, argv + argc);
    const StatusArguments arguments = ParseStatusArguments(commandLine);
    // Help is looked at before validity, so a request for it wins over a faulty command line and
    // ends with code 0.
    if (arguments.helpAsked) {
        WriteOut(kStatusUsage);
        return kExitDone;
    }
    if (!arguments.valid) {
        WriteError(kMessagePrefix + arguments.problem + L"\n" + kStatusUsage);
        return kExitUsage;
    }
    return arguments.watch ? ShowAtEachChange(arguments) : ShowOnce(arguments);
}
