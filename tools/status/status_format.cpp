/*
 * Turns a TrackStatus into text in three forms: readable lines, a line from a template, and a JSON
 * object. The template code rests on one walker, Expand: TemplateProblem and MakeTemplate run it
 * without a status, to check the text and to see whether it names {playing}, and TemplateLine runs
 * it with a status to fill the text in. A template should pass TemplateProblem first, because
 * MakeTemplate and TemplateLine drop the problem that Expand returns.
 */
#include "status_format.h"

#include "json_text.h"

#include <array>

namespace {

constexpr std::wstring_view kTrue = L"true";
constexpr std::wstring_view kFalse = L"false";

enum class Field { Title, Artist, Album, Playing };

struct Placeholder {
    std::wstring_view name;  // between the braces
    Field field;
};

// A new field needs a row here, a case in FieldText and a mention in Expand's message about
// unknown fields.
constexpr std::array kPlaceholders{
    Placeholder{L"title", Field::Title},
    Placeholder{L"artist", Field::Artist},
    Placeholder{L"album", Field::Album},
    Placeholder{L"playing", Field::Playing},
};

const Placeholder* FindPlaceholder(std::wstring_view name)
{
    for (const Placeholder& placeholder : kPlaceholders) {
        if (placeholder.name == name) {
            return &placeholder;
        }
    }
    return nullptr;
}

// For the three texts the view points into status, which must outlive it.
std::wstring_view FieldText(Field field, const TrackStatus& status)
{
    switch (field) {
    case Field::Title:
        return status.title;
    case Field::Artist:
        return status.artist;
    case Field::Album:
        return status.album;
    case Field::Playing:
        return status.playing ? kTrue : kFalse;
    }
    return {};
}

// Walks the template once; with a status it fills it in, without it only
// checks it. Returns the problem, or an empty string.
std::wstring Expand(std::wstring_view text, const TrackStatus* status, std::wstring* out, bool* namesPlaying)
{
    for (std::size_t index = 0; index < text.size(); ++index) {
        const wchar_t unit = text[index];
        // Doubled braces are tested before single ones, or {{ would open a field. With the title
        // Rain, {{{title}}} gives {Rain}: the first pair becomes {, the field is filled in, and
        // the last pair becomes }.
        if ((unit == L'{' || unit == L'}') && index + 1 < text.size() && text[index + 1] == unit) {
            if (out != nullptr) {
                *out += unit;
            }
            ++index;
            continue;
        }
        if (unit == L'}') {
            return L"a lone } in the template (write }} for a brace)";
        }
        if (unit != L'{') {
            if (out != nullptr) {
                *out += unit;
            }
            continue;
        }
        const std::size_t close = text.find(L'}', index + 1);
        if (close == std::wstring_view::npos) {
            return L"a { without its } in the template (write {{ for a brace)";
        }
        const std::wstring_view name = text.substr(index + 1, close - index - 1);
        const Placeholder* placeholder = FindPlaceholder(name);
        // The name must match exactly, so {Title} and {} are both unknown.
        if (placeholder == nullptr) {
            return L"unknown field {" + std::wstring(name) + L"} in the template (known: {title} {artist} {album} {playing})";
        }
        if (placeholder->field == Field::Playing && namesPlaying != nullptr) {
            *namesPlaying = true;
        }
        if (out != nullptr && status != nullptr) {
            *out += FieldText(placeholder->field, *status);
        }
        // The loop's own step then moves past the closing brace.
        index = close;
    }
    return {};
}

}  // namespace

std::wstring TemplateProblem(std::wstring_view text)
{
    return Expand(text, nullptr, nullptr, nullptr);
}

LineTemplate MakeTemplate(std::wstring_view text)
{
    LineTemplate lineTemplate;
    lineTemplate.text = text;
    Expand(text, nullptr, nullptr, &lineTemplate.namesPlaying);
    return lineTemplate;
}

std::wstring ReadableLines(const TrackStatus& status)
{
    if (!status.playing) {
        return L"Stopped\n";
    }
    return L"Playing\nTitle:  " + status.title + L"\nArtist: " + status.artist + L"\nAlbum:  " + status.album +
           L"\n";
}

std::wstring TemplateLine(const LineTemplate& lineTemplate, const TrackStatus& status)
{
    // Without this a stop would still give the template's fixed text, such as the dash in {artist}
    // - {title}.
    if (!status.playing && !lineTemplate.namesPlaying) {
        return {};
    }
    std::wstring line;
    Expand(lineTemplate.text, &status, &line, nullptr);
    return line;
}

std::wstring JsonObject(const TrackStatus& status)
{
    // No quotes are put around the texts here, so JsonString has to supply them along with the
    // escapes.
    return L"{\"playing\":" + std::wstring(status.playing ? kTrue : kFalse) + L",\"title\":" +
           JsonString(status.title) + L",\"artist\":" + JsonString(status.artist) + L",\"album\":" +
           JsonString(status.album) + L"}";
}
