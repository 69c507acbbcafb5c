/*
 * Turns arbitrary UTF-16 into a display field within fixed length bounds, and UTF-16 into UTF-8.
 * FittedField works in a set order: trim, mend surrogates, pad if too short, cut if too long.
 * Padding and cutting rely on the mending before them, because both recognise a pair by its low
 * half alone. Utf8 mends lone surrogates itself, so it takes text that has not been through
 * FittedField.
 */
#include "field_text.h"

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
constexpr char32_t kSurrogateBase = 0x10000;
constexpr unsigned kSurrogateShift = 10;
constexpr char32_t kSurrogateMask = 0x3FF;
constexpr char32_t kLastOneByte = 0x7F;
constexpr char32_t kLastTwoBytes = 0x7FF;
constexpr char32_t kLastThreeBytes = 0xFFFF;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// What JavaScript's and Python's trims take from a string's ends, and every
// control character: none of them shows at an end.
bool IsTrimmed(char16_t unit)
{
    switch (unit) {
    case u'\u0020':
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
    case u'\uFEFF':
        return true;
    default:
        break;
    }
    // The ranges cover tab, newline and U+0085 among others. The last one stops at U+200A, just
    // short of kFieldPadding, so padding is not trimmable.
    return unit < u'\u0020' || (unit >= u'\u007F' && unit <= u'\u009F') || (unit >= u'\u2000' && unit <= u'\u200A');
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsTrimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsTrimmed(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Every surrogate paired: a lone one becomes U+FFFD.
std::u16string Paired(std::u16string_view text)
{
    std::u16string paired;
    paired.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char16_t unit = text[index];
        // A high half without a low half after it falls to the next branch, and the unit behind it
        // is then judged by itself: D83D 0041 becomes FFFD 0041.
        if (IsHighSurrogate(unit) && index + 1 < text.size() && IsLowSurrogate(text[index + 1])) {
            paired += unit;
            paired += text[++index];
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            paired += kReplacement;
        } else {
            paired += unit;
        }
    }
    return paired;
}

std::size_t CodePointCount(std::u16string_view paired)
{
    std::size_t count = 0;
    for (const char16_t unit : paired) {
        // A pair is counted by its high half, so D83D DE00 adds one. This holds only for text that
        // Paired has mended.
        count += IsLowSurrogate(unit) ? 0u : 1u;
    }
    return count;
}

}  // namespace

std::u16string FittedField(std::u16string_view text)
{
    std::u16string field = Paired(Trimmed(text));
    if (field.empty()) {
        return field;
    }
    if (CodePointCount(field) < kFieldMinCodePoints) {
        field += kFieldPadding;
    }
    if (field.size() > kFieldMaxUnitCount) {
        std::size_t keptUnitCount = kFieldMaxUnitCount - 1;  // room for the cut mark
        // This is the first unit to be dropped. With a pair at 126 and 127, keeping 127 units
        // would split it, so 126 are kept.
        if (IsLowSurrogate(field[keptUnitCount])) {
            --keptUnitCount;  // the pair's first half would be left alone
        }
        // The text was trimmed at its start, so something is left.
        field = std::u16string(Trimmed(std::u16string_view(field).substr(0, keptUnitCount)));
        // At most 127 units are left, so the mark fits. The trim above also removed white space
        // bared by the cut, so the mark directly follows shown text.
        field += kFieldCutMark;
    }
    return field;
}

std::string Utf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        char32_t point = text[index];
        if (IsHighSurrogate(text[index]) && index + 1 < text.size() && IsLowSurrogate(text[index + 1])) {
            // For D83D DE00: 0x3D shifted by 10 is 0xF400, plus 0x200 and the base gives 0x1F600.
            // The increment skips the low half already used.
            point = kSurrogateBase + ((point & kSurrogateMask) << kSurrogateShift) + (text[++index] & kSurrogateMask);
        } else if (IsHighSurrogate(text[index]) || IsLowSurrogate(text[index])) {
            point = kReplacement;
        }
        if (point <= kLastOneByte) {
            out += static_cast<char>(point);
        } else if (point <= kLastTwoBytes) {
            out += static_cast<char>(0xC0 | (point >> 6));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else if (point <= kLastThreeBytes) {
            // U+2026 becomes E2 80 A6; U+FFFD for a lone surrogate takes this branch too.
            out += static_cast<char>(0xE0 | (point >> 12));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    return out;
}
