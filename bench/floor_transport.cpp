// The transport floor: a receiver that returns 0 at once. The time a sender
// waits on it is what the platform alone charges for a cross-process
// WM_COPYDATA.
#include "floor_classes.h"
#include "floor_window.h"

namespace {

LRESULT CALLBACK TransportFloorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA:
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
    return RunFloorReceiver(instance, kTransportFloorClassName, TransportFloorProc);
}
