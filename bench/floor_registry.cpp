// The registry floor: for every WM_COPYDATA it makes exactly the
// registry calls that storing one playing notice takes (create or open the
// status key, the three strings, the flag, flush, close), with the strings of
// the typical announcement and no parsing. Whatever TrackBeacon spends above
// this receiver is its own cost.
#include "floor_classes.h"
#include "floor_window.h"
#include "program_contract.h"
#include "typical_announcement.h"

#include <cwchar>

namespace {

void SetFixedString(HKEY key, const wchar_t* name, const wchar_t* text)
{
    const DWORD byteCount = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), byteCount);
}

void WriteFixedStatus()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kStatusKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    SetFixedString(key, kArtistValueName, kTypicalArtist);
    SetFixedString(key, kTitleValueName, kTypicalTitle);
    SetFixedString(key, kAlbumValueName, kTypicalAlbum);
    const DWORD playing = 1;
    RegSetValueExW(key, kPlayingValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&playing), sizeof(playing));
    RegFlushKey(key);
    RegCloseKey(key);
}

LRESULT CALLBACK RegistryFloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA:
        WriteFixedStatus();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    return RunFloorReceiver(instance, kRegistryFloorClassName, RegistryFloorProc);
}
