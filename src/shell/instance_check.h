// At most one copy of the program runs on the machine.
#pragma once

// True when any process but this one, of any user, runs an executable file
// named kImageName, letter case ignored.
bool IsAnotherInstanceRunning();
