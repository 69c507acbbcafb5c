/*
 * Converts between UtcSeconds and text. Both parsers move one position, at, through the text with
 * Digits and Skip, gather the numbers in a Civil and let TimeOf check their ranges.
 * ParseStoredTime accepts one fixed form and gives no reason for a refusal, while ParseGivenTime
 * accepts several, applies the zone offset and explains what is wrong.
 */
#include "utc_time.h"

#include <cstdio>

namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr int kMaxHour = 23;
constexpr int kMaxMinute = 59;
constexpr int kMaxSecond = 59;
// Offsets of real zones lie within ±14 hours.
constexpr int kMaxOffsetHour = 14;

constexpr wchar_t kTimeExample[] = L"e.g. 2026-12-18T16:30:05Z";

// Reads `count` decimal digits at `at`, moving past them; none when any is not
// a digit.
template <typename Char>
std::optional<int> Digits(std::basic_string_view<Char> text, std::size_t& at, std::size_t count)
{
    // Checked before the loop, so that text[index] stays inside the view.
    if (text.size() < at + count) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t index = at; index < at + count; ++index) {
        const Char digit = text[index];
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<int>(digit - '0');
    }
    // Moved only on success; after a failure at still points to the start of the number. "07"
    // gives 0, then 0 * 10 + 7 = 7.
    at += count;
    return value;
}

template <typename Char>
bool Skip(std::basic_string_view<Char> text, std::size_t& at, Char expected)
{
    if (at < text.size() && text[at] == expected) {
        ++at;
        return true;
    }
    return false;
}

struct Civil {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

std::optional<UtcSeconds> TimeOf(const Civil& civil)
{
    const std::chrono::year_month_day date{std::chrono::year{civil.year},
                                           std::chrono::month{static_cast<unsigned>(civil.month)},
                                           std::chrono::day{static_cast<unsigned>(civil.day)}};
    // Upper bounds are enough, as Digits cannot give a negative number. ok() refuses dates such as
    // 30 February, and a leap second written as 60 is refused as well.
    if (!date.ok() || civil.hour > kMaxHour || civil.minute > kMaxMinute || civil.second > kMaxSecond) {
        return std::nullopt;
    }
    return UtcSeconds{std::chrono::sys_days{date}.time_since_epoch() + hours{civil.hour} + minutes{civil.minute} +
                      seconds{civil.second}};
}

// YYYY-MM-DD at `at`.
template <typename Char>
bool ReadDate(std::basic_string_view<Char> text, std::size_t& at, Civil& civil)
{
    const auto year = Digits(text, at, 4);
    if (!year || !Skip(text, at, Char('-'))) {
        return false;
    }
    const auto month = Digits(text, at, 2);
    if (!month || !Skip(text, at, Char('-'))) {
        return false;
    }
    const auto day = Digits(text, at, 2);
    if (!day) {
        return false;
    }
    civil.year = *year;
    civil.month = *month;
    civil.day = *day;
    return true;
}

}  // namespace

std::string StoredTime(UtcSeconds time)
{
    // floor and not a plain cast, which would round towards zero: for times before 1970 the day
    // would be one too late and the clock negative.
    const std::chrono::sys_days day = std::chrono::floor<days>(time);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{time - day};
    // One more than the text, for the terminating null that snprintf writes.
    char text[kStoredTimeLength + 1] = {};
    std::snprintf(text, sizeof(text), "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<UtcSeconds> ParseStoredTime(std::string_view text)
{
    // With the length fixed at 20, the fields below use up the whole text (10 for the date, 10 for
    // T, time and Z), so no check for trailing text is needed.
    if (text.size() != kStoredTimeLength) {
        return std::nullopt;
    }
    Civil civil;
    std::size_t at = 0;
    if (!ReadDate(text, at, civil) || !Skip(text, at, 'T')) {
        return std::nullopt;
    }
    const auto hour = Digits(text, at, 2);
    const bool firstColon = Skip(text, at, ':');
    const auto minute = Digits(text, at, 2);
    const bool secondColon = Skip(text, at, ':');
    const auto second = Digits(text, at, 2);
    // The parts are read first and judged together here. A failed step leaves at where it was, and
    // its empty result or false is caught by this test.
    if (!hour || !firstColon || !minute || !secondColon || !second || !Skip(text, at, 'Z')) {
        return std::nullopt;
    }
    civil.hour = *hour;
    civil.minute = *minute;
    civil.second = *second;
    return TimeOf(civil);
}

GivenTime ParseGivenTime(std::wstring_view text)
{
    // Puts the example after each reason, so that whoever gave the time sees a valid form.
    const auto broken = [](std::wstring why) {
        return GivenTime{std::nullopt, std::move(why) + L" (" + kTimeExample + L")"};
    };
    Civil civil;
    std::size_t at = 0;
    if (!ReadDate(text, at, civil)) {
        return broken(L"a time begins with its date as YYYY-MM-DD");
    }
    // Skip moves at only on a match, so of the three separators at most one is consumed.
    if (!Skip(text, at, L'T') && !Skip(text, at, L't') && !Skip(text, at, L' ')) {
        return broken(L"the date is followed by T and the time of day");
    }
    const auto hour = Digits(text, at, 2);
    const bool colon = Skip(text, at, L':');
    const auto minute = Digits(text, at, 2);
    if (!hour || !colon || !minute) {
        return broken(L"the time of day is hh:mm or hh:mm:ss");
    }
    civil.hour = *hour;
    civil.minute = *minute;
    // Without seconds, civil.second keeps its 0: 16:30Z is 16:30:00.
    if (Skip(text, at, L':')) {
        const auto second = Digits(text, at, 2);
        if (!second) {
            return broken(L"the seconds are two digits");
        }
        civil.second = *second;
        if (Skip(text, at, L'.') || Skip(text, at, L',')) {
            const std::size_t fractionStart = at;
            // The fraction's digits are passed over without being kept, so 16:30:05.9 becomes
            // 16:30:05 and is not rounded up.
            while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
                ++at;
            }
            if (at == fractionStart) {
                return broken(L"a fraction of a second needs digits");
            }
        }
    }
    seconds offset{0};
    const bool utc = Skip(text, at, L'Z') || Skip(text, at, L'z');
    if (!utc && at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        const bool ahead = text[at] == L'+';
        ++at;
        const auto offsetHour = Digits(text, at, 2);
        // Stays 0 when the text ends after the hour, as in +01. If anything follows, two digits of
        // minutes are required: +0130 and +01:30 pass, +01: does not.
        std::optional<int> offsetMinute = 0;
        if (offsetHour && at < text.size()) {
            Skip(text, at, L':');
            offsetMinute = Digits(text, at, 2);
        }
        if (!offsetHour || !offsetMinute || *offsetHour > kMaxOffsetHour || *offsetMinute > kMaxMinute) {
            return broken(L"an offset is +hh:mm, +hhmm or +hh, at most 14 hours");
        }
        offset = hours{*offsetHour} + minutes{*offsetMinute};
        if (!ahead) {
            // Negated after hours and minutes are added, so the sign covers both: -05:30 is minus
            // 330 minutes. Subtracting that below turns 16:30 into 22:00 UTC.
            offset = -offset;
        }
    } else if (!utc && at == text.size()) {
        // Only for text that ends without a zone; other leftovers fall through to the check for
        // unexpected text.
        return broken(L"a time needs its zone: Z for UTC, or an offset such as +01:00");
    }
    if (at != text.size()) {
        return broken(L"unexpected text after the time");
    }
    // Checked before the offset is applied, so the date and time are judged as they were written.
    // The result may lie on another day: 23:30-01:00 is 00:30 UTC on the next.
    const std::optional<UtcSeconds> local = TimeOf(civil);
    if (!local) {
        return broken(L"no such date or time of day");
    }
    // 16:30+01:00 is 15:30 in UTC.
    return GivenTime{*local - offset, {}};
}
