// A span of time as a message or a usage text names it, from the constant
// of milliseconds that holds it: "10 s" for 10000, "0.25 s" for 250.
#pragma once

#include <string>

inline std::wstring SecondsText(unsigned long milliseconds)
{
    constexpr unsigned long kPerSecond = 1000;
    std::wstring text = std::to_wstring(milliseconds / kPerSecond);
    if (const unsigned long rest = milliseconds % kPerSecond; rest != 0) {
        // Three digits after the point, less its trailing zeros.
        std::wstring fraction = std::to_wstring(kPerSecond + rest).substr(1);
        while (fraction.back() == L'0') {
            fraction.pop_back();
        }
        text += L'.' + fraction;
    }
    return text + L" s";
}
