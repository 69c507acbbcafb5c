// UTF-16 text made readable in failure messages.
#pragma once

#include <string>
#include <string_view>

namespace text {

// ASCII as it is; every other unit becomes '?', so that a message never
// depends on the console's code page.
inline std::string Narrow(std::wstring_view wide)
{
    std::string narrow;
    for (const wchar_t unit : wide) {
        narrow += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return narrow;
}

// A terminated string, or "(null)" for none: a name the code under test
// passed on, which may be missing.
inline std::string Narrow(const wchar_t* wide)
{
    return wide == nullptr ? std::string("(null)") : Narrow(std::wstring_view(wide));
}

}  // namespace text
