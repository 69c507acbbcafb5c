// The Discord application whose name follows "Listening to": the one built
// in (TRACKBEACON_DISCORD_APP_ID), or the user's own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The id built in; empty when the build was given none.
std::string_view DefaultApplicationId();

// Whether the text has an application id's shape: a snowflake, 1 to 20
// decimal digits. What Discord knows is learned only from its answer.
bool IsApplicationIdShaped(std::string_view id);

// The id as the handshake carries it, when the text (a command line's, a
// setting's) has that shape; none otherwise, also for digits of other
// scripts.
std::optional<std::string> ApplicationIdOf(std::wstring_view id);
