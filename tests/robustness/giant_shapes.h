// Announcements of a chosen, giant byte count, and what a reader must find
// after each: the same shapes go to the parser on the host, to a receiver
// window inside the test process, and to TrackBeacon.exe across processes.
#pragma once

#include "support/payload.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace giant {

inline constexpr std::size_t kMiB = 1024 * 1024;
inline constexpr std::size_t kInProcessByteCount = 256 * kMiB;
// Wine 8 does not deliver a cross-process WM_COPYDATA of 2 MiB or more.
inline constexpr std::size_t kLargestDeliveredByteCount = 2000 * 1024;

enum class Outcome { NoNotice, Stopped, Playing };

struct Expected {
    Outcome outcome;
    std::wstring title, artist, album;
};

struct Shape {
    const char* name;
    std::string (*make)(std::size_t byteCount);
    Expected (*expected)(std::size_t byteCount);
    // Shapes whose every field runs to the end of the text store three
    // copies of it, widened: they are sent at most this large.
    std::size_t largestByteCount;
};

// UTF-16LE code units of one character, `unitCount` times.
inline std::string Utf16Run(char character, std::size_t unitCount)
{
    std::string bytes(unitCount * 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        bytes[i] = character;
    }
    return bytes;
}

// The UTF-16LE form without its terminating NUL.
inline std::string Utf16Open(std::u16string_view text)
{
    std::string bytes = payload::Utf16(text);
    bytes.resize(bytes.size() - 2);
    return bytes;
}

inline constexpr std::u16string_view kTitleHead = u"ZUNE|Music|1|{0} - {1}|";
inline constexpr std::u16string_view kTitleTail = u"|Ar|Al|";

inline std::size_t FillingTitleUnits(std::size_t byteCount)
{
    return (byteCount - Utf16Open(kTitleHead).size() - payload::Utf16(kTitleTail).size()) / 2;
}

inline std::string FillingTitle(std::size_t byteCount)
{
    return Utf16Open(kTitleHead) + Utf16Run('x', FillingTitleUnits(byteCount)) + payload::Utf16(kTitleTail);
}

inline Expected FillingTitleExpected(std::size_t byteCount)
{
    return {Outcome::Playing, std::wstring(FillingTitleUnits(byteCount), L'x'), L"Ar", L"Al"};
}

inline constexpr std::u16string_view kOrdinaryFields = u"ZUNE|Music|1|{0}|T|Ar|Al|";

inline std::string TrailingJunk(std::size_t byteCount)
{
    const std::string head = Utf16Open(kOrdinaryFields);
    return head + Utf16Run('y', (byteCount - head.size()) / 2 - 1) + std::string(2, '\0');
}

inline Expected TrailingJunkExpected(std::size_t)
{
    return {Outcome::Playing, L"T", L"Ar", L"Al"};
}

inline std::string Untagged(std::size_t byteCount)
{
    const std::string head = payload::EightBit(u"zune|Music|1|{0}|T|Ar|Al|");
    return head + std::string(byteCount - head.size(), 'z');
}

inline Expected UntaggedExpected(std::size_t)
{
    return {Outcome::NoNotice, {}, {}, {}};
}

inline std::string PaddedStop(std::size_t byteCount)
{
    const std::string head = Utf16Open(u"ZUNE|Music|0||");
    return head + Utf16Run(' ', (byteCount - head.size()) / 2 - 1) + std::string(2, '\0');
}

inline Expected PaddedStopExpected(std::size_t)
{
    return {Outcome::Stopped, L"", L"", L""};
}

// No separator at all: each of the three fields is the text from index 1 to
// its end.
inline std::string TagOnly(std::size_t byteCount)
{
    return "ZUNE" + std::string(byteCount - 4, 'w');
}

inline Expected TagOnlyExpected(std::size_t byteCount)
{
    const std::wstring field = L"UNE" + std::wstring(byteCount - 4, L'w');
    return {Outcome::Playing, field, field, field};
}

inline constexpr Shape kShapes[] = {
    {"UTF-16LE, a title that fills the block", FillingTitle, FillingTitleExpected, kInProcessByteCount},
    {"UTF-16LE, ordinary fields and the rest after the album", TrailingJunk, TrailingJunkExpected,
     kInProcessByteCount},
    {"8-bit without the tag", Untagged, UntaggedExpected, kInProcessByteCount},
    {"UTF-16LE stop padded with spaces", PaddedStop, PaddedStopExpected, kInProcessByteCount},
    {"8-bit, the tag and no separator", TagOnly, TagOnlyExpected, 32 * kMiB},
};

inline std::size_t SizeFor(const Shape& shape, std::size_t byteCount)
{
    return std::min(byteCount, shape.largestByteCount);
}

}  // namespace giant
