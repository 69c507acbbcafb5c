/*
 * Turns the command line into a SendArguments and holds the table of words that parsing and the
 * usage text share. ParseSendArguments first takes options up to the first word that is none, then
 * judges the combination: --follow first, then --raw, then the play or stop command. Nothing is
 * sent from here; a problem ends parsing at once and comes back as the result, and valid is set
 * only where a request is complete.
 */
#include "send_arguments.h"

#include "announcement.h"
#include "ascii_text.h"
#include "delivery.h"
#include "program_contract.h"
#include "seconds_text.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>

namespace {

constexpr std::size_t kPlayFieldCount = 3;

// The sources --from names, each with the flag of the request it turns on;
// a list of them is separated by commas.
struct FollowSource {
    std::wstring_view name;
    bool FollowRequest::*flag;
};
// Parsing and the error texts both go by this list, so a source added here is taken and named by
// them; the usage text in SendTable spells the sources out by hand and must be changed too.
constexpr FollowSource kFollowSources[] = {
    {L"media", &FollowRequest::media},
    {L"messenger", &FollowRequest::messenger},
    {L"players", &FollowRequest::players},
};
constexpr wchar_t kSourceSeparator = L',';

// A raw announcement as a player sends it, written as --raw takes it.
std::wstring RawExample()
{
    // The loop puts a separator before each field, so the empty third field shows as two
    // separators in a row and the empty last one as a separator at the end.
    const std::wstring separator = AsciiWidened(kFieldSeparator);
    std::wstring text = AsciiWidened(kNoticeTag);
    for (const wchar_t* field : {L"Music", L"1", L"", L"Title", L"Artist", L"Album", L""}) {
        text += separator + field;
    }
    return text;
}

// "media, messenger or players".
std::wstring SourceNames()
{
    std::vector<std::wstring> names;
    for (const FollowSource& source : kFollowSources) {
        names.emplace_back(source.name);
    }
    return NameList(names, L"or");
}

std::wstring Name(SendWord id) { return NameOf(SendTable(), id); }

// The sources of --from's value into the request, each flag on only when
// named; the problem when the value names none, one twice, or another word.
std::wstring TakeSources(std::wstring_view value, FollowRequest& request)
{
    const std::wstring from = Name(SendWord::From);
    // Cleared first, so that a flag found set further down can only mean a name given twice. On a
    // problem the flags stay half set, which does no harm because the caller drops the request.
    for (const FollowSource& source : kFollowSources) {
        request.*source.flag = false;
    }
    std::size_t start = 0;
    for (;;) {
        // Without a further comma find gives npos, and min turns that into the end of the value.
        // For "media,players" the first name ends at 5, the second starts at 6 and ends at 13, the
        // size, which ends the loop.
        const std::size_t end = std::min(value.find(kSourceSeparator, start), value.size());
        const std::wstring_view name = value.substr(start, end - start);
        const auto* named = std::find_if(std::begin(kFollowSources), std::end(kFollowSources),
                                         [name](const FollowSource& source) { return source.name == name; });
        // An empty name matches no source, so an empty value, "media," and ",media" are all
        // refused here.
        if (named == std::end(kFollowSources)) {
            return from + L" takes " + SourceNames() + L", separated by commas, not \"" + std::wstring(name) + L"\"";
        }
        if (request.*named->flag) {
            return from + L" names " + std::wstring(name) + L" twice";
        }
        request.*named->flag = true;
        if (end == value.size()) {
            return {};
        }
        start = end + 1;
    }
}

}  // namespace

const CommandTable<SendWord>& SendTable()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // good; parts of the text are put together at run time.
    static const CommandTable<SendWord> table{
        L"usage: trackbeacon-send [--8bit] play TITLE ARTIST ALBUM\n"
        L"       trackbeacon-send [--8bit] stop\n"
        L"       trackbeacon-send [--8bit] --raw TEXT\n"
        L"       trackbeacon-send --follow [--from SOURCES] [--app TEXT] [--skip-app NAME]... [--quiet]\n",
        L"Sends one announcement to TrackBeacon's window, as a media player does.",
        {
            {SendWord::Play, L"play", L"TITLE ARTIST ALBUM",
             L"a track plays: title, artist and album (any may be \"\")"},
            {SendWord::Stop, L"stop", L"", L"the player stopped"},
            {SendWord::Raw, L"--raw", L"TEXT",
             L"TEXT as it is; write the field separator as " + AsciiWidened(kFieldSeparator) +
                 L" (a backslash and the digit zero), e.g. " + RawExample()},
            {SendWord::EightBit, L"--8bit", L"",
             L"send 8-bit text in the ANSI code page, as older players do, instead of UTF-16; characters the "
             L"code page lacks become '?'"},
            {SendWord::Follow, L"--follow", L"",
             L"keep running and tell TrackBeacon what players play: the one Windows' media controls show, "
             L"players that announce to a messenger window under a tag TrackBeacon does not take, and VLC, "
             L"Winamp, AIMP, Kodi and Audacious, read from their windows and Kodi's JSON-RPC; one line per "
             L"announcement sent; Ctrl+C ends it"},
            {SendWord::From, L"--from", L"SOURCES",
             L"follow only these of the three, separated by commas: media (Windows' media session), messenger "
             L"(players that announce to a messenger window) and players (VLC, Winamp, AIMP, Kodi, Audacious), "
             L"e.g. --from media,players"},
            {SendWord::App, L"--app", L"TEXT", L"follow the media sessions whose app id holds TEXT (e.g. spotify)"},
            {SendWord::SkipApp, L"--skip-app", L"NAME",
             L"never follow the media sessions whose app id holds NAME, letter case ignored, not even the one "
             L"Windows calls current (e.g. chrome); may be given more than once"},
            {SendWord::Quiet, L"--quiet", L"", L"print no line per announcement"},
        },
        {
            {send_exit::kSent, L"sent (--follow: ended by Ctrl+C or its console closing)"},
            {send_exit::kNotRunning,
             L"TrackBeacon is not running (--follow: another --follow runs in this session, its window cannot be "
             L"made, or --from names media alone where Windows has no media session)"},
            {send_exit::kUsage, L"usage error; nothing was sent"},
            {send_exit::kNoAnswer, L"TrackBeacon did not answer within " + SecondsText(kAnswerTimeoutMs)},
        },
    };
    return table;
}

std::wstring SendUsage() { return UsageText(SendTable()); }

SendArguments ParseSendArguments(const std::vector<std::wstring>& arguments)
{
    SendArguments result;
    // Lives on after the loop, where it marks the command word, or the end when there is none.
    std::size_t index = 0;
    bool raw = false;
    bool eightBit = false;
    std::wstring rawText;
    // Options of --follow, given before or after it.
    bool from = false;
    bool app = false;
    bool skipApp = false;
    bool quiet = false;
    // The options come first; the first other word is the command.
    for (; index < arguments.size(); ++index) {
        const std::wstring& argument = arguments[index];
        // Looked for only among the options: an earlier problem is reported instead, and after
        // play such a word is simply a title, artist or album.
        if (AsksForHelp(argument)) {
            result.helpAsked = true;
            return result;
        }
        const CommandWord<SendWord>* word = FindWord(SendTable(), argument);
        if (word == nullptr) {
            // Any other unknown word ends the options and is judged below as the command.
            if (argument.starts_with(L"--")) {
                return Problem<SendArguments>(L"unknown option " + argument);
            }
            break;
        }
        // Tested ahead of the switch, because a break inside the switch would leave only the
        // switch and not the loop.
        if (word->id == SendWord::Play || word->id == SendWord::Stop) {
            break;
        }
        // Asks only whether another word follows, not what it looks like: --raw --quiet takes
        // "--quiet" as its TEXT.
        const bool hasValue = index + 1 < arguments.size();
        switch (word->id) {
        case SendWord::Play:
        case SendWord::Stop:
            break;  // the command, taken below
        case SendWord::EightBit:
            // Noted apart from the form so that the combination with --follow can be refused
            // below; giving it twice changes nothing.
            eightBit = true;
            result.request.form = PayloadForm::EightBit;
            break;
        case SendWord::Follow:
            result.follow = true;
            break;
        case SendWord::From: {
            if (from) {
                return Problem<SendArguments>(GivenTwice(*word));
            }
            if (!hasValue) {
                return Problem<SendArguments>(std::wstring(word->name) + L" needs " + SourceNames());
            }
            // The increment steps onto the value, and the loop's own then steps past it.
            const std::wstring problem = TakeSources(arguments[++index], result.followRequest);
            if (!problem.empty()) {
                return Problem<SendArguments>(problem);
            }
            from = true;
            break;
        }
        case SendWord::App:
            if (app) {
                return Problem<SendArguments>(GivenTwice(*word));
            }
            // An empty text is refused, as every string holds it and it would pick out nothing.
            // hasValue is tested first, which keeps the index in range.
            if (!hasValue || arguments[index + 1].empty()) {
                return Problem<SendArguments>(NeedsValue(*word));
            }
            app = true;
            result.followRequest.app = arguments[++index];
            break;
        case SendWord::SkipApp:
            if (!hasValue || arguments[index + 1].empty()) {
                return Problem<SendArguments>(NeedsValue(*word));
            }
            skipApp = true;
            // No check for a second one here: each name is added to the list.
            result.followRequest.skippedApps.push_back(arguments[++index]);
            break;
        case SendWord::Quiet:
            quiet = true;
            result.followRequest.quiet = true;
            break;
        case SendWord::Raw:
            if (raw) {
                return Problem<SendArguments>(GivenTwice(*word));
            }
            // Unlike --app, an empty TEXT is accepted.
            if (!hasValue) {
                return Problem<SendArguments>(NeedsValue(*word));
            }
            raw = true;
            rawText = arguments[++index];
            break;
        }
    }

    // Counts the command word itself too, so "stop" alone gives 1 and "play" with its three fields
    // gives 4.
    const std::size_t restCount = arguments.size() - index;
    if (result.follow) {
        if (raw || eightBit || restCount != 0) {
            return Problem<SendArguments>(Name(SendWord::Follow) + L" sends no announcement of its own: no command, " +
                                          Name(SendWord::Raw) + L" or " + Name(SendWord::EightBit) + L" with it");
        }
        // Can be judged only after the loop, since --from may come after the option it rules out,
        // as in --app spotify --from players.
        if ((app || skipApp) && !result.followRequest.media) {
            return Problem<SendArguments>(Name(app ? SendWord::App : SendWord::SkipApp) +
                                          L" chooses among media sessions; " + Name(SendWord::From) +
                                          L" without media follows none");
        }
        result.valid = true;
        return result;
    }
    if (from || app || skipApp || quiet) {
        // Names one option by this fixed order, not by the order given: --quiet --app spotify
        // complains of --app.
        const SendWord given = from      ? SendWord::From
                               : app     ? SendWord::App
                               : skipApp ? SendWord::SkipApp
                                         : SendWord::Quiet;
        return Problem<SendArguments>(Name(given) + L" needs " + Name(SendWord::Follow));
    }
    if (raw) {
        if (restCount != 0) {
            return Problem<SendArguments>(Name(SendWord::Raw) + L" takes no command besides its TEXT");
        }
        // Taken without the separator check that play's fields get, since raw text is meant to
        // carry separators.
        result.request.text = rawText;
        result.valid = true;
        return result;
    }
    if (restCount == 0) {
        return Problem<SendArguments>(L"no command given");
    }
    const CommandWord<SendWord>* command = FindWord(SendTable(), arguments[index]);
    // The table holds options as well as commands, so being found in it is not enough.
    if (command == nullptr || (command->id != SendWord::Play && command->id != SendWord::Stop)) {
        return Problem<SendArguments>(L"unknown command " + arguments[index]);
    }
    if (command->id == SendWord::Stop) {
        if (restCount != 1) {
            return Problem<SendArguments>(Name(SendWord::Stop) + L" takes no arguments");
        }
        result.request.text = StoppedAnnouncement();
    } else {
        // Fields left empty still have to be given as "", or the count falls short.
        if (restCount != 1 + kPlayFieldCount) {
            return Problem<SendArguments>(Name(SendWord::Play) + L" needs exactly TITLE, ARTIST and ALBUM");
        }
        const std::wstring& title = arguments[index + 1];
        const std::wstring& artist = arguments[index + 2];
        const std::wstring& album = arguments[index + 3];
        for (const std::wstring* field : {&title, &artist, &album}) {
            // A separator inside a field would split it in two and shift the fields after it.
            if (HoldsSeparator(*field)) {
                return Problem<SendArguments>(L"\"" + *field + L"\" holds " + AsciiWidened(kFieldSeparator) +
                                              L", the field separator; use " + Name(SendWord::Raw) +
                                              L" to send such text");
            }
        }
        result.request.text = PlayingAnnouncement(title, artist, album);
    }
    result.valid = true;
    return result;
}
