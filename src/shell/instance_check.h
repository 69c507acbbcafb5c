// At most one copy of the program runs on the machine.
#pragma once

// The executable file name that identifies a copy, whatever name this
// process itself was started under.
inline constexpr wchar_t kImageName[] = L"TrackBeacon.exe";

// True when a process's executable file name (without its folder) is
// kImageName, letter case ignored: the one rule by which a copy is known,
// also to the tools that tell whether TrackBeacon runs.
bool IsImageName(const wchar_t* exeFile);

// True when any process but this one, of any user, runs an executable file
// named kImageName, letter case ignored.
bool IsAnotherInstanceRunning();
