// The overlay page (overlay.html beside this header), built into the exe.
#pragma once

#include <string_view>

std::string_view OverlayPage();
