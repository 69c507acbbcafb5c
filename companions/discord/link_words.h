// What the user is told when a connection to Discord fails or ends: one line,
// without a newline, that says what happened and what comes next.
#pragma once

#include "discord_link.h"

#include <cstdint>
#include <string>
#include <string_view>

// retryDelayMs: when the next try comes. A refused id says instead what to
// check.
std::wstring LinkEndWords(const LinkEnding& ending, std::string_view applicationId, std::int64_t retryDelayMs);
