#include "send_arguments.h"

#include "announcement.h"

#include <cstddef>
#include <string_view>

const wchar_t kSendUsage[] =
    L"usage: trackbeacon-send [--8bit] play TITLE ARTIST ALBUM\n"
    L"       trackbeacon-send [--8bit] stop\n"
    L"       trackbeacon-send [--8bit] --raw TEXT\n"
    L"       trackbeacon-send --follow [--from media|messenger] [--app TEXT] [--quiet]\n"
    L"\n"
    L"Sends one announcement to TrackBeacon's window, as a media player does.\n"
    L"  play     a track plays: title, artist and album (any may be \"\")\n"
    L"  stop     the player stopped\n"
    L"  --raw    TEXT as it is; write the field separator as \\0 (a backslash\n"
    L"           and the digit zero), e.g. ZUNE\\0Music\\01\\0\\0Title\\0Artist\\0Album\\0\n"
    L"  --8bit   send 8-bit text in the ANSI code page, as older players do,\n"
    L"           instead of UTF-16; characters the code page lacks become '?'\n"
    L"  --follow keep running and tell TrackBeacon what players play: the one\n"
    L"           Windows' media controls show, and players that announce to a\n"
    L"           messenger window under a tag TrackBeacon does not take; one\n"
    L"           line per announcement sent; Ctrl+C ends it\n"
    L"  --from   follow only Windows' media session or only such players\n"
    L"  --app    follow the media sessions whose app id holds TEXT (e.g. spotify)\n"
    L"  --quiet  print no line per announcement\n"
    L"Exit codes: 0 sent (--follow: ended by Ctrl+C or its console closing),\n"
    L"1 TrackBeacon is not running (--follow: another --follow runs in this\n"
    L"session, or --from media where Windows has no media session),\n"
    L"2 usage error, 3 TrackBeacon did not answer.\n";

namespace {

constexpr std::wstring_view kEightBitOption = L"--8bit";
constexpr std::wstring_view kRawOption = L"--raw";
constexpr std::wstring_view kFollowOption = L"--follow";
constexpr std::wstring_view kFromOption = L"--from";
constexpr std::wstring_view kAppOption = L"--app";
constexpr std::wstring_view kQuietOption = L"--quiet";
constexpr std::wstring_view kMediaSource = L"media";
constexpr std::wstring_view kMessengerSource = L"messenger";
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
    bool eightBit = false;
    std::wstring rawText;
    // Options of --follow, given before or after it.
    bool from = false;
    bool app = false;
    bool quiet = false;
    for (; index < arguments.size(); ++index) {
        const std::wstring& argument = arguments[index];
        if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            result.helpAsked = true;
            return result;
        }
        if (argument == kEightBitOption) {
            eightBit = true;
            result.request.form = PayloadForm::EightBit;
        } else if (argument == kFollowOption) {
            result.follow = true;
        } else if (argument == kFromOption) {
            if (from) {
                return Problem(L"--from given twice");
            }
            if (index + 1 >= arguments.size()) {
                return Problem(L"--from needs media or messenger");
            }
            const std::wstring& source = arguments[++index];
            if (source != kMediaSource && source != kMessengerSource) {
                return Problem(L"--from takes media or messenger, not " + source);
            }
            from = true;
            result.followRequest.media = source == kMediaSource;
            result.followRequest.messenger = source == kMessengerSource;
        } else if (argument == kAppOption) {
            if (app) {
                return Problem(L"--app given twice");
            }
            if (index + 1 >= arguments.size() || arguments[index + 1].empty()) {
                return Problem(L"--app needs a TEXT");
            }
            app = true;
            result.followRequest.app = arguments[++index];
        } else if (argument == kQuietOption) {
            quiet = true;
            result.followRequest.quiet = true;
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
    if (result.follow) {
        if (raw || eightBit || restCount != 0) {
            return Problem(L"--follow sends no announcement of its own: no command, --raw or --8bit with it");
        }
        if (app && !result.followRequest.media) {
            return Problem(L"--app chooses among media sessions; --from messenger follows none");
        }
        result.valid = true;
        return result;
    }
    if (from || app || quiet) {
        return Problem(std::wstring(from ? kFromOption : app ? kAppOption : kQuietOption) + L" needs --follow");
    }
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
