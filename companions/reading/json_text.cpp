/*
 * Builds the literal in one pass over the UTF-16 units: short escapes first, then other control
 * characters, surrogates and plain text.
 */
#include "json_text.h"

#include <windows.h>

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789abcdef";
constexpr wchar_t kFirstPrintable = 0x20;

void AppendUnicodeEscape(std::wstring& out, wchar_t unit)
{
    out += L"\\u";
    // Takes four bits at a time from the top, so four digits come out even for small values: 0x1F
    // gives 0, 0, 1, f.
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHexDigits[(unit >> shift) & 0xF];
    }
}

}  // namespace

std::wstring JsonString(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size() + 2);
    out += L'"';
    for (std::size_t index = 0; index < text.size(); ++index) {
        const wchar_t unit = text[index];
        // Each escape case continues the for loop, since a break would reach the tests below and
        // write the unit a second time.
        switch (unit) {
        case L'"':
            out += L"\\\"";
            continue;
        case L'\\':
            out += L"\\\\";
            continue;
        case L'\b':
            out += L"\\b";
            continue;
        case L'\f':
            out += L"\\f";
            continue;
        case L'\n':
            out += L"\\n";
            continue;
        case L'\r':
            out += L"\\r";
            continue;
        case L'\t':
            out += L"\\t";
            continue;
        default:
            break;
        }
        if (unit < kFirstPrintable) {
            AppendUnicodeEscape(out, unit);
        } else if (IS_HIGH_SURROGATE(unit) && index + 1 < text.size() && IS_LOW_SURROGATE(text[index + 1])) {
            out += unit;
            // Moves past the low half, which the next round would otherwise take for a lone one
            // and escape.
            out += text[++index];
        } else if (IS_HIGH_SURROGATE(unit) || IS_LOW_SURROGATE(unit)) {
            AppendUnicodeEscape(out, unit);
        } else {
            out += unit;
        }
    }
    out += L'"';
    return out;
}
