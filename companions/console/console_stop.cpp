#include "console_stop.h"

#include <utility>

namespace {

// Reached from the handler, which Windows calls with nothing but the event.
// Neither is ever released: a handler thread may still be between onStop
// and its wait when the command's owner goes.
std::function<void()> g_onStop;
HANDLE g_finished = nullptr;

}  // namespace

ConsoleStop::ConsoleStop(std::function<void()> onStop)
{
    g_onStop = std::move(onStop);
    if (g_finished == nullptr) {
        g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } else {
        ResetEvent(g_finished);
    }
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

ConsoleStop::~ConsoleStop()
{
    // The command ends with its owner; the handler must not reach it then.
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    Finished();
}

void ConsoleStop::Finished()
{
    if (g_finished != nullptr) {
        SetEvent(g_finished);
    }
}

BOOL WINAPI ConsoleStop::OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        g_onStop();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        g_onStop();
        if (g_finished != nullptr) {
            WaitForSingleObject(g_finished, kCloseGraceMs);
        }
        return TRUE;
    default:
        return FALSE;
    }
}
