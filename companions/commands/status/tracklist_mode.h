// trackbeacon-status --tracklist: the kept tracklist in the chapter form,
// for a video's description.
#pragma once

#include "status_arguments.h"

// The exit code (status_exit): kDone printed, kFailure the file cannot be
// read (or is no tracklist), kNoTracklist there is no tracklist yet.
int PrintTracklist(const StatusArguments& arguments);
