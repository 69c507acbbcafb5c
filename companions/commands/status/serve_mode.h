// trackbeacon-status --serve: the status server, fed by the registry watch,
// until Ctrl+C or the console closes.
#pragma once

#include "status_arguments.h"

// The exit code (status_exit): kDone after Ctrl+C or the console's close,
// kFailure when the server fails, kCannotListen when the address cannot be
// listened on (the port is in use).
int ServeStatus(const StatusArguments& arguments);
