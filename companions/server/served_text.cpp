#include "served_text.h"

#include "console_text.h"
#include "json_text.h"
#include "request_target.h"

#include <windows.h>

#include <optional>

namespace {

constexpr std::string_view kTemplateParameter = "template";

std::optional<std::wstring> WideFromUtf8(std::string_view text)
{
    if (text.empty()) {
        return std::wstring{};
    }
    const int byteCount = static_cast<int>(text.size());
    const int unitCount = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), byteCount, nullptr, 0);
    if (unitCount <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(unitCount), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), byteCount, wide.data(), unitCount);
    return wide;
}

}  // namespace

RequestedTemplate TemplateOfQuery(std::string_view query)
{
    RequestedTemplate result;
    const QueryValue found = FindQueryValue(query, kTemplateParameter);
    if (!found.problem.empty()) {
        result.problem = found.problem;
        return result;
    }
    std::wstring text = kDefaultFileTemplate;
    if (found.value.has_value()) {
        const std::optional<std::wstring> wide = WideFromUtf8(*found.value);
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

std::string StatusJson(const StatusReport& report) { return ToUtf8(JsonObject(report)); }

std::string StatusLine(const StatusReport& report, const LineTemplate& lineTemplate)
{
    return ToUtf8(TemplateLine(lineTemplate, report));
}

std::string StatusEventData(const StatusReport& report, const LineTemplate& lineTemplate)
{
    std::wstring object = JsonObject(report);
    // The object ends with its closing brace; "line" goes in before it.
    object.pop_back();
    object += L",\"line\":" + JsonString(TemplateLine(lineTemplate, report)) + L"}";
    return ToUtf8(object);
}
