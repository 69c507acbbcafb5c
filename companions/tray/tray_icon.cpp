/*
 * Keeps one icon in the notification area, which the shell knows by its window and id. Each call
 * builds a fresh NOTIFYICONDATAW from the members, and its flags tell the shell which fields
 * count. The tip is remembered even while no icon is up, but tips and balloons reach the shell
 * only after a successful Add.
 */
#include "tray_icon.h"

#include <algorithm>

namespace {

// Cuts to leave room for the NUL: a tip of 200 units going into the 128 of szTip keeps 127, with
// the NUL at index 127.
template <std::size_t N>
void CopyCut(wchar_t (&target)[N], const std::wstring& text)
{
    const std::size_t unitCount = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), unitCount, target);
    target[unitCount] = L'\0';
}

}  // namespace

TrayIcon::TrayIcon(HWND window, UINT id, UINT callbackMessage, HICON image)
    : window_(window), id_(id), callbackMessage_(callbackMessage), image_(image)
{
}

NOTIFYICONDATAW TrayIcon::Data(UINT flags) const
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_;
    data.uID = id_;
    data.uFlags = flags;
    data.uCallbackMessage = callbackMessage_;
    data.hIcon = image_;
    CopyCut(data.szTip, tip_);
    return data;
}

bool TrayIcon::Add(const std::wstring& tip)
{
    tip_ = tip;
    // A left-over icon of this window (the shell did not restart after all)
    // would make the add fail.
    NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
    Shell_NotifyIconW(NIM_DELETE, &data);
    added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    // The version belongs to the added icon, so it is set after each successful add; without it
    // events would arrive in the older message layout.
    if (added_) {
        data.uVersion = NOTIFYICON_VERSION_4;
        Shell_NotifyIconW(NIM_SETVERSION, &data);
    }
    return added_;
}

bool TrayIcon::SetTip(const std::wstring& tip)
{
    tip_ = tip;
    if (!added_) {
        return false;
    }
    NOTIFYICONDATAW data = Data(NIF_TIP | NIF_SHOWTIP);
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool TrayIcon::ShowBalloon(const std::wstring& title, const std::wstring& text, bool warning)
{
    if (!added_) {
        return false;
    }
    NOTIFYICONDATAW data = Data(NIF_INFO);
    CopyCut(data.szInfoTitle, title);
    CopyCut(data.szInfo, text);
    data.dwInfoFlags = warning ? NIIF_WARNING : NIIF_INFO;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void TrayIcon::Remove()
{
    if (!added_) {
        return;
    }
    NOTIFYICONDATAW data = Data(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
    added_ = false;
}
