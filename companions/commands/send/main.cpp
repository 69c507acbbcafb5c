// trackbeacon-send: sends TrackBeacon an announcement as a media player
// would, to check an installation or to drive the program; with --follow,
// keeps telling it what the players it does not hear itself play.
#include "announcement.h"
#include "console_text.h"
#include "delivery.h"
#include "follow_mode.h"
#include "seconds_text.h"
#include "send_arguments.h"

#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> arguments(argv + 1, argv + argc);
    const SendArguments parsed = ParseSendArguments(arguments);
    if (parsed.helpAsked) {
        WriteOut(SendUsage());
        return send_exit::kSent;
    }
    if (!parsed.valid) {
        WriteError(L"trackbeacon-send: " + parsed.problem + L"\n" + SendUsage());
        return send_exit::kUsage;
    }
    if (parsed.follow) {
        return FollowPlayers(parsed.followRequest);
    }

    const std::string bytes = parsed.request.form == PayloadForm::Utf16 ? Utf16Payload(parsed.request.text)
                                                                        : EightBitPayload(parsed.request.text);
    switch (DeliverPayload(bytes)) {
    case DeliveryResult::Delivered:
        return send_exit::kSent;
    case DeliveryResult::NoWindow:
        WriteError(L"trackbeacon-send: TrackBeacon is not running (no window of its class was found)\n");
        return send_exit::kNotRunning;
    case DeliveryResult::NoAnswer:
        WriteError(L"trackbeacon-send: TrackBeacon did not answer within " + SecondsText(kAnswerTimeoutMs) + L"\n");
        return send_exit::kNoAnswer;
    }
    return send_exit::kNoAnswer;
}
