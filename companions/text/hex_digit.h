// The value of one hexadecimal digit, for percent escapes and GUIDs alike.
#pragma once

// 0 to 15, either letter case; -1 for anything that is no hex digit.
constexpr int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}
