/*
 * Turns the messages of a hidden window into work on the thread that runs the message loop. A
 * WM_COPYDATA block goes to ParseNotice, and a notice found there goes on to WriteStatus; a block
 * without one leaves the registry alone. The class must be registered before the window is
 * created, and g_className filled before that, since the class takes its name from it. Destroying
 * the window ends the program, for it posts the quit message that stops the loop.
 */
#include "receiver_window.h"

#include "about_box.h"
#include "notice_parser.h"
#include "resource.h"
#include "shell_state.h"
#include "status_writer.h"

namespace {

// The sender is blocked in SendMessage until this returns, so the whole
// announcement, registry flush included, is done before it goes on: when
// its call returns, the status key already describes the new track.
void TakeAnnouncement(const COPYDATASTRUCT* block)
{
    // ParseNotice turns away a null data pointer itself, but the block has to be read to get at
    // that pointer.
    if (block == nullptr) {
        return;
    }
    if (const auto notice = ParseNotice(block->lpData, block->cbData)) {
        WriteStatus(*notice);
    }
}

void OpenAboutBox(HWND owner)
{
    DialogBoxParamW(g_instance, MAKEINTRESOURCEW(ID_ABOUT_DIALOG), owner, AboutDlgProc, 0);
}

void PaintNothing(HWND window)
{
    PAINTSTRUCT paint;
    // BeginPaint clears the window's update region; without this pair Windows would go on sending
    // WM_PAINT.
    BeginPaint(window, &paint);
    EndPaint(window, &paint);
}

}  // namespace

void RegisterReceiverClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ReceiverWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ID_ICON_LARGE));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszMenuName = MAKEINTRESOURCEW(ID_MAIN_MENU);
    windowClass.lpszClassName = g_className;
    windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(ID_ICON_SMALL));
    RegisterClassExW(&windowClass);
}

HWND CreateReceiverWindow(HINSTANCE instance)
{
    // Disabled and never shown: nothing but messages from other processes
    // reaches it.
    return CreateWindowExW(0, kReceiverClassName, L"", WS_DISABLED, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                           nullptr, instance, nullptr);
}

LRESULT CALLBACK ReceiverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA:
        TakeAnnouncement(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return 0;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_CMD_ABOUT:
            OpenAboutBox(window);
            return 0;
        case ID_CMD_EXIT:
            DestroyWindow(window);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }

    case WM_PAINT:
        PaintNothing(window);
        return 0;

    case WM_DESTROY:
        // The 0 travels as wParam of WM_QUIT, which RunMessageLoop returns as the exit code.
        PostQuitMessage(0);
        return 0;

    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
