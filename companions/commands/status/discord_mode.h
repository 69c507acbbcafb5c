// trackbeacon-status --discord: the Discord desktop client's activity kept
// in step with the status, until Ctrl+C or the console closes.
#pragma once

#include "status_arguments.h"

// The exit code (status_exit): kDone after Ctrl+C or the console's close,
// which clear the activity and close the pipe first; kFailure when it could
// not start.
int ShowInDiscord(const StatusArguments& arguments);
