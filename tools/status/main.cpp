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

constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoStatus = 3;

constexpr wchar_t kNoStatusMessage[] =
    L"trackbeacon-status: no status yet (TrackBeacon has not received an announcement)\n";

// The text for a file: one line, no newline; empty when there is no status.
std::wstring FileText(const StatusArguments& arguments, const StatusRead& read)
{
    if (!read.present) {
        return {};
    }
    if (arguments.style == StatusStyle::Json) {
        return JsonObject(read.status);
    }
    return TemplateLine(arguments.lineTemplate, read.status);
}

std::wstring ConsoleText(const StatusArguments& arguments, const TrackStatus& status)
{
    switch (arguments.style) {
    case StatusStyle::Lines:
        return ReadableLines(status);
    case StatusStyle::Json:
        return JsonObject(status) + L"\n";
    case StatusStyle::Template:
        return TemplateLine(arguments.lineTemplate, status) + L"\n";
    }
    return {};
}

// Shows one settled read where the arguments say. False when the output
// could not be written.
bool Show(const StatusArguments& arguments, const StatusRead& read)
{
    if (!read.present) {
        WriteError(kNoStatusMessage);
    }
    if (!arguments.outputPath.empty()) {
        if (!ReplaceFileContents(arguments.outputPath, ToUtf8(FileText(arguments, read)))) {
            WriteError(L"trackbeacon-status: cannot write " + arguments.outputPath + L"\n");
            return false;
        }
        return true;
    }
    return !read.present || WriteOut(ConsoleText(arguments, read.status));
}

int ShowOnce(const StatusArguments& arguments)
{
    const std::optional<StatusRead> settled = ReadStatusSettled();
    if (!settled.has_value()) {
        WriteError(L"trackbeacon-status: the status kept changing while it was read\n");
        return kExitFailure;
    }
    if (!Show(arguments, *settled)) {
        return kExitFailure;
    }
    return settled->present ? kExitDone : kExitNoStatus;
}

int ShowAtEachChange(const StatusArguments& arguments)
{
    bool failed = false;
    const bool ended = WatchStatus([&arguments, &failed](const StatusRead& read) {
        failed = !Show(arguments, read);
        return !failed;
    });
    if (!ended) {
        WriteError(L"trackbeacon-status: cannot watch the registry\n");
    }
    return kExitFailure;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> commandLine(argv + 1, argv + argc);
    const StatusArguments arguments = ParseStatusArguments(commandLine);
    if (arguments.helpAsked) {
        WriteOut(kStatusUsage);
        return kExitDone;
    }
    if (!arguments.valid) {
        WriteError(L"trackbeacon-status: " + arguments.problem + L"\n" + kStatusUsage);
        return kExitUsage;
    }
    return arguments.watch ? ShowAtEachChange(arguments) : ShowOnce(arguments);
}
