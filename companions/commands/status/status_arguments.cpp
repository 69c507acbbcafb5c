/*
 * Turns the command line into one checked StatusArguments and builds the usage text, both from a
 * single table of words, so that parsing, help and error messages spell each option alike. Parsing
 * goes in two passes: a loop takes the words in any order and refuses what is wrong with a word by
 * itself, then a row of checks refuses words that don't go together. The first problem found ends
 * the parse and is the one the user reads. The order of the later checks matters, since each may
 * count on what the earlier ones have ruled out.
 */
#include "status_arguments.h"

#include "default_tracklist.h"
#include "kept_file.h"
#include "program_contract.h"
#include "reconnect_policy.h"
#include "seconds_text.h"
#include "status_feed.h"
#include "utc_time.h"

#include <initializer_list>

namespace {

using Word = CommandWord<StatusWord>;

std::wstring Name(StatusWord id) { return NameOf(StatusTable(), id); }

std::wstring Names(std::initializer_list<StatusWord> ids, std::wstring_view conjunction)
{
    return NamesOf(StatusTable(), ids, conjunction);
}

}  // namespace

// Built at the first call and kept until the program ends, so the pointers into it that the parser
// gets from FindWord stay good. The help text takes its intervals, default template and option
// names from the constants the code itself uses; changing a constant changes the help with it.
const CommandTable<StatusWord>& StatusTable()
{
    static const CommandTable<StatusWord> table{
        L"usage: trackbeacon-status [--json | --format TEMPLATE] [--watch [--history FILE]] [--output FILE]\n"
        L"       trackbeacon-status --serve [--port PORT] [--listen ADDRESS] [--history FILE]\n"
        L"       trackbeacon-status --tracklist [--since TIME] [--format TEMPLATE] [--history FILE]\n"
        L"       trackbeacon-status --discord [--discord-app ID] [--discord-shows artist|title|app]\n",
        std::wstring(L"Prints what TrackBeacon last stored under HKCU\\") + kStatusKeyPath +
            L", whether TrackBeacon runs, and when the key last changed: with no option a few readable lines, "
            L"and one more when TrackBeacon is not running.",
        {
            {StatusWord::Json, L"--json", L"",
             L"one JSON object: {\"playing\":true,\"title\":...,\"artist\":...,\"album\":..., "
             L"\"running\":true,\"updated\":\"2026-12-18T16:30:05Z\", then what the bridge adds from the media "
             L"session: \"app\":\"Spotify.exe\",\"cover\":PATH,\"duration_ms\":241000,\"position_ms\":12500,"
             L"\"position_at\":\"2026-12-18T16:30:05.250Z\",\"rate\":1.0} (times UTC; updated and the extras "
             L"null where unknown)"},
            {StatusWord::Format, L"--format", L"TEMPLATE",
             L"one line; " + KnownPlaceholders() +
                 L" are filled in ({position} where the track is now and {duration} as m:ss, {cover} the cover "
                 L"file's path; each empty where unknown), {{ and }} are braces. The line is empty when nothing plays "
                 L"or TrackBeacon is not running, unless the template names {playing} (then true or false)."},
            {StatusWord::Watch, L"--watch", L"",
             L"keep running and print again at each change, also when TrackBeacon ends (at once) or starts (looked "
             L"for every " +
                 SecondsText(kStartCheckMs) + L"); Ctrl+C ends it"},
            {StatusWord::Output, L"--output", L"FILE",
             std::wstring(L"write the line (default template \"") + kDefaultFileTemplate +
                 L"\") to FILE in UTF-8 instead, replacing the file in one step; with --watch, a file that cannot be "
                 L"written is tried again every " +
                 SecondsText(kRewriteMs) + L" and at each change, and the watcher keeps running"},
            {StatusWord::Serve, L"--serve", L"",
             L"serve the status over HTTP to this machine's browsers and bots: / (the overlay page), /status.json, "
             L"/status.txt?template=..., /events (Server-Sent Events), /cover (the cover as PNG); runs until Ctrl+C"},
            {StatusWord::Port, kPortOption, kPortValue, PortOptionHelp()},
            {StatusWord::Listen, kListenOption, kListenValue, ListenOptionHelp()},
            {StatusWord::History, L"--history", L"FILE",
             L"with --watch or --serve: keep the tracklist in FILE, one CSV line (started,artist,title,album; "
             L"started in UTC) for each track that starts; the server then serves /history.json?limit=N, "
             L"/tracklist.txt?since=TIME and history events too. With --tracklist: the file to print (default: the "
             L"tray program's, " +
                 DefaultTracklistPlace() + L")"},
            {StatusWord::Tracklist, L"--tracklist", L"",
             std::wstring(L"print the tracklist as chapters for a video: H:MM:SS from --since, then the template's "
                          L"line (default \"") +
                 kDefaultFileTemplate + L"\"); the first line is at 0:00:00"},
            {StatusWord::Since, L"--since", L"TIME",
             L"where the chapters begin: ISO 8601 with its zone, e.g. 2026-12-18T20:00:00Z or "
             L"2026-12-18T21:00+01:00 (default: the tracklist's first line); the track that played then comes first"},
            {StatusWord::Discord, L"--discord", L"",
             L"keep the Discord desktop client's activity in step with the status, \"Listening to\" with the title "
             L"and artist, cleared by a stop, a pause or TrackBeacon's end; Discord not running, back again or "
             L"refusing the id is said on stderr (it is looked for up to every " +
                 SecondsText(static_cast<unsigned long>(kRetryLongestMs)) +
                 L"); runs until Ctrl+C, which clears the activity"},
            {StatusWord::DiscordApp, kDiscordAppOption, kDiscordAppValue, DiscordAppOptionHelp()},
            {StatusWord::DiscordShows, kDiscordShowsOption, kDiscordShowsValue, DiscordShowsOptionHelp()},
        },
        {
            {status_exit::kDone, L"done (--watch, --serve, --discord: ended by Ctrl+C or their console closing)"},
            {status_exit::kFailure,
             L"failure: the output could not be written, the key holds values TrackBeacon did not write, the status "
             L"kept changing while it was read, the tracklist cannot be read, the server failed, or --discord could "
             L"not start"},
            {status_exit::kUsage,
             L"usage error, also --discord without an application id (none given, none built in)"},
            {status_exit::kNoStatus,
             L"no status yet (TrackBeacon has not received an announcement); --tracklist: no tracklist yet"},
            {status_exit::kCannotListen, L"--serve: the port is in use, or its address cannot be listened on"},
        },
    };
    return table;
}

std::wstring StatusUsage() { return UsageText(StatusTable()); }

// Options may come in any order, so a rule about two options can only be checked after the loop. A
// rule about one option, such as a missing value or a second use, is checked where the word is
// met.
StatusArguments ParseStatusArguments(const std::vector<std::wstring>& arguments)
{
    StatusArguments result;
    DiscordOptions discord;
    bool styleGiven = false;
    // Stays the default unless --format replaces it, so a file or a tracklist without --format
    // still has a template.
    std::wstring templateText = kDefaultFileTemplate;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::wstring& argument = arguments[index];
        const bool hasValue = index + 1 < arguments.size();
        // Help wins over whatever follows it, but not over a problem before it: "--help --bogus"
        // shows the usage, "--bogus --help" reports --bogus. A word taken as a value is not looked
        // at here, so "--output --help" names a file.
        if (AsksForHelp(argument)) {
            result.helpAsked = true;
            return result;
        }
        const Word* word = FindWord(StatusTable(), argument);
        if (word == nullptr) {
            return Problem<StatusArguments>(L"unknown argument " + argument);
        }
        // There is no default case: a new word needs its row in the table and a case here. With
        // the row alone it would be accepted and do nothing.
        switch (word->id) {
        case StatusWord::Port:
        case StatusWord::Listen: {
            std::wstring problem;
            // The same parser as the option's help text is drawn from takes the value; anything
            // but Taken ends the parse with the text it left in problem.
            if (TakeServeOption(arguments, index, result.serveOptions, problem) != ServeOptionTaken::Taken) {
                return Problem<StatusArguments>(problem);
            }
            break;
        }
        case StatusWord::DiscordApp:
        case StatusWord::DiscordShows: {
            std::wstring problem;
            // Gathered in a local and not in result, because --discord may still come later on the
            // line; it is copied over once the combination has been checked.
            if (TakeDiscordOption(arguments, index, discord, problem) != DiscordOptionTaken::Taken) {
                return Problem<StatusArguments>(problem);
            }
            break;
        }
        case StatusWord::Discord:
            // The plain switches only set a flag, so giving one twice is the same as giving it
            // once.
            result.discord = true;
            break;
        case StatusWord::Watch:
            result.watch = true;
            break;
        case StatusWord::Serve:
            result.serve = true;
            break;
        case StatusWord::Tracklist:
            result.tracklist = true;
            break;
        case StatusWord::History:
            // An empty value is refused because an empty historyPath stands for "not given", both
            // in the check for a second use below and in the modes that read it.
            if (!hasValue || arguments[index + 1].empty()) {
                return Problem<StatusArguments>(NeedsValue(*word));
            }
            if (!result.historyPath.empty()) {
                return Problem<StatusArguments>(GivenTwice(*word));
            }
            // Steps over the value so that the loop goes on with the next word: for "--history
            // a.csv --watch" index goes from 0 to 1 here, and the loop then moves to 2, --watch.
            result.historyPath = arguments[++index];
            break;
        case StatusWord::Since: {
            if (!hasValue) {
                return Problem<StatusArguments>(NeedsValue(*word));
            }
            // since is an optional, so a second use shows without a reserved value.
            if (result.since.has_value()) {
                return Problem<StatusArguments>(GivenTwice(*word));
            }
            const GivenTime given = ParseGivenTime(arguments[++index]);
            if (!given.time.has_value()) {
                return Problem<StatusArguments>(std::wstring(word->name) + L": " + given.problem);
            }
            result.since = given.time;
            break;
        }
        case StatusWord::Json:
        case StatusWord::Format: {
            // One flag serves both words, so "--json --json" is refused just as "--json --format
            // X" is.
            if (styleGiven) {
                return Problem<StatusArguments>(L"give " + Names({StatusWord::Json, StatusWord::Format}, L"or") +
                                                L" once");
            }
            styleGiven = true;
            if (word->id == StatusWord::Json) {
                result.style = StatusStyle::Json;
                break;
            }
            // Only a missing value is refused here; an empty template is passed on to
            // TemplateProblem, which decides.
            if (!hasValue) {
                return Problem<StatusArguments>(NeedsValue(*word));
            }
            templateText = arguments[++index];
            // Checked while parsing, so that a bad template is a usage error; MakeTemplate at the
            // end then gets only a text that passed here or the default.
            const std::wstring problem = TemplateProblem(templateText);
            if (!problem.empty()) {
                return Problem<StatusArguments>(problem);
            }
            result.style = StatusStyle::Template;
            break;
        }
        case StatusWord::Output:
            // As with --history, an empty path means "not given" and so cannot be taken as a
            // value.
            if (!hasValue || arguments[index + 1].empty()) {
                return Problem<StatusArguments>(NeedsValue(*word));
            }
            if (!result.outputPath.empty()) {
                return Problem<StatusArguments>(GivenTwice(*word));
            }
            result.outputPath = arguments[++index];
            break;
        }
    }
    // display is an optional so that a choice equal to the default still counts as given and is
    // refused without --discord.
    if ((!discord.applicationId.empty() || discord.display.has_value()) && !result.discord) {
        return Problem<StatusArguments>(Names({StatusWord::DiscordApp, StatusWord::DiscordShows}, L"and") +
                                        L" go with " + Name(StatusWord::Discord));
    }
    // Handled whole before the other modes and returned from here, so the checks below never see
    // --discord. That is why this condition must name each option that does not belong with it; a
    // new option left out of it would be silently ignored.
    if (result.discord) {
        // A mode of its own: it shows nothing on the console.
        if (styleGiven || result.watch || !result.outputPath.empty() || result.serve || result.tracklist ||
            !result.historyPath.empty() || result.since.has_value() || result.serveOptions.portGiven ||
            result.serveOptions.listenGiven) {
            return Problem<StatusArguments>(Name(StatusWord::Discord) + L" takes only " +
                                            Names({StatusWord::DiscordApp, StatusWord::DiscordShows}, L"and"));
        }
        result.discordApplicationId = ChosenApplicationId(discord.applicationId, L"");
        // Without an id the command line is not valid, so the program ends with the usage exit
        // code before any attempt to reach Discord.
        if (result.discordApplicationId.empty()) {
            return Problem<StatusArguments>(
                Name(StatusWord::Discord) + L" needs the id of a Discord application, and this build has none. " +
                HowToGetAnApplicationId(L"give it with " + Name(StatusWord::DiscordApp) + L" " + kDiscordAppValue));
        }
        // The default is filled in only now, after the check above has used the difference between
        // given and not given.
        result.discordDisplay = discord.display.value_or(StatusDisplay::Artist);
        result.valid = true;
        return result;
    }
    // Tests whether the options were given, not their values, so naming the default port without
    // --serve is refused too.
    if ((result.serveOptions.portGiven || result.serveOptions.listenGiven) && !result.serve) {
        return Problem<StatusArguments>(Names({StatusWord::Port, StatusWord::Listen}, L"and") + L" go with " +
                                        Name(StatusWord::Serve));
    }
    // --history is left out because it is allowed here. --since is not tested either: the check
    // for it further down refuses it, since --serve and --tracklist cannot both have got past this
    // point.
    if (result.serve && (styleGiven || result.watch || !result.outputPath.empty() || result.tracklist)) {
        return Problem<StatusArguments>(Name(StatusWord::Serve) + L" takes only " +
                                        Names({StatusWord::Port, StatusWord::Listen, StatusWord::History}, L"and"));
    }
    // Looks at the style and not at styleGiven, because --format is welcome here and only --json
    // is not.
    if (result.tracklist && (result.watch || !result.outputPath.empty() || result.style == StatusStyle::Json)) {
        return Problem<StatusArguments>(Name(StatusWord::Tracklist) + L" takes only " +
                                        Names({StatusWord::Since, StatusWord::Format, StatusWord::History}, L"and"));
    }
    if (result.since.has_value() && !result.tracklist) {
        return Problem<StatusArguments>(Name(StatusWord::Since) + L" goes with " + Name(StatusWord::Tracklist));
    }
    // A single showing keeps no tracklist, so without one of these modes the path would be
    // ignored.
    if (!result.historyPath.empty() && !result.watch && !result.serve && !result.tracklist) {
        return Problem<StatusArguments>(Name(StatusWord::History) + L" goes with " +
                                        Names({StatusWord::Watch, StatusWord::Serve, StatusWord::Tracklist}, L"or"));
    }
    // A file gets one line; the readable lines are for people.
    if (!result.outputPath.empty() && result.style == StatusStyle::Lines) {
        // Style is Lines only when neither --json nor --format was given, so templateText is still
        // the default: "--output now.txt" alone writes the default template's line.
        result.style = StatusStyle::Template;
    }
    // Made for every style, also where it goes unused, so lineTemplate is set in each valid result
    // that gets here.
    result.lineTemplate = MakeTemplate(templateText);
    // Set only here and at the end of the --discord branch, after all the checks that apply; the
    // caller runs no mode without it.
    result.valid = true;
    return result;
}
