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
