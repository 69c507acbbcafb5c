// The ANSI code page that 8-bit text is widened through in this test process.
// Under Wine it follows the locale the process was started in, so a test whose
// expected text depends on it pins it in its CTest registration
// (TRACKBEACON_TEST_ACP and a locale that gives that page) and runs the rows
// of another page only where this process really has that page.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace code_page {

// The rows of a table that hold no byte above 0x7F widen alike in every
// ANSI code page.
inline constexpr std::uint32_t kAny = 0;
inline constexpr std::uint32_t kWesternEuropean = 1252;
inline constexpr char kPinVariable[] = "TRACKBEACON_TEST_ACP";

// The active code page; the host build's stand-in is always 1252.
inline std::uint32_t Active()
{
#ifdef _WIN32
    return GetACP();
#else
    return kWesternEuropean;
#endif
}

// The page this run's registration pins, if it pins one.
inline std::optional<std::uint32_t> Pinned()
{
    const char* value = std::getenv(kPinVariable);
    if (value == nullptr) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
}

// Whether a row that needs `page` can be checked here.
inline bool Holds(std::uint32_t page)
{
    return page == kAny || page == Active();
}

// Empty when the pinned page, if any, is the active one; else what is wrong.
inline std::string PinProblem()
{
    const auto pinned = Pinned();
    if (pinned && *pinned != Active()) {
        return std::string(kPinVariable) + " pins code page " + std::to_string(*pinned) +
               ", but this process widens through " + std::to_string(Active()) +
               ": the locale of the run does not give the pinned page";
    }
    return {};
}

}  // namespace code_page
