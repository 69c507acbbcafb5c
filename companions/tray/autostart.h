// Start with Windows: one value, named kAutostartValueName, under the current
// user's Run key, holding the tray's command line. Nothing else there is
// read or touched.
#pragma once

#include <string>
#include <vector>

inline constexpr wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kAutostartValueName[] = L"TrackBeacon Tray";

enum class Autostart {
    Off,    // no value
    On,     // the value starts this very exe
    Moved,  // the value starts an exe of another path: this one has moved since
};

// The command line that starts exePath with the arguments, each quoted so
// that the C runtime's parser gives it back unchanged.
std::wstring AutostartCommand(const std::wstring& exePath, const std::vector<std::wstring>& arguments);

// The exe a command line starts: the first argument, unquoted.
std::wstring CommandExe(const std::wstring& command);

// How the value stands for the exe at exePath (paths compared ignoring case).
Autostart ReadAutostart(const std::wstring& exePath);

// False when the key cannot be written.
bool WriteAutostart(const std::wstring& command);
// False when a value that is there cannot be removed.
bool RemoveAutostart();
