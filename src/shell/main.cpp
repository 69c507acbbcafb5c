// TrackBeacon: relays a media player's track announcements to the registry.
#include "instance_check.h"
#include "receiver_window.h"
#include "resource.h"
#include "shell_state.h"

#include <windows.h>

HINSTANCE g_instance = nullptr;
wchar_t g_className[kMaxLoadString] = {};

namespace {

// Exit codes. A failed start must not read as success to whatever launched
// the program, so it has a code of its own, apart from the normal end.
constexpr int kExitAnotherInstance = -1;
constexpr int kExitNoWindow = 1;

int RunMessageLoop(HACCEL accelerators)
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        if (!TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*showState*/)
{
    if (IsAnotherInstanceRunning()) {
        return kExitAnotherInstance;
    }

    LoadStringW(instance, ID_CLASS_STRING, g_className, kMaxLoadString);
    RegisterReceiverClass(instance);
    g_instance = instance;

    if (CreateReceiverWindow(instance) == nullptr) {
        return kExitNoWindow;
    }

    const HACCEL accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(ID_MAIN_MENU));
    return RunMessageLoop(accelerators);
}
