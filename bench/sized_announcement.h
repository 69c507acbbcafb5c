// Announcements of a chosen byte count for the throughput and memory
// benchmarks: the fixed fields of a typical announcement, then title, artist
// and album sharing the rest, so that narrowing, the separator search and the
// widening each cover (nearly) the whole payload.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum class PayloadForm {
    EightBit,  // one byte per character
    Utf16,     // UTF-16LE, terminating NUL counted
};

inline constexpr std::string_view kLeadingFields = "ZUNE\\0Music\\01\\0{0} - {1}\\0";
inline constexpr std::string_view kSeparator = "\\0";
inline constexpr std::size_t kTrackFieldCount = 3;

inline const char* FormName(PayloadForm form)
{
    return form == PayloadForm::Utf16 ? "UTF-16LE" : "8-bit";
}

inline std::size_t Stride(PayloadForm form)
{
    return form == PayloadForm::Utf16 ? 2 : 1;
}

// byteCount must leave room for the fixed fields; for UTF-16 it is even.
inline std::string SizedAnnouncement(std::size_t byteCount, PayloadForm form)
{
    const std::size_t unitCount = byteCount / Stride(form);
    const std::size_t terminatorUnits = form == PayloadForm::Utf16 ? 1 : 0;
    const std::size_t fixedUnits = kLeadingFields.size() + kTrackFieldCount * kSeparator.size() + terminatorUnits;
    const std::size_t roomUnits = unitCount - fixedUnits;

    std::string text(kLeadingFields);
    for (std::size_t field = 0; field < kTrackFieldCount; ++field) {
        const std::size_t fieldUnits =
            roomUnits / kTrackFieldCount + (field + 1 == kTrackFieldCount ? roomUnits % kTrackFieldCount : 0);
        for (std::size_t i = 0; i < fieldUnits; ++i) {
            // Words of ordinary letters: no backslash, no NUL.
            text += (i % 8 == 7) ? ' ' : static_cast<char>('a' + (i + field) % 26);
        }
        text += kSeparator;
    }
    if (form == PayloadForm::EightBit) {
        return text;
    }
    std::string bytes;
    bytes.reserve(byteCount);
    for (const char character : text) {
        bytes += character;
        bytes += '\0';
    }
    bytes.append(2, '\0');
    return bytes;
}
