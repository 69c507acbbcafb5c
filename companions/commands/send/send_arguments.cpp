#include "send_arguments.h"

#include "announcement.h"

#include <cstddef>
#include <string_view>

const wchar_t kSendUsage[] =
    L"usage: trackbeacon-send [--8bit] play TITLE ARTIST ALBUM\n"
    L"       trackbeacon-send [--8bit] stop\n"
    L"       trackbeacon-send [--8bit] --raw TEXT\n"
    L"\n"
    L"Sends one announcement to TrackBeacon's window, as a media player does.\n"
    L"  play     a track plays: title, artist and album (any may be \"\")\n"
    L"  stop     the player stopped\n"
    L"  --raw    TEXT as it is; write the field separator as \\0 (a backslash\n"
    L"           and the digit zero), e.g. ZUNE\\0Music\\01\\0\\0Title\\0Artist\\0Album\\0\n"
    L"  --8bit   send 8-bit text in the ANSI code page, as older players do,\n"
    L"           instead of UTF-16; characters the code page lacks become '?'\n"
    L"Exit codes: 0 sent, 1 TrackBeacon is not running, 2 usage error,\n"
    L"3 TrackBeacon did not answer.\n";

namespace {

constexpr std::wstring_view kEightBitOption = L"--8bit";
constexpr std::wstring_view kRawOption = L"--raw";
constexpr std::wstring_view kPlayCommand = L"play";
constexpr std::wstring_view kStopCommand = L"stop";
constexpr std::size_t kPlayFieldCount = 3;

SendArguments Problem(std::wstring problem)
{
    SendArguments result;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

SendArguments ParseSendArguments(const std::vector<std::wstring>& arguments)
{
    SendArguments result;
    std::size_t index = 0;
    bool raw = false;
    std::wstring rawText;
    for (; index < arguments.size(); ++index) {
        const std::wstring& argument = arguments[index];
        if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            result.helpAsked = true;
            return result;
        }
        if (argument == kEightBitOption) {
            result.request.form = PayloadForm::EightBit;
        } else if (argument == kRawOption) {
            if (raw) {
                return Problem(L"--raw given twice");
            }
            if (index + 1 >= arguments.size()) {
                return Problem(L"--raw needs a TEXT");
            }
            raw = true;
            rawText = arguments[++index];
        } else if (argument.starts_with(L"--")) {
            return Problem(L"unknown option " + argument);
        } else {
            break;
        }
    }

    const std::size_t restCount = arguments.size() - index;
    if (raw) {
        if (restCount != 0) {
            return Problem(L"--raw takes no command besides its TEXT");
        }
        result.request.text = rawText;
    } else if (restCount == 0) {
        return Problem(L"no command given");
    } else if (arguments[index] == kStopCommand) {
        if (restCount != 1) {
            return Problem(L"stop takes no arguments");
        }
        result.request.text = StoppedAnnouncement();
    } else if (arguments[index] == kPlayCommand) {
        if (restCount != 1 + kPlayFieldCount) {
            return Problem(L"play needs exactly TITLE, ARTIST and ALBUM");
        }
        const std::wstring& title = arguments[index + 1];
        const std::wstring& artist = arguments[index + 2];
        const std::wstring& album = arguments[index + 3];
        for (const std::wstring* field : {&title, &artist, &album}) {
            if (HoldsSeparator(*field)) {
                return Problem(L"\"" + *field + L"\" holds \\0, the field separator; use --raw to send such text");
            }
        }
        result.request.text = PlayingAnnouncement(title, artist, album);
    } else {
        return Problem(L"unknown command " + arguments[index]);
    }
    result.valid = true;
    return result;
}
