// The overlay page, tools/serve/overlay.html, built into the exe.
#pragma once

#include <string_view>

std::string_view OverlayPage();
