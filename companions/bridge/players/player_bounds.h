// How far the players source trusts a player: how long it waits for an
// answer, how much text it reads, how many players it follows at once.
#pragma once

#include <chrono>
#include <cstddef>

// One message to a player's window: a player that takes longer is busy, and
// what it plays stays what it was. A hung one is given up on at once.
inline constexpr std::chrono::milliseconds kPlayerAnswerBound{500};

// A window title, or a title in a player's memory, is read up to this many
// UTF-16 units; the rest of a longer one is cut off.
inline constexpr std::size_t kMaxTitleUnits = 4096;

// Players followed at once; a window beyond them is left unread. Each holds
// a process handle that the watch waits on, and a wait takes at most 64.
inline constexpr std::size_t kMaxFollowedPlayers = 48;
