/*
 * Quotes one argument for a command line, holding back each run of backslashes until what follows
 * shows whether to double it.
 */
#include "command_line.h"

std::wstring QuotedArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two for itself, one escaping the quote.
        quoted.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += unit;
    }
    // The closing quote comes next, so a trailing run is doubled to keep it from being escaped.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}
