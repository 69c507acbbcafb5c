/*
 * Ties the menu's items to the app through one table that holds an id, what to run and how the
 * item looks now. Load must succeed first, as it finds the popup and saves the texts it came with.
 * Apply then asks each command for its look and writes state and text into the items, and Show
 * puts the menu up as the last Apply left it. FindMenuCommand turns an id back into its command.
 * Lines reads the items from the menu itself, so it too reflects the last Apply.
 */
#include "tray_menu.h"

#include "resource.h"
#include "tray_app.h"

#include <algorithm>
#include <array>

namespace {

constexpr wchar_t kMovedAutostartText[] = L"&Start with Windows (it names a moved copy: renew)";
constexpr wchar_t kMediaOffText[] = L"Follow &Windows' media (off: --no-media)";
constexpr wchar_t kRelayOffText[] = L"&Pass on other players' announcements (off: --no-relay)";
constexpr wchar_t kPlayersOffText[] = L"&Read other players (VLC, Winamp, AIMP, Kodi) (off: --no-players)";
constexpr wchar_t kDiscordNoIdText[] =
    L"Show in &Discord (needs --discord-app ID: an application's id from discord.com/developers/applications)";
// Counts the NUL too, in Load and Lines alike: a text over 255 units would be cut when read, and
// Load's copy is what Apply puts back.
constexpr std::size_t kMenuTextUnitCount = 256;

MenuLook Always(const TrayApp& /*tray*/) { return {}; }

// Gives enabled alone; checked stays false, and the null text means the item's own.
MenuLook WhileServing(const TrayApp& tray) { return {tray.serving()}; }

// The lambdas capture nothing, which lets them become plain function pointers. Items are found by
// id, so the order here need not match the menu's, but an item missing from this table is neither
// updated by Apply nor found by FindMenuCommand.
const std::array kCommands{
    MenuCommand{ID_TRAY_OPEN_OVERLAY, [](TrayApp& tray) { tray.OpenOverlay(); }, WhileServing},
    MenuCommand{ID_TRAY_COPY_OVERLAY,
                [](TrayApp& tray) { tray.CopyOverlayAddress(); }, WhileServing},
    MenuCommand{ID_TRAY_COPY_CHAT_BOT,
                [](TrayApp& tray) { tray.CopyChatBotAddress(); }, WhileServing},
    MenuCommand{ID_TRAY_FOLLOW_MEDIA, [](TrayApp& tray) { tray.ToggleFollowMedia(); },
                [](const TrayApp& tray) {
                    return tray.mediaForcedOff() ? MenuLook{false, false, kMediaOffText}
                                                 : MenuLook{true, tray.followsMedia()};
                }},
    MenuCommand{ID_TRAY_PASS_ON,
                [](TrayApp& tray) { tray.TogglePassOn(); },
                [](const TrayApp& tray) {
                    return tray.relayForcedOff() ? MenuLook{false, false, kRelayOffText}
                                                 : MenuLook{true, tray.passesOn()};
                }},
    MenuCommand{ID_TRAY_READ_PLAYERS,
                [](TrayApp& tray) { tray.ToggleReadPlayers(); },
                [](const TrayApp& tray) {
                    return tray.playersForcedOff() ? MenuLook{false, false, kPlayersOffText}
                                                   : MenuLook{true, tray.readsPlayers()};
                }},
    MenuCommand{ID_TRAY_SKIP_BROWSERS, [](TrayApp& tray) { tray.ToggleSkipBrowsers(); },
                [](const TrayApp& tray) { return MenuLook{!tray.mediaForcedOff(), tray.skipsBrowsers()}; }},
    MenuCommand{ID_TRAY_KEEP_TRACKLIST, [](TrayApp& tray) { tray.ToggleKeepTracklist(); },
                [](const TrayApp& tray) { return MenuLook{tray.tracklistWhere(), tray.keepsTracklist()}; }},
    MenuCommand{ID_TRAY_OPEN_TRACKLIST, [](TrayApp& tray) { tray.OpenTracklist(); },
                [](const TrayApp& tray) { return MenuLook{tray.tracklistThere()}; }},
    MenuCommand{ID_TRAY_SHOW_IN_DISCORD, [](TrayApp& tray) { tray.ToggleShowInDiscord(); },
                [](const TrayApp& tray) {
                    return tray.discordAvailable() ? MenuLook{true, tray.showsInDiscord()}
                                                   : MenuLook{false, false, kDiscordNoIdText};
                }},
    MenuCommand{ID_TRAY_START_WITH_WINDOWS,
                [](TrayApp& tray) { tray.ToggleStartWithWindows(); },
                [](const TrayApp& tray) {
                    // Moved shows unchecked but enabled, with the text that offers to renew; Off
                    // leaves the switch for the default look, enabled and unchecked.
                    switch (tray.autostart()) {
                    case Autostart::On:
                        return MenuLook{true, true};
                    case Autostart::Moved:
                        return MenuLook{true, false, kMovedAutostartText};
                    case Autostart::Off:
                        break;
                    }
                    return MenuLook{};
                }},
    MenuCommand{ID_TRAY_ABOUT, [](TrayApp& tray) { tray.ShowAbout(); }, Always},
    MenuCommand{ID_TRAY_QUIT, [](TrayApp& tray) { tray.Quit(); }, Always},
};

}  // namespace

std::span<const MenuCommand> MenuCommands() { return kCommands; }

const MenuCommand* FindMenuCommand(UINT id)
{
    const auto found = std::find_if(kCommands.begin(), kCommands.end(),
                                    [id](const MenuCommand& command) { return command.id == id; });
    return found == kCommands.end() ? nullptr : &*found;
}

bool TrayMenu::Load(HINSTANCE instance)
{
    menu_.Reset(LoadMenuW(instance, MAKEINTRESOURCEW(ID_TRAY_MENU)));
    // LoadMenuW gives a menu bar, while only a popup can be tracked, so the bar's first submenu is
    // used. It is destroyed along with menu_ and needs no release of its own.
    popup_ = menu_ ? GetSubMenu(menu_.get(), 0) : nullptr;
    if (popup_ == nullptr) {
        return false;
    }
    for (const MenuCommand& command : kCommands) {
        wchar_t text[kMenuTextUnitCount] = {};
        GetMenuStringW(popup_, command.id, text, static_cast<int>(std::size(text)), MF_BYCOMMAND);
        texts_[command.id] = text;
    }
    return true;
}

void TrayMenu::Apply(const TrayApp& tray)
{
    for (const MenuCommand& command : kCommands) {
        const MenuLook look = command.look(tray);
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        // MIIM_STATE replaces the whole state, so the default mark has to be given again each
        // time, or the overlay item would lose it.
        item.fMask = MIIM_STATE | MIIM_STRING;
        item.fState = (look.enabled ? MFS_ENABLED : MFS_DISABLED) | (look.checked ? MFS_CHECKED : MFS_UNCHECKED) |
                      (command.id == ID_TRAY_OPEN_OVERLAY ? MFS_DEFAULT : 0u);
        // The text is written on each Apply, so an item gets its own back as soon as its look
        // names no other. The cast is needed because reading calls fill the same field; setting
        // only reads from it.
        item.dwTypeData = const_cast<wchar_t*>(look.text != nullptr ? look.text : texts_[command.id].c_str());
        SetMenuItemInfoW(popup_, command.id, FALSE, &item);
    }
}

std::vector<std::wstring> TrayMenu::Lines() const
{
    std::vector<std::wstring> lines;
    const int count = GetMenuItemCount(popup_);
    for (int position = 0; position < count; ++position) {
        wchar_t text[kMenuTextUnitCount] = {};
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = static_cast<UINT>(std::size(text));
        // Asked by position, as separators have no id from the table to be found by.
        if (!GetMenuItemInfoW(popup_, static_cast<UINT>(position), TRUE, &item)) {
            continue;
        }
        if ((item.fType & MFT_SEPARATOR) != 0) {
            lines.emplace_back(L"-");
            continue;
        }
        std::wstring line;
        for (const wchar_t* unit = text; *unit != L'\0'; ++unit) {
            if (*unit != L'&') {
                line += *unit;
            }
        }
        // Both marks can follow one text: Skip browsers, when chosen and then greyed by
        // --no-media, ends in "[checked] [greyed]".
        if ((item.fState & MFS_CHECKED) != 0) {
            line += L" [checked]";
        }
        if ((item.fState & MFS_DISABLED) != 0) {
            line += L" [greyed]";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

void TrayMenu::Show(HWND window, POINT at) const
{
    // Without the foreground the menu would not close when the user clicks
    // elsewhere; the posted message lets it close at once when it should.
    SetForegroundWindow(window);
    // Follows the system's setting for left- or right-aligned menus; the menu opens upwards from
    // the point.
    const UINT alignment = GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    TrackPopupMenuEx(popup_, alignment | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, at.x, at.y, window, nullptr);
    PostMessageW(window, WM_NULL, 0, 0);
}
