// trackbeacon-status --serve: the status server, fed by the registry watch,
// until Ctrl+C or the console closes.
#pragma once

#include "status_arguments.h"

// The exit code: 0 after Ctrl+C or the console's close, 1 when the server
// fails, 4 when the address cannot be listened on (the port is in use).
int ServeStatus(const StatusArguments& arguments);
