// The last announcement of each soak sender: a playing one that says which
// sender it came from, so that the status key shows which sender's
// announcement was accepted last.
#pragma once

#include <string>

namespace soak_final {

inline std::u16string Number(unsigned seed)
{
    std::u16string digits;
    const std::string text = std::to_string(seed);
    for (const char digit : text) {
        digits += static_cast<char16_t>(digit);
    }
    return digits;
}

inline std::u16string Title(unsigned seed) { return u"last title of sender " + Number(seed); }
inline std::u16string Artist(unsigned seed) { return u"last artist of sender " + Number(seed); }
inline std::u16string Album(unsigned seed) { return u"last album of sender " + Number(seed); }

inline std::u16string Text(unsigned seed)
{
    return u"ZUNE|Music|1|{0} - {1}|" + Title(seed) + u"|" + Artist(seed) + u"|" + Album(seed) + u"|id|";
}

inline std::wstring Wide(const std::u16string& text)
{
    return std::wstring(text.begin(), text.end());
}

}  // namespace soak_final
