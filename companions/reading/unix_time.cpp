/*
 * Converts the system clock to Unix milliseconds, and milliseconds to text. The arithmetic is
 * unsigned, so ranges are checked before a result could wrap around.
 */
#include "unix_time.h"

#include <windows.h>

#include <cstdio>
#include <iterator>

namespace {

// FILETIME counts 100 ns from 1601; Unix time counts from 1970.
constexpr std::uint64_t kFileTimeUnitsPerMs = 10'000;
// The 134,774 days from 1601 to 1970, times 86,400 seconds, in milliseconds.
constexpr std::uint64_t kUnixEpochAsFileTimeMs = 11'644'473'600'000;
// Past this a time in ms is no FILETIME's (and no year a system shows).
constexpr std::uint64_t kMaxUnixMs = UINT64_MAX / kFileTimeUnitsPerMs - kUnixEpochAsFileTimeMs;
constexpr std::uint64_t kMsPerSecond = 1000;
constexpr std::uint64_t kSecondsPerMinute = 60;

}  // namespace

std::uint64_t UnixNowMs()
{
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    const std::uint64_t units = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    const std::uint64_t ms = units / kFileTimeUnitsPerMs;
    // A clock set before 1970 gives 0 instead of a huge wrapped number.
    return ms > kUnixEpochAsFileTimeMs ? ms - kUnixEpochAsFileTimeMs : 0;
}

std::optional<std::wstring> IsoTimeOfUnixMs(std::uint64_t unixMs)
{
    // Keeps the sum and the product below within 64 bits.
    if (unixMs > kMaxUnixMs) {
        return std::nullopt;
    }
    const std::uint64_t units = (unixMs + kUnixEpochAsFileTimeMs) * kFileTimeUnitsPerMs;
    const FILETIME time{static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
    SYSTEMTIME utc{};
    // A second limit: the system refuses a FILETIME with its top bit set, which the check above
    // lets through.
    if (!FileTimeToSystemTime(&time, &utc)) {
        return std::nullopt;
    }
    wchar_t text[40] = {};
    swprintf(text, std::size(text), L"%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", utc.wYear, utc.wMonth, utc.wDay,
             utc.wHour, utc.wMinute, utc.wSecond, utc.wMilliseconds);
    return std::wstring(text);
}

std::wstring MinutesAndSeconds(std::uint64_t ms)
{
    // Fractions are cut, not rounded: 245,900 ms is 245 seconds, shown as 4:05.
    const std::uint64_t seconds = ms / kMsPerSecond;
    wchar_t text[32] = {};
    swprintf(text, std::size(text), L"%llu:%02llu", static_cast<unsigned long long>(seconds / kSecondsPerMinute),
             static_cast<unsigned long long>(seconds % kSecondsPerMinute));
    return std::wstring(text);
}
