// UTF-8 as the wide text that tracks are kept in (UTF-16 on Windows, code
// points where wchar_t is wider), free of the platform: JSON's strings are
// UTF-8. A byte that begins no well-formed sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view bytes);
