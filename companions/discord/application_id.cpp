/*
 * Supplies the built-in application id and checks ids given as text, wide ones being narrowed
 * first and then held to the same rule.
 */
#include "application_id.h"

#include <algorithm>
#include <cstddef>

namespace {

// A snowflake is a 64-bit number.
constexpr std::size_t kMaxIdDigits = 20;

}  // namespace

std::string_view DefaultApplicationId()
{
    return TRACKBEACON_DISCORD_APP_ID;
}

bool IsApplicationIdShaped(std::string_view id)
{
    return !id.empty() && id.size() <= kMaxIdDigits &&
           std::all_of(id.begin(), id.end(), [](char digit) { return digit >= '0' && digit <= '9'; });
}

std::optional<std::string> ApplicationIdOf(std::wstring_view id)
{
    std::string narrow;
    for (const wchar_t unit : id) {
        // Tested before the cast, which could cut another character down to a digit: U+0131 would
        // become 0x31, '1'.
        if (unit < L'0' || unit > L'9') {
            return std::nullopt;
        }
        narrow += static_cast<char>(unit);
    }
    if (!IsApplicationIdShaped(narrow)) {
        return std::nullopt;
    }
    return narrow;
}
