// Waiting for the status key to come to a state that a process other than
// the test's (the bridge, by way of TrackBeacon) is to bring about.
#pragma once

#include "support/process.h"
#include "support/status_key.h"
#include "support/text.h"

#include <source_location>
#include <string>

namespace status_key {

inline Status Playing(std::wstring title, std::wstring artist, std::wstring album)
{
    return {1, std::move(title), std::move(artist), std::move(album)};
}

inline const Status kStopped{0, L"", L"", L""};

inline void WaitForStatus(const Status& expected, std::source_location where = std::source_location::current())
{
    process::PollFor([&] { return ReadStatus() == expected; },
                     "the status key did not come to Playing " + std::to_string(expected.playing) + ", title \"" +
                         text::Narrow(expected.title) + "\"",
                     where);
}

}  // namespace status_key
