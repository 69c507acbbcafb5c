#include "tray_options.h"

const wchar_t kTrayUsage[] =
    L"usage: trackbeacon-tray [--port PORT] [--listen ADDRESS] [--no-server]\n"
    L"                        [--no-media] [--no-relay]\n"
    L"\n"
    L"TrackBeacon in the notification area: keeps TrackBeacon.exe (from the same\n"
    L"folder) running, serves the overlay and the chat-bot address, and passes on\n"
    L"what players announce.\n"
    L"  --port PORT       the overlay's port (default 41875; 0: any free port)\n"
    L"  --listen ADDRESS  listen on ADDRESS instead of 127.0.0.1 (the status is then\n"
    L"                    visible to the network)\n"
    L"  --no-server       serve nothing\n"
    L"  --no-media        do not follow Windows' media session\n"
    L"  --no-relay        do not pass on other players' announcements\n"
    L"Exit codes: 0 done (also when the tray already ran and was shown), 2 usage error.\n";

namespace {

TrayOptions Problem(std::wstring problem)
{
    TrayOptions result;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

TrayOptions ParseTrayOptions(const std::vector<std::wstring>& arguments)
{
    TrayOptions result;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::wstring& argument = arguments[index];
        if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            result.helpAsked = true;
            return result;
        }
        std::wstring problem;
        switch (TakeServeOption(arguments, index, result.serve, problem)) {
        case ServeOptionTaken::Taken:
            continue;
        case ServeOptionTaken::Problem:
            return Problem(problem);
        case ServeOptionTaken::Other:
            break;
        }
        bool* turnedOff = argument == L"--no-server" ? &result.server
                          : argument == L"--no-media" ? &result.media
                          : argument == L"--no-relay" ? &result.relay
                                                      : nullptr;
        if (turnedOff == nullptr) {
            return Problem(L"unknown argument " + argument);
        }
        if (!*turnedOff) {
            return Problem(argument + L" given twice");
        }
        *turnedOff = false;
    }
    if (!result.server && (result.serve.portGiven || result.serve.listenGiven)) {
        return Problem(L"--port and --listen do not go with --no-server");
    }
    result.arguments = arguments;
    result.valid = true;
    return result;
}
