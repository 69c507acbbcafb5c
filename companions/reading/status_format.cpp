/*
 * Turns a StatusReport into text in three shapes: readable lines, a line from a template, and a
 * JSON object. Templates go through Expand, a single walk that both checks and fills in, so
 * TemplateProblem and TemplateLine agree on what a template means. MakeTemplate and TemplateLine
 * drop the problem Expand returns, so a text from outside goes to TemplateProblem first. The
 * shapes differ while TrackBeacon is not running: the template line acts as after a stop, the
 * other two still show the stored values.
 */
#include "status_format.h"

#include "extras_timeline.h"
#include "json_text.h"
#include "unix_time.h"

#include <array>
#include <cstdio>
#include <iterator>

namespace {

// Spelled as JSON wants them; {playing} and {running} in a template give the same words.
constexpr std::wstring_view kTrue = L"true";
constexpr std::wstring_view kFalse = L"false";
constexpr std::wstring_view kNull = L"null";
constexpr wchar_t kNotRunningLine[] = L"TrackBeacon is not running\n";

// A new field needs a row in kPlaceholders, or no template can name it, and a case in FieldText,
// or it comes out empty.
enum class Field { Title, Artist, Album, Playing, Running, Updated, App, Position, Duration, Cover };

struct Placeholder {
    std::wstring_view name;  // between the braces
    Field field;
};

// The order here is the order in which KnownPlaceholders lists the names.
constexpr std::array kPlaceholders{
    Placeholder{L"title", Field::Title},     Placeholder{L"artist", Field::Artist},
    Placeholder{L"album", Field::Album},     Placeholder{L"playing", Field::Playing},
    Placeholder{L"running", Field::Running}, Placeholder{L"updated", Field::Updated},
    Placeholder{L"app", Field::App},         Placeholder{L"position", Field::Position},
    Placeholder{L"duration", Field::Duration}, Placeholder{L"cover", Field::Cover},
};

std::wstring_view Boolean(bool value) { return value ? kTrue : kFalse; }

// The match is exact: {Title} and { title } are both unknown. The pointer goes into the constant
// table, so it stays valid; null means no such name.
const Placeholder* FindPlaceholder(std::wstring_view name)
{
    for (const Placeholder& placeholder : kPlaceholders) {
        if (placeholder.name == name) {
            return &placeholder;
        }
    }
    return nullptr;
}

// What the placeholders are filled in from.
struct LineValues {
    // References, not copies: what they refer to must live until Expand returns. status and extras
    // stand beside report because TemplateLine swaps those two for empty ones while TrackBeacon is
    // not running, yet still takes running and updated from the report.
    const TrackStatus& status;
    const StatusReport& report;
    const ReportExtras& extras;
    std::uint64_t nowUnixMs;
};

std::wstring FieldText(Field field, const LineValues& values)
{
    const std::optional<ExtrasTimeline>& timeline = values.extras.timeline;
    switch (field) {
    case Field::Title:
        return values.status.title;
    case Field::Artist:
        return values.status.artist;
    case Field::Album:
        return values.status.album;
    case Field::Playing:
        return std::wstring(Boolean(values.status.playing));
    case Field::Running:
        return std::wstring(Boolean(values.report.running));
    case Field::Updated:
        return values.report.updated.value_or(std::wstring());
    case Field::App:
        return values.extras.app;
    case Field::Position:
        // Where the track is as the line is made, not where it was when the
        // player last said so.
        return timeline ? MinutesAndSeconds(PositionAt(*timeline, values.nowUnixMs)) : std::wstring();
    case Field::Duration:
        return timeline ? MinutesAndSeconds(timeline->durationMs) : std::wstring();
    // The path in every case; the hash and a server's route appear only in the JSON.
    case Field::Cover:
        return values.extras.cover ? values.extras.cover->path : std::wstring();
    }
    // Reached only by a value outside the enum, as each case returns.
    return {};
}

// The rate as a JSON number: 1.0 at normal speed, 1.25, 0.5, 0.0.
std::wstring RateNumber(std::uint32_t ratePercent)
{
    wchar_t text[32] = {};
    // With a normal rate of 100, 150 leaves 50, which the first branch shortens to one digit: 1.5.
    // A rate of 100 leaves 0 and still gives 1.0, never a bare 1.
    const std::uint32_t hundredths = ratePercent % kNormalRatePercent;
    if (hundredths % 10 == 0) {
        swprintf(text, std::size(text), L"%u.%u", ratePercent / kNormalRatePercent, hundredths / 10);
    } else {
        // The padding keeps the place of the digit: 105 leaves 5 and must become 1.05, not 1.5.
        swprintf(text, std::size(text), L"%u.%02u", ratePercent / kNormalRatePercent, hundredths);
    }
    return text;
}

// Zero is a known number and is written as 0; only an absent one becomes null.
std::wstring JsonNumberOrNull(const std::optional<std::uint64_t>& number)
{
    return number ? std::to_wstring(*number) : std::wstring(kNull);
}

std::wstring JsonStringOrNull(const std::optional<std::wstring>& text)
{
    return text ? JsonString(*text) : std::wstring(kNull);
}

// The extras' fields, each after a comma: app, cover, duration_ms,
// position_ms, position_at, rate; null where unknown.
std::wstring ExtrasFields(const ReportExtras& extras, std::wstring_view coverRoute)
{
    const std::optional<ExtrasTimeline>& timeline = extras.timeline;
    // Chosen unquoted here, as a path or as the route with the hash, and quoted once below by
    // JsonStringOrNull. A route of /cover and a hash of ab12 give /cover?v=ab12.
    std::optional<std::wstring> cover;
    if (extras.cover) {
        cover = coverRoute.empty() ? extras.cover->path
                                   : std::wstring(coverRoute) + kCoverVersionQuery + extras.cover->hash;
    }
    // The leading comma lets JsonObject append this straight after its own fields. An unknown app
    // is an empty text, not an absent one, so it is turned into nullopt first to come out as null.
    // position_ms is the stored position, not moved on to now as {position} is; position_at and
    // rate let the reader do that. position_at is also null when its time cannot be shown as a
    // date.
    return L",\"app\":" + JsonStringOrNull(extras.app.empty() ? std::nullopt : std::optional(extras.app)) +
           L",\"cover\":" + JsonStringOrNull(cover) + L",\"duration_ms\":" +
           JsonNumberOrNull(timeline ? std::optional(timeline->durationMs) : std::nullopt) +
           L",\"position_ms\":" + JsonNumberOrNull(timeline ? std::optional(timeline->positionMs) : std::nullopt) +
           L",\"position_at\":" + JsonStringOrNull(timeline ? IsoTimeOfUnixMs(timeline->positionAtUnixMs) : std::nullopt) +
           L",\"rate\":" + (timeline ? RateNumber(timeline->ratePercent) : std::wstring(kNull));
}

}  // namespace

std::wstring KnownPlaceholders()
{
    std::wstring names;
    for (const Placeholder& placeholder : kPlaceholders) {
        // Only the first name goes without a space in front, as names is still empty then.
        names += (names.empty() ? L"{" : L" {") + std::wstring(placeholder.name) + L"}";
    }
    return names;
}

namespace {

// Walks the template once; with values it fills it in, without them only
// checks it. Returns the problem, or an empty string.
std::wstring Expand(std::wstring_view text, const LineValues* values, std::wstring* out, bool* namesPlaying)
{
    // Each round handles one plain character, one doubled brace or one whole placeholder. At a
    // problem the walk ends there: out keeps what was added before it, and a {playing} further on
    // goes unnoticed.
    for (std::size_t index = 0; index < text.size(); ++index) {
        const wchar_t unit = text[index];
        // Doubled braces are tested before single ones, or {{ would open a placeholder. {{title}}
        // gives the plain text {title}, while {{{title}}} gives the title between braces.
        if ((unit == L'{' || unit == L'}') && index + 1 < text.size() && text[index + 1] == unit) {
            if (out != nullptr) {
                *out += unit;
            }
            // Steps over the second brace of the pair; the loop's own step then moves past it.
            ++index;
            continue;
        }
        // The } that closes a placeholder does not get here, because index has already jumped to
        // it.
        if (unit == L'}') {
            return L"a lone } in the template (write }} for a brace)";
        }
        if (unit != L'{') {
            if (out != nullptr) {
                *out += unit;
            }
            continue;
        }
        // The first } ends the name, whatever lies between: {} has an empty name and {a{title} the
        // name a{title, and both are reported as unknown.
        const std::size_t close = text.find(L'}', index + 1);
        if (close == std::wstring_view::npos) {
            return L"a { without its } in the template (write {{ for a brace)";
        }
        const std::wstring_view name = text.substr(index + 1, close - index - 1);
        const Placeholder* placeholder = FindPlaceholder(name);
        if (placeholder == nullptr) {
            return L"unknown field {" + std::wstring(name) + L"} in the template (known: " + KnownPlaceholders() +
                   L")";
        }
        if (placeholder->field == Field::Playing && namesPlaying != nullptr) {
            *namesPlaying = true;
        }
        if (out != nullptr && values != nullptr) {
            *out += FieldText(placeholder->field, *values);
        }
        // Lands on the closing brace, so that the loop goes on with the character after it.
        index = close;
    }
    return {};
}

}  // namespace

std::wstring TemplateProblem(std::wstring_view text)
{
    return Expand(text, nullptr, nullptr, nullptr);
}

// Finds out once whether {playing} is named, so that TemplateLine need not search for it on every
// report. An escaped {{playing}} does not count. The text is copied, so the view may end after the
// call.
LineTemplate MakeTemplate(std::wstring_view text)
{
    LineTemplate lineTemplate;
    lineTemplate.text = text;
    Expand(text, nullptr, nullptr, &lineTemplate.namesPlaying);
    return lineTemplate;
}

std::wstring ReadProblem(const StatusRead& read)
{
    switch (read.state) {
    case KeyState::Missing:
        return L"no status yet (TrackBeacon has not received an announcement)";
    case KeyState::Faulty:
        return L"the status key holds values TrackBeacon did not write (" + read.fault + L")";
    case KeyState::Sound:
        break;
    }
    return {};
}

std::wstring ReadableLines(const StatusReport& report)
{
    const TrackStatus& status = report.read.status;
    std::wstring lines;
    // Tested before playing, since a missing or faulty key also has playing false and would
    // otherwise be shown as a plain "Stopped".
    if (report.read.state != KeyState::Sound) {
        lines = ReadProblem(report.read) + L"\n";
    } else if (!status.playing) {
        lines = L"Stopped\n";
    } else {
        lines = L"Playing\nTitle:  " + status.title + L"\nArtist: " + status.artist + L"\nAlbum:  " + status.album +
                L"\n";
        if (!report.extras.app.empty()) {
            lines += L"App:    " + report.extras.app + L"\n";
        }
        // The position is moved on to the present moment, so two calls with the same report can
        // give different lines.
        if (report.extras.timeline) {
            lines += L"Time:   " + MinutesAndSeconds(PositionAt(*report.extras.timeline, UnixNowMs())) + L" / " +
                     MinutesAndSeconds(report.extras.timeline->durationMs) + L"\n";
        }
    }
    // Added to whatever came before, even a track: the stored values outlive the program that
    // wrote them.
    if (!report.running) {
        lines += kNotRunningLine;
    }
    return lines;
}

std::wstring TemplateLine(const LineTemplate& lineTemplate, const StatusReport& report)
{
    return TemplateLine(lineTemplate, report, UnixNowMs());
}

std::wstring TemplateLine(const LineTemplate& lineTemplate, const StatusReport& report, std::uint64_t nowUnixMs)
{
    // Without TrackBeacon nothing is current: the line of a stop.
    const TrackStatus stopped;
    const ReportExtras none;
    const TrackStatus& status = report.running ? report.read.status : stopped;
    const ReportExtras& extras = report.running ? report.extras : none;
    // Without this the default template would leave a bare " - " after a stop instead of an empty
    // line. A template that names {playing} goes on: "{playing}|{title}" gives "false|".
    if (!status.playing && !lineTemplate.namesPlaying) {
        return {};
    }
    std::wstring line;
    // The real report goes in beside the replaced status and extras, so {running} says false and
    // {updated} still gives the key's time.
    const LineValues values{status, report, extras, nowUnixMs};
    Expand(lineTemplate.text, &values, &line, nullptr);
    return line;
}

// The read's state and fault are not written: a missing or faulty key looks like a stop, with
// playing false and empty texts. A page that wants only current tracks has to look at running as
// well as playing.
std::wstring JsonObject(const StatusReport& report, std::wstring_view coverRoute)
{
    const TrackStatus& status = report.read.status;
    return L"{\"playing\":" + std::wstring(Boolean(status.playing)) + L",\"title\":" + JsonString(status.title) +
           L",\"artist\":" + JsonString(status.artist) + L",\"album\":" + JsonString(status.album) +
           L",\"running\":" + std::wstring(Boolean(report.running)) + L",\"updated\":" +
           (report.updated ? JsonString(*report.updated) : std::wstring(kNull)) +
           ExtrasFields(report.extras, coverRoute) + L"}";
}
