// Whether TrackBeacon runs: a process whose executable file is named
// TrackBeacon.exe exists, by the rule TrackBeacon's own single-instance
// check uses.
#pragma once

bool IsProgramRunning();
