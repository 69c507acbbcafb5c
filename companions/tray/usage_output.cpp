/*
 * Writes to the given standard stream if there is one, and otherwise borrows the parent's console
 * for a single write; with neither, the text is dropped silently.
 */
#include "usage_output.h"

#include "console_text.h"
#include "owned.h"

void WriteUsageText(DWORD standardStream, std::wstring_view text)
{
    const HANDLE given = GetStdHandle(standardStream);
    if (given != nullptr && given != INVALID_HANDLE_VALUE) {
        WriteText(standardStream, text);
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    // CONOUT$ opens the attached console's screen buffer directly, without needing a standard
    // handle.
    const UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    if (console) {
        DWORD written = 0;
        WriteConsoleW(console.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    FreeConsole();
}
