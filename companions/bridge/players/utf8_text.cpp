/*
 * Turns UTF-8 bytes into wide text without ever failing: what is malformed becomes U+FFFD. Each
 * step matches the lead byte against a table, gathers its continuation bytes, checks the resulting
 * code point and appends it. A rejected sequence costs one byte only, so decoding resumes at the
 * very next byte and valid text after damage survives.
 */
#include "utf8_text.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kFirstSurrogate = 0xD800;
constexpr char32_t kLastSurrogate = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kHighSurrogateBase = 0xD800;
constexpr char32_t kLowSurrogateBase = 0xDC00;
constexpr unsigned kSurrogateBits = 10;
constexpr char32_t kSurrogateMask = 0x3FF;
constexpr unsigned kContinuationBits = 6;
constexpr unsigned char kContinuationMask = 0x3F;

struct Lead {
    unsigned char mask, value;  // the lead byte's marker bits
    std::size_t continuations;
    char32_t lowest;  // the smallest code point of that length: anything below is overlong
};
constexpr Lead kLeads[] = {
    {0x80, 0x00, 0, 0x0},
    {0xE0, 0xC0, 1, 0x80},
    {0xF0, 0xE0, 2, 0x800},
    {0xF8, 0xF0, 3, 0x10000},
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void Append(std::wstring& text, char32_t codePoint)
{
    if constexpr (sizeof(wchar_t) == 2) {
        if (codePoint >= kFirstSupplementary) {
            // U+1F600 leaves offset 0xF600: the upper bits 0x3D give 0xD83D, the lower ten 0x200
            // give 0xDE00.
            const char32_t offset = codePoint - kFirstSupplementary;
            text += static_cast<wchar_t>(kHighSurrogateBase + (offset >> kSurrogateBits));
            text += static_cast<wchar_t>(kLowSurrogateBase + (offset & kSurrogateMask));
            return;
        }
    }
    text += static_cast<wchar_t>(codePoint);
}

}  // namespace

std::wstring WideFromUtf8(std::string_view bytes)
{
    std::wstring text;
    // Enough for any input: no sequence yields more units than it has bytes.
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const Lead* lead = nullptr;
        for (const Lead& candidate : kLeads) {
            if ((first & candidate.mask) == candidate.value) {
                lead = &candidate;
                break;
            }
        }
        // A stray continuation byte matches no lead. The length test keeps the loop below from
        // reading past the end when a sequence is cut short.
        if (lead == nullptr || lead->continuations >= bytes.size() - at) {
            Append(text, kReplacement);
            ++at;
            continue;
        }
        auto codePoint = static_cast<char32_t>(first & static_cast<unsigned char>(~lead->mask));
        bool wellFormed = true;
        for (std::size_t i = 1; i <= lead->continuations; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            if (!IsContinuation(next)) {
                wellFormed = false;
                break;
            }
            codePoint = (codePoint << kContinuationBits) | static_cast<char32_t>(next & kContinuationMask);
        }
        // C0 80 decodes to 0, below the 0x80 its length requires, and ED A0 80 to the surrogate
        // 0xD800; both are refused.
        if (!wellFormed || codePoint < lead->lowest || codePoint > kLastCodePoint ||
            (codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate)) {
            Append(text, kReplacement);
            // E2 82 41 thus gives two replacements, then "A".
            ++at;
            continue;
        }
        Append(text, codePoint);
        at += 1 + lead->continuations;
    }
    return text;
}
