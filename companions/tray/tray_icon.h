// The tray's icon in the notification area, through Shell_NotifyIconW: its
// tooltip, and a balloon for each failure.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

// The tooltip's room, the terminating NUL included (NOTIFYICONDATAW.szTip),
// and the balloon's title and text (szInfoTitle, szInfo).
inline constexpr std::size_t kTipUnitCount = 128;
inline constexpr std::size_t kBalloonTitleUnitCount = 64;
inline constexpr std::size_t kBalloonTextUnitCount = 256;

class TrayIcon {
public:
    // callbackMessage: what the shell sends window for the icon's clicks
    // and keys (NOTIFYICON_VERSION_4: the event in the low word of lParam).
    TrayIcon(HWND window, UINT id, UINT callbackMessage, HICON image);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon with the tip; again after Explorer restarted, which
    // forgets every icon. False when the shell refused it.
    bool Add(const std::wstring& tip);
    bool added() const { return added_; }
    bool SetTip(const std::wstring& tip);
    // warning: the balloon carries the warning sign, else the information one.
    bool ShowBalloon(const std::wstring& title, const std::wstring& text, bool warning);
    void Remove();

private:
    NOTIFYICONDATAW Data(UINT flags) const;

    HWND window_;
    UINT id_;
    UINT callbackMessage_;
    HICON image_;
    std::wstring tip_;
    bool added_ = false;
};
