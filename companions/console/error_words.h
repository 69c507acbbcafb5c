// A system error as a message says it to the user, in the user's language:
// the one place where a Windows error code becomes words.
#pragma once

#include <windows.h>

#include <string>

// Its number and the system's words: "error 5: Access denied."
std::wstring ErrorWords(DWORD error);
