// Where the tray's own exe lies, with links resolved: a package manager may
// start it through a link in another folder, and TrackBeacon.exe is looked
// for beside the exe itself.
#pragma once

#include <string>

std::wstring OwnExePath();
