// JSON string literals from registry text.
#pragma once

#include <string>
#include <string_view>

// The text as a quoted JSON string: quote, backslash and control characters
// escaped; a lone surrogate, which registry text may hold but UTF-8 cannot,
// kept as a \uXXXX escape so that the output stays valid UTF-8.
std::wstring JsonString(std::wstring_view text);
