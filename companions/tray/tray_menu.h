// The icon's menu: one table of its commands, each with what it does and how
// its item looks at the moment (greyed, checked, another text), over the
// menu of tray.rc.
#pragma once

#include "owned.h"

#include <windows.h>

#include <map>
#include <span>
#include <string>
#include <vector>

class TrayApp;

struct MenuLook {
    bool enabled = true;
    bool checked = false;
    const wchar_t* text = nullptr;  // nullptr: the text of tray.rc
};

struct MenuCommand {
    UINT id;
    void (*run)(TrayApp& tray);
    MenuLook (*look)(const TrayApp& tray);
};

std::span<const MenuCommand> MenuCommands();
// nullptr for an id that is no command of the menu.
const MenuCommand* FindMenuCommand(UINT id);

// The popup menu of tray.rc, with the texts it came with, so that an item
// given another text for a while gets its own back.
class TrayMenu {
public:
    bool Load(HINSTANCE instance);
    // Sets each item as its command's look says.
    void Apply(const TrayApp& tray);
    // The items as lines: the text without its '&', then [checked] or
    // [greyed] where so; a separator is "-".
    std::vector<std::wstring> Lines() const;
    // Shows the menu at the point and returns when it closes; the chosen
    // command arrives at window as WM_COMMAND.
    void Show(HWND window, POINT at) const;

private:
    OwnedMenu menu_;
    HMENU popup_ = nullptr;  // a part of menu_
    std::map<UINT, std::wstring> texts_;
};
