// Announcement payloads as a player sends them, written the readable way:
// '|' stands for the field separator (backslash, digit zero).
#pragma once

#include <string>
#include <string_view>

namespace payload {

// The text with every '|' replaced by the two-character separator.
inline std::u16string Expand(std::u16string_view text)
{
    std::u16string expanded;
    for (const char16_t unit : text) {
        if (unit == u'|') {
            expanded += u"\\0";
        } else {
            expanded += unit;
        }
    }
    return expanded;
}

// The 8-bit form: one byte per character. Every unit must be below 0x100.
inline std::string EightBit(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : Expand(text)) {
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

// The form a player sends: UTF-16LE with the terminating NUL counted.
inline std::string Utf16(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : Expand(text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    bytes.append(2, '\0');
    return bytes;
}

}  // namespace payload
