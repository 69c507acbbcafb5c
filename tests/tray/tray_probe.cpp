// tray_probe COMMAND: the running tray program, seen and driven from another
// process of the same Wine session, for the scripts and tests on the Linux
// side (the server tests through the tray, the menu's screenshot).
//   state    prints the tray's state (WM_GETTEXT of its window), UTF-8
//   menu     opens the icon's menu as a right click on the icon does
//   escape   closes an open menu, as the Escape key does
//   capture FILE.png
//            saves the open menu, with a margin of the desktop around it
//   quit     chooses Quit and waits for the tray's process to end
// Exit codes: 0 done, 1 no tray runs or it did not do it in time, 2 usage.
#include "resource.h"
#include "screen_capture.h"
#include "tray_window.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr UINT kSendTimeoutMs = 5000;
constexpr DWORD kQuitTimeoutMs = 20000;
constexpr wchar_t kMenuClass[] = L"#32768";
// The icon's point from the corner of the work area, in pixels.
constexpr LONG kIconInset = 12;
// Desktop shown around the menu in a capture, in pixels.
constexpr LONG kCaptureMargin = 12;
constexpr wchar_t kUsage[] = L"usage: tray_probe state|menu|escape|capture FILE.png|quit\n";

int PrintState(HWND tray)
{
    // Room to spare: the state may grow between the two messages.
    constexpr std::size_t kSpareUnitCount = 4096;
    DWORD_PTR unitCount = 0;
    if (!SendMessageTimeoutW(tray, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &unitCount)) {
        return kExitFailure;
    }
    std::wstring state(unitCount + kSpareUnitCount, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(tray, WM_GETTEXT, state.size(), reinterpret_cast<LPARAM>(state.data()), SMTO_ABORTIFHUNG,
                             kSendTimeoutMs, &copied)) {
        return kExitFailure;
    }
    state.resize(copied);
    const int byteCount = WideCharToMultiByte(CP_UTF8, 0, state.data(), static_cast<int>(state.size()), nullptr, 0,
                                              nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(byteCount), '\0');
    WideCharToMultiByte(CP_UTF8, 0, state.data(), static_cast<int>(state.size()), bytes.data(), byteCount, nullptr,
                        nullptr);
    // Bytes as they are: no carriage return before each line break.
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return kExitDone;
}

HWND VisibleMenu()
{
    HWND menu = nullptr;
    while ((menu = FindWindowExW(nullptr, menu, kMenuClass, nullptr)) != nullptr) {
        if (IsWindowVisible(menu)) {
            return menu;
        }
    }
    return nullptr;
}

int Capture(const wchar_t* pngPath)
{
    const HWND menu = VisibleMenu();
    RECT part{};
    if (menu == nullptr || !GetWindowRect(menu, &part)) {
        std::fputs("tray_probe: no menu is open\n", stderr);
        return kExitFailure;
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    part.left = std::max<LONG>(0, part.left - kCaptureMargin);
    part.top = std::max<LONG>(0, part.top - kCaptureMargin);
    part.right = std::min<LONG>(screenWidth, part.right + kCaptureMargin);
    part.bottom = std::min<LONG>(screenHeight, part.bottom + kCaptureMargin);
    return SaveScreenPart(part, pngPath) ? kExitDone : kExitFailure;
}

int Quit(HWND tray)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(tray, &processId);
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    PostMessageW(tray, WM_COMMAND, ID_TRAY_QUIT, 0);
    if (process == nullptr) {
        return kExitFailure;
    }
    const DWORD waited = WaitForSingleObject(process, kQuitTimeoutMs);
    CloseHandle(process);
    return waited == WAIT_OBJECT_0 ? kExitDone : kExitFailure;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || argc > 3) {
        std::fputws(kUsage, stderr);
        return kExitUsage;
    }
    const std::wstring command = argv[1];
    const HWND tray = FindWindowW(kTrayWindowClass, nullptr);
    if (tray == nullptr) {
        std::fputs("tray_probe: no tray runs\n", stderr);
        return kExitFailure;
    }
    if (command == L"state") {
        return PrintState(tray);
    }
    if (command == L"menu") {
        // As the shell sends it for a right click (NOTIFYICON_VERSION_4): the
        // event and the icon's id in lParam, the point in wParam: the icon's,
        // in the notification area at the work area's lower right corner.
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const POINT at{work.right - kIconInset, work.bottom - kIconInset};
        PostMessageW(tray, kIconMessage, MAKEWPARAM(at.x, at.y), MAKELPARAM(WM_CONTEXTMENU, kTrayIconId));
        return kExitDone;
    }
    if (command == L"capture" && argc == 3) {
        return Capture(argv[2]);
    }
    if (command == L"escape") {
        const HWND menu = VisibleMenu();
        if (menu == nullptr) {
            return kExitFailure;
        }
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        return kExitDone;
    }
    if (command == L"quit") {
        return Quit(tray);
    }
    std::fputws(kUsage, stderr);
    return kExitUsage;
}
