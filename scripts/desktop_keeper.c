/* desktop_keeper.exe: holds a Wine session's desktop from its start to its end.
 *
 * Wine starts explorer.exe for the desktop when the first program of a
 * session connects to it, hands that explorer.exe a copy of the program's
 * standard error handle, and ends the desktop a second after the last program
 * that uses it has gone. A test tool whose error output goes to a pipe of its
 * test then leaves the pipe's write end in explorer.exe, and the test waits for
 * the end of a pipe that explorer.exe holds open as long as the test lives.
 * scripts/wine-env.sh starts this first, with its error output in the
 * session's log, so the desktop is made by it and stays until the session's
 * wineserver ends. It says "desktop" on its output once the desktop is up. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int showState)
{
    static const char kReady[] = "desktop\n";
    DWORD written = 0;
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)showState;
    GetDesktopWindow();
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kReady, sizeof(kReady) - 1, &written, NULL);
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    Sleep(INFINITE);
    return 0;
}
