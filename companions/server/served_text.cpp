/*
 * Makes the UTF-8 texts that the routes and event streams send, from status reports and track
 * lines. The formatting works on wide strings and each result is converted once, at the end.
 * Templates come from the query and are checked first, so the other functions take a LineTemplate
 * that is ready for use.
 */
#include "served_text.h"

#include "console_text.h"
#include "json_text.h"
#include "request_target.h"
#include "served_cover.h"
#include "tracklist_text.h"

#include <windows.h>

#include <optional>

namespace {

constexpr std::string_view kTemplateParameter = "template";

}  // namespace

RequestedTemplate TemplateOfQuery(std::string_view query)
{
    RequestedTemplate result;
    const QueryValue found = FindQueryValue(query, kTemplateParameter);
    if (!found.problem.empty()) {
        result.problem = found.problem;
        return result;
    }
    // The default stands only when the parameter is absent. An empty "template=" replaces it and
    // goes through the same check below.
    std::wstring text = kDefaultFileTemplate;
    if (found.value.has_value()) {
        const std::optional<std::wstring> wide = FromUtf8(*found.value);
        if (!wide.has_value()) {
            result.problem = "the template is not UTF-8";
            return result;
        }
        text = *wide;
    }
    const std::wstring problem = TemplateProblem(text);
    if (!problem.empty()) {
        result.problem = ToUtf8(problem);
        return result;
    }
    result.lineTemplate = MakeTemplate(text);
    return result;
}

std::string StatusJson(const StatusReport& report) { return ToUtf8(JsonObject(report, kCoverRouteName)); }

std::string StatusLine(const StatusReport& report, const LineTemplate& lineTemplate)
{
    return ToUtf8(TemplateLine(lineTemplate, report));
}

std::string StatusEventData(const StatusReport& report, const LineTemplate& lineTemplate)
{
    // The object must end in its brace and hold at least one member, or the added comma would
    // break the JSON: {"a":1} loses its brace and becomes {"a":1,"line":"x"}.
    std::wstring object = JsonObject(report, kCoverRouteName);
    // The object ends with its closing brace; "line" goes in before it.
    object.pop_back();
    object += L",\"line\":" + JsonString(TemplateLine(lineTemplate, report)) + L"}";
    return ToUtf8(object);
}

std::string TrackLineJson(const TrackLine& line, const LineTemplate& lineTemplate)
{
    return ToUtf8(LineJson(line, lineTemplate));
}

std::string HistoryJson(const std::vector<TrackLine>& lines, const LineTemplate& lineTemplate)
{
    std::wstring array = L"[";
    // Walks the lines backwards, so A, B, C come out as [C,B,A]. The comma goes before every
    // element but the first one written, and no lines give [].
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line != lines.rbegin()) {
            array += L",";
        }
        array += LineJson(*line, lineTemplate);
    }
    return ToUtf8(array + L"]");
}

std::string ChapterBody(const std::vector<TrackLine>& lines, UtcSeconds since, bool carryOver,
                        const LineTemplate& lineTemplate)
{
    return ToUtf8(ChapterText(lines, since, carryOver, lineTemplate));
}
