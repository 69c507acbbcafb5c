// Command lines for the programs a companion starts.
#pragma once

#include <string>

// One argument quoted so that the C runtime's parser gives it back unchanged
// (backslashes doubled only before a quote, as that parser reads them).
std::wstring QuotedArgument(const std::wstring& argument);
