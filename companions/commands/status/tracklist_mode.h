// trackbeacon-status --tracklist: the kept tracklist in the chapter form,
// for a video's description.
#pragma once

#include "status_arguments.h"

// The exit code: 0 printed, 1 the file cannot be read (or is no
// tracklist), 3 there is no tracklist yet.
int PrintTracklist(const StatusArguments& arguments);
