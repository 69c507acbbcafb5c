/*
 * Turns the tray's command line into TrayOptions, with one table for the words, their help and the
 * exit codes. ParseTrayOptions looks each argument up in that table and acts on the id it finds,
 * so a new word needs both a row there and a case in the switch. The first problem ends the parse,
 * and the result becomes valid only after every argument was taken and the check on the server's
 * words has passed. TrayUsage is made from the same table.
 */
#include "tray_options.h"

#include "program_contract.h"

#include <utility>

namespace {

std::wstring Name(TrayWord id) { return NameOf(TrayTable(), id); }

}  // namespace

const CommandTable<TrayWord>& TrayTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good.
    static const CommandTable<TrayWord> table{
        L"usage: trackbeacon-tray [--port PORT] [--listen ADDRESS] [--no-server]\n"
        L"                        [--no-media] [--no-relay] [--no-players] [--skip-app NAME]...\n"
        L"                        [--discord-app ID] [--discord-shows artist|title|app]\n",
        std::wstring(L"TrackBeacon in the notification area: keeps ") + kImageName +
            L" (from the same folder) running, serves the overlay and the chat-bot address, passes on what "
            L"players announce, and shows it in Discord when asked to.",
        {
            {TrayWord::Port, kPortOption, kPortValue, PortOptionHelp()},
            {TrayWord::Listen, kListenOption, kListenValue, ListenOptionHelp()},
            {TrayWord::NoServer, L"--no-server", L"", L"serve nothing"},
            {TrayWord::NoMedia, L"--no-media", L"", L"do not follow Windows' media session"},
            {TrayWord::NoRelay, L"--no-relay", L"", L"do not pass on other players' announcements"},
            {TrayWord::NoPlayers, L"--no-players", L"", L"do not read other players (VLC, Winamp, AIMP, Kodi)"},
            {TrayWord::SkipApp, L"--skip-app", L"NAME",
             L"never follow the media sessions whose app id holds NAME, letter case ignored, not even the one "
             L"Windows calls current (e.g. chrome); may be given more than once, beside the menu's Skip browsers"},
            {TrayWord::DiscordApp, kDiscordAppOption, kDiscordAppValue,
             DiscordAppOptionHelp() + L"; kept for the next starts, for the menu's Show in Discord"},
            {TrayWord::DiscordShows, kDiscordShowsOption, kDiscordShowsValue,
             DiscordShowsOptionHelp() + L"; kept for the next starts"},
        },
        {
            {tray_exit::kDone, L"done: quit from its menu, or the tray already ran and was shown"},
            {tray_exit::kFailure, L"the tray's window could not be made"},
            {tray_exit::kUsage, L"usage error"},
        },
    };
    return table;
}

std::wstring TrayUsage() { return UsageText(TrayTable()); }

TrayOptions ParseTrayOptions(const std::vector<std::wstring>& arguments)
{
    TrayOptions result;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::wstring& argument = arguments[index];
        // Help ends the parse at once with valid still false, so a caller has to look at helpAsked
        // as well. A problem in an earlier argument is reported before help is reached.
        if (AsksForHelp(argument)) {
            result.helpAsked = true;
            return result;
        }
        const CommandWord<TrayWord>* word = FindWord(TrayTable(), argument);
        if (word == nullptr) {
            return Problem<TrayOptions>(L"unknown argument " + argument);
        }
        // False when the part was turned off already.
        const auto turnOff = [](bool& on) { return std::exchange(on, false); };
        // Stays true for the words that take a value; only the --no- words change it. With
        // --no-media given twice, the first exchange returns true and the second false, which is
        // refused below.
        bool once = true;
        switch (word->id) {
        case TrayWord::Port:
        case TrayWord::Listen: {
            std::wstring problem;
            // The word is already known to be one of this pair, so any answer but Taken ends the
            // parse.
            if (TakeServeOption(arguments, index, result.serve, problem) != ServeOptionTaken::Taken) {
                return Problem<TrayOptions>(problem);
            }
            break;
        }
        case TrayWord::NoServer:
            once = turnOff(result.server);
            break;
        case TrayWord::NoMedia:
            once = turnOff(result.media);
            break;
        case TrayWord::NoRelay:
            once = turnOff(result.relay);
            break;
        case TrayWord::NoPlayers:
            once = turnOff(result.players);
            break;
        case TrayWord::SkipApp:
            if (index + 1 >= arguments.size() || arguments[index + 1].empty()) {
                return Problem<TrayOptions>(NeedsValue(*word));
            }
            // Steps onto the value so that the loop's own step goes past it; otherwise the chrome
            // of "--skip-app chrome" would be looked up as a word.
            result.skippedApps.push_back(arguments[++index]);
            break;
        case TrayWord::DiscordApp:
        case TrayWord::DiscordShows: {
            std::wstring problem;
            if (TakeDiscordOption(arguments, index, result.discord, problem) != DiscordOptionTaken::Taken) {
                return Problem<TrayOptions>(problem);
            }
            break;
        }
        }
        if (!once) {
            return Problem<TrayOptions>(GivenTwice(*word));
        }
    }
    // Checked after the loop, so that --port is refused both before and after --no-server.
    if (!result.server && (result.serve.portGiven || result.serve.listenGiven)) {
        return Problem<TrayOptions>(Name(TrayWord::Port) + L" and " + Name(TrayWord::Listen) + L" do not go with " +
                                    Name(TrayWord::NoServer));
    }
    result.arguments = arguments;
    result.valid = true;
    return result;
}
