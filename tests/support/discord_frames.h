// What a host of the Discord presence sent the stand-in Discord, as the
// tests read it: a SET_ACTIVITY's activity, checked around it, and bounded
// waits for frames, each failing at the caller's line.
#pragma once

#include "send_schedule.h"
#include "support/discord_stand_in.h"
#include "support/process.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

namespace discord_frames {

using discord_stand_in::DiscordStandIn;
using discord_stand_in::Received;
using Json = nlohmann::json;

// Long enough for the back-off's first steps, a handshake's timeout and the
// rate's spacing together.
inline constexpr DWORD kPatienceMs = 20'000;
// Past the rate rule's spacing, so that the next frame is not held back.
inline constexpr DWORD kBeyondSpacingMs = static_cast<DWORD>(kFrameSpacingMs) + 300;

// The application id the tests give, and its digits as the handshake
// carries them.
inline constexpr wchar_t kApplicationId[] = L"1234567890123456789";
inline constexpr char kApplicationIdText[] = "1234567890123456789";

inline bool WaitFor(const DiscordStandIn& standIn, const std::function<bool(const std::vector<Received>&)>& done,
                    const std::string& what, DWORD patienceMs = kPatienceMs,
                    std::source_location where = std::source_location::current())
{
    if (standIn.WaitUntil(done, patienceMs)) {
        return true;
    }
    process::FailAt(where, "the stand-in did not see " + what + " within " + std::to_string(patienceMs) + " ms");
    return false;
}

// The activity of a SET_ACTIVITY frame (null for a clear), after checking
// the command around it: its name, a nonce, and the process it is for.
inline Json ActivityOf(const Received& frame, DWORD processId = GetCurrentProcessId())
{
    const Json command = Json::parse(frame.payload, nullptr, false);
    EXPECT_TRUE(command.is_object()) << frame.payload;
    if (!command.is_object()) {
        return Json();
    }
    EXPECT_EQ(command.value("cmd", ""), "SET_ACTIVITY");
    EXPECT_TRUE(command.contains("nonce") && command["nonce"].is_string() && !command["nonce"].empty())
        << frame.payload;
    EXPECT_EQ(command["args"]["pid"], processId);
    return command["args"]["activity"];
}

inline std::size_t ActivityCount(const std::vector<Received>& frames)
{
    return discord_stand_in::ActivityCommands(frames).size();
}

// Waits for the activity count to reach `count`; the newest's activity.
inline Json WaitForActivity(const DiscordStandIn& standIn, std::size_t count,
                            DWORD processId = GetCurrentProcessId(),
                            std::source_location where = std::source_location::current())
{
    if (!WaitFor(standIn, [count](const auto& frames) { return ActivityCount(frames) >= count; },
                 "SET_ACTIVITY number " + std::to_string(count), kPatienceMs, where)) {
        return Json();
    }
    return ActivityOf(discord_stand_in::ActivityCommands(standIn.Frames()).at(count - 1), processId);
}

// The handshake's application id, once a handshake came.
inline std::string HandshakeId(const DiscordStandIn& standIn,
                               std::source_location where = std::source_location::current())
{
    const auto isHandshake = [](const Received& frame) { return frame.opcode == discord_stand_in::kHandshake; };
    if (!WaitFor(standIn,
                 [&](const auto& frames) { return std::any_of(frames.begin(), frames.end(), isHandshake); },
                 "a handshake", kPatienceMs, where)) {
        return {};
    }
    const std::vector<Received> frames = standIn.Frames();
    const Json handshake = Json::parse(std::find_if(frames.begin(), frames.end(), isHandshake)->payload, nullptr, false);
    return handshake.is_object() ? handshake.value("client_id", "") : std::string();
}

// A stand-in serving its pipe from the start.
struct StartedStandIn {
    explicit StartedStandIn(int number = 0) : standIn(number)
    {
        EXPECT_TRUE(standIn.Start()) << "the stand-in's pipe " << number << " could not be made";
    }
    DiscordStandIn standIn;
};

}  // namespace discord_frames
