// trackbeacon-tray: TrackBeacon in the notification area. It keeps
// TrackBeacon.exe running, serves the overlay and the chat-bot address, and
// passes on what players announce, with no window but its icon.
#include "owned.h"
#include "tray_app.h"
#include "tray_instance.h"
#include "tray_options.h"
#include "usage_output.h"

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kMessagePrefix[] = L"trackbeacon-tray: ";

std::vector<std::wstring> CommandLineArguments()
{
    int count = 0;
    const LocalMemory<wchar_t**> words(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::wstring> arguments;
    for (int index = 1; words && index < count; ++index) {
        arguments.emplace_back(words.get()[index]);
    }
    return arguments;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*showState*/)
{
    TrayOptions options = ParseTrayOptions(CommandLineArguments());
    if (options.helpAsked) {
        WriteUsageText(STD_OUTPUT_HANDLE, TrayUsage());
        return tray_exit::kDone;
    }
    if (!options.valid) {
        WriteUsageText(STD_ERROR_HANDLE, kMessagePrefix + options.problem + L"\n" + TrayUsage());
        return tray_exit::kUsage;
    }
    TrayInstance claim;
    if (!claim.Claim()) {
        // Already running: that copy shows itself, and this one is done.
        ShowRunningTray();
        return tray_exit::kDone;
    }
    TrayApp tray(instance, std::move(options));
    if (!tray.Start()) {
        return tray_exit::kFailure;
    }
    return tray.Run();
}
