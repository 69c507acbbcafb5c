// Text that is ASCII by its making (a URL the server built, a tag, a
// separator) as UTF-16: each byte one code unit.
#pragma once

#include <string>
#include <string_view>

inline std::wstring AsciiWidened(std::string_view ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}
