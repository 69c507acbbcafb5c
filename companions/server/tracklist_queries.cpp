/*
 * Turns query parameters into checked values, or into the words that say why they cannot be used.
 * Each function passes on a problem of the lookup first, then settles what an absent parameter
 * means, and only then judges the value. An empty problem means success, so callers look at it
 * before the other fields. PageViewOfQuery returns no values at all: it only checks that the
 * parameters are valid and fit together.
 */
#include "tracklist_queries.h"

#include "console_text.h"
#include "request_target.h"
#include "serve_limits.h"
#include "utc_time.h"

#include <optional>

namespace {

constexpr std::string_view kLimitParameter = "limit";
constexpr std::string_view kSinceParameter = "since";
constexpr std::string_view kViewParameter = "view";
constexpr std::string_view kCountParameter = "count";
constexpr std::string_view kServerStart = "start";
constexpr std::string_view kLineView = "line";
constexpr std::string_view kRecentView = "recent";
constexpr std::string_view kCardView = "card";
// The parts of the line and card views that ?NAME=0 leaves out.
constexpr std::string_view kPartParameters[] = {"cover", "progress", "marquee"};
constexpr std::string_view kPartOff = "0";
constexpr std::string_view kPartOn = "1";
// More digits than any bound here has, so that the value cannot overflow.
constexpr std::size_t kMaxCountDigits = 6;

// A whole number from 1 to most, in decimal digits only.
std::optional<std::size_t> CountIn(std::string_view text, std::size_t most)
{
    // Leading zeros count towards the length: "000005" gives 5, while "0000005" is refused
    // although its value is small.
    if (text.empty() || text.size() > kMaxCountDigits) {
        return std::nullopt;
    }
    std::size_t value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        // For "42" the value goes from 0 to 4, then to 4 * 10 + 2 = 42.
        value = value * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (value < 1 || value > most) {
        return std::nullopt;
    }
    return value;
}

std::string CountProblem(std::string_view name, std::size_t most)
{
    return "the parameter " + std::string(name) + " is a whole number from 1 to " + std::to_string(most);
}

}  // namespace

HistoryLimit HistoryLimitOfQuery(std::string_view query)
{
    const QueryValue found = FindQueryValue(query, kLimitParameter);
    if (!found.problem.empty()) {
        // The 0 only fills the field beside a problem; a limit that was accepted is at least 1.
        return {0, found.problem};
    }
    if (!found.value.has_value()) {
        return {kDefaultHistoryLimit, {}};
    }
    const std::optional<std::size_t> limit = CountIn(*found.value, kMaxHistoryLimit);
    if (!limit.has_value()) {
        return {0, CountProblem(kLimitParameter, kMaxHistoryLimit)};
    }
    return {*limit, {}};
}

ChapterSince ChapterSinceOfQuery(std::string_view query, UtcSeconds serverStart)
{
    const QueryValue found = FindQueryValue(query, kSinceParameter);
    if (!found.problem.empty()) {
        return {{}, false, found.problem};
    }
    // The flag records that the server's own start was chosen; a time given in the query leaves it
    // false even if it equals serverStart.
    if (!found.value.has_value() || *found.value == kServerStart) {
        return {serverStart, true, {}};
    }
    // The time parser takes wide text, so bytes that do not convert get an answer of their own
    // before it runs.
    const std::optional<std::wstring> text = FromUtf8(*found.value);
    if (!text.has_value()) {
        return {{}, false, "the parameter since is not UTF-8"};
    }
    const GivenTime given = ParseGivenTime(*text);
    if (!given.time.has_value()) {
        return {{}, false, "the parameter since is \"start\" or an ISO 8601 time: " + ToUtf8(given.problem)};
    }
    return {*given.time, false, {}};
}

PageView PageViewOfQuery(std::string_view query)
{
    const QueryValue view = FindQueryValue(query, kViewParameter);
    if (!view.problem.empty()) {
        return {view.problem};
    }
    // An absent view leaves this false and so follows the rules of the line view: the part
    // parameters may be given, count may not.
    const bool recent = view.value.has_value() && *view.value == kRecentView;
    if (view.value.has_value() && !recent && *view.value != kLineView && *view.value != kCardView) {
        return {"the parameter view is \"line\", \"card\" or \"recent\""};
    }
    for (const std::string_view name : kPartParameters) {
        const QueryValue part = FindQueryValue(query, name);
        if (!part.problem.empty()) {
            return {part.problem};
        }
        if (!part.value.has_value()) {
            continue;
        }
        // The value is judged before the view: view=recent&cover=2 is told about the 2,
        // view=recent&cover=1 about the view. Even cover=0 is refused with the recent view.
        if (*part.value != kPartOff && *part.value != kPartOn) {
            return {"the parameter " + std::string(name) + " is 0 (leave it out) or 1 (show it)"};
        }
        if (recent) {
            return {"the parameter " + std::string(name) + " goes with view=line or view=card"};
        }
    }
    const QueryValue count = FindQueryValue(query, kCountParameter);
    if (!count.problem.empty()) {
        return {count.problem};
    }
    if (count.value.has_value()) {
        // Here the view is judged first, so view=line&count=abc is told about the view and not
        // about the number.
        if (!recent) {
            return {"the parameter count goes with view=recent"};
        }
        // The number is only tested and then dropped; success is the empty problem below.
        if (!CountIn(*count.value, kMaxRecentCount).has_value()) {
            return {CountProblem(kCountParameter, kMaxRecentCount)};
        }
    }
    return {};
}
