// Announcements of every sort for the robustness tests, drawn from a seeded
// generator so that a failing run can be repeated: playing and stop
// announcements as players send them, texts without the tag, random bytes,
// and announcements with random damage.
#pragma once

#include "support/payload.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace payload_mix {

using Random = std::mt19937;

inline constexpr std::size_t kMaxWordUnits = 40;
inline constexpr std::size_t kMaxRandomBytes = 600;
inline constexpr int kMaxMutations = 8;

inline std::size_t Below(Random& random, std::size_t bound)
{
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
}

// A field of ordinary text: letters, spaces and a few characters beyond
// ASCII; only Latin-1 ones when the text goes out as 8-bit.
inline std::u16string Word(Random& random, bool latin1Only)
{
    static constexpr char16_t kLatin1[] = u"abcdefghijklmnopqrstuvwxyz ABCXYZ 0123456789 \u00E9\u00FC\u00F1\u00C5";
    static constexpr char16_t kWide[] = u"\u20AC\u0141\u4E2D\u00E9";
    std::u16string word;
    const std::size_t unitCount = 1 + Below(random, kMaxWordUnits);
    for (std::size_t i = 0; i < unitCount; ++i) {
        if (!latin1Only && Below(random, 10) == 0) {
            word += kWide[Below(random, std::size(kWide) - 1)];
        } else {
            word += kLatin1[Below(random, std::size(kLatin1) - 1)];
        }
    }
    return word;
}

inline std::string Encode(std::u16string_view text, bool utf16)
{
    return utf16 ? payload::Utf16(text) : payload::EightBit(text);
}

inline std::string Playing(Random& random)
{
    const bool utf16 = Below(random, 4) != 0;
    return Encode(u"ZUNE|Music|1|{0} - {1}|" + Word(random, !utf16) + u"|" + Word(random, !utf16) + u"|" +
                      Word(random, !utf16) + u"|id|",
                  utf16);
}

// Four separators, no other backslash: a stop.
inline std::string Stop(Random& random)
{
    return Encode(u"ZUNE|Music|0||", Below(random, 2) == 0);
}

inline std::string Untagged(Random& random)
{
    static constexpr std::u16string_view kTags[] = {u"zune", u"ZUN", u"MSNM", u"ZUNF", u"", u"\uFEFFZUNE"};
    return Encode(std::u16string(kTags[Below(random, std::size(kTags))]) + u"|Music|1|{0}|" +
                      Word(random, true) + u"|" + Word(random, true) + u"|" + Word(random, true) + u"|",
                  Below(random, 2) == 0);
}

// Random bytes, half of them behind a tag that passes, in either form.
inline std::string RandomBytes(Random& random)
{
    std::string bytes;
    switch (Below(random, 3)) {
    case 0:
        bytes = "ZUNE";
        break;
    case 1:
        bytes = std::string("Z\0U\0N\0E\0", 8);
        break;
    default:
        break;
    }
    const std::size_t byteCount = Below(random, kMaxRandomBytes + 1);
    for (std::size_t i = 0; i < byteCount; ++i) {
        // Backslashes, zeros and NULs often, so that separators and stops occur.
        static constexpr char kFavoured[] = {'\\', '0', '\0', '\\', '0'};
        bytes += Below(random, 3) == 0 ? kFavoured[Below(random, std::size(kFavoured))]
                                       : static_cast<char>(Below(random, 256));
    }
    return bytes;
}

// An announcement with up to kMaxMutations pieces of damage: bytes changed,
// separators or backslashes or NULs put in, ranges cut out or doubled, the
// end cut off.
inline std::string Mutated(Random& random)
{
    std::string bytes = Below(random, 3) == 0 ? Stop(random) : Playing(random);
    const int mutationCount = 1 + static_cast<int>(Below(random, kMaxMutations));
    for (int m = 0; m < mutationCount && !bytes.empty(); ++m) {
        const std::size_t at = Below(random, bytes.size());
        switch (Below(random, 7)) {
        case 0:
            bytes[at] = static_cast<char>(Below(random, 256));
            break;
        case 1:
            bytes.insert(at, Below(random, 2) == 0 ? std::string("\\0") : std::string("\\\0" "0\0", 4));
            break;
        case 2:
            bytes[at] = '\\';
            break;
        case 3:
            bytes[at] = '\0';
            break;
        case 4:
            bytes.erase(at, Below(random, 16) + 1);
            break;
        case 5:
            bytes.insert(at, bytes.substr(at, Below(random, 32) + 1));
            break;
        default:
            bytes.resize(at);
            break;
        }
    }
    return bytes;
}

// One of all the above, most often the ordinary ones.
inline std::string Mixed(Random& random)
{
    switch (Below(random, 10)) {
    case 0:
    case 1:
    case 2:
    case 3:
        return Playing(random);
    case 4:
    case 5:
        return Stop(random);
    case 6:
        return Untagged(random);
    case 7:
    case 8:
        return RandomBytes(random);
    default:
        return Mutated(random);
    }
}

// The first bytes in hex, for a failure message.
inline std::string Describe(const std::string& bytes)
{
    constexpr std::size_t kShownBytes = 48;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = std::to_string(bytes.size()) + " bytes:";
    for (std::size_t i = 0; i < bytes.size() && i < kShownBytes; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    if (bytes.size() > kShownBytes) {
        text += " ...";
    }
    return text;
}

}  // namespace payload_mix
