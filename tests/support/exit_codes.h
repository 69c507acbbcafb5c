// How each exe of the project ends, as the tests check it: the program, the
// two tools (as the table of exit codes in docs/scripting.md gives them) and
// the soak test's sender.
#pragma once

#include <windows.h>

namespace exit_code {

// TrackBeacon.exe
inline constexpr DWORD kAnotherInstance = 0xFFFFFFFF;  // -1: another "TrackBeacon.exe" runs
inline constexpr DWORD kNormal = 0;                    // its window was destroyed
inline constexpr DWORD kNoWindow = 1;                  // its window could not be created

// trackbeacon-send and trackbeacon-status
inline constexpr DWORD kOk = 0;
inline constexpr DWORD kNotRunning = 1;    // trackbeacon-send
inline constexpr DWORD kCannotFollow = 1;  // trackbeacon-send --follow: another runs, or no media session
inline constexpr DWORD kFailure = 1;     // trackbeacon-status
inline constexpr DWORD kUsage = 2;
inline constexpr DWORD kNoStatus = 3;  // trackbeacon-status

// soak_sender
inline constexpr DWORD kAllAnswered = 0;
inline constexpr DWORD kSenderUsage = 2;
inline constexpr DWORD kSomeUnanswered = 3;  // or answered other than 0

}  // namespace exit_code
