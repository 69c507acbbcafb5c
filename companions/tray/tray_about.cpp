/*
 * Creates the modeless box or refills the open one, then shows it and brings it to the front. The
 * caller keeps the returned handle and passes it back as open on the next call.
 */
#include "tray_about.h"

#include "resource.h"

namespace {

void Fill(HWND dialog, const AboutFacts& facts)
{
    SetDlgItemTextW(dialog, ID_TRAY_ABOUT_VERSION, facts.version.c_str());
    SetDlgItemTextW(dialog, ID_TRAY_ABOUT_OVERLAY, facts.overlayUrl.c_str());
    SetDlgItemTextW(dialog, ID_TRAY_ABOUT_CHAT_BOT, facts.chatBotUrl.c_str());
    SetDlgItemTextW(dialog, ID_TRAY_ABOUT_STATE, facts.programLine.c_str());
}

INT_PTR CALLBACK TrayAboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The facts belong to the caller and are read only here, while CreateDialogParamW has not
        // yet returned; no pointer to them is kept.
        Fill(dialog, *reinterpret_cast<const AboutFacts*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        // Esc and the title bar's close button arrive as IDCANCEL.
        case IDCANCEL:
            // A modeless dialog is ended with DestroyWindow; EndDialog is for modal ones.
            DestroyWindow(dialog);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace

HWND ShowTrayAbout(HINSTANCE instance, HWND owner, HWND open, const AboutFacts& facts)
{
    HWND dialog = open;
    // Closing the box doesn't clear the caller's handle, so it may name a destroyed window.
    if (dialog == nullptr || !IsWindow(dialog)) {
        dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(ID_TRAY_ABOUT_DIALOG), owner, TrayAboutProc,
                                    reinterpret_cast<LPARAM>(&facts));
        if (dialog == nullptr) {
            return nullptr;
        }
    } else {
        Fill(dialog, facts);
    }
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetForegroundWindow(dialog);
    return dialog;
}
