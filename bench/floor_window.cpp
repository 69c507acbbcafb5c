/*
 * Registers the caller's class, opens one top-level window of it and pumps messages until WM_QUIT,
 * whose code becomes the exit code.
 */
#include "floor_window.h"

namespace {

constexpr int kExitNoWindow = 1;

}  // namespace

int RunFloorReceiver(HINSTANCE instance, const wchar_t* className, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);

    // Without WS_VISIBLE the window stays hidden, yet with no parent it is top-level, so
    // FindWindowW can still find it by class.
    if (CreateWindowExW(0, className, L"", WS_DISABLED, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr,
                        instance, nullptr) == nullptr) {
        return kExitNoWindow;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
