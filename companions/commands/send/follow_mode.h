// trackbeacon-send --follow: runs the bridge until Ctrl+C or the console's
// closing.
#pragma once

#include "send_arguments.h"

// The exit code.
int FollowPlayers(const FollowRequest& request);
