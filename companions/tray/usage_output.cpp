#include "usage_output.h"

#include "owned.h"

#include <string>

namespace {

void WriteUtf8(HANDLE stream, std::wstring_view text)
{
    const int byteCount =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(byteCount), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), byteCount, nullptr,
                        nullptr);
    DWORD written = 0;
    WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

void WriteUsageText(DWORD standardStream, std::wstring_view text)
{
    const HANDLE given = GetStdHandle(standardStream);
    if (given != nullptr && given != INVALID_HANDLE_VALUE) {
        WriteUtf8(given, text);
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    const UniqueHandle console(CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    if (console) {
        DWORD written = 0;
        WriteConsoleW(console.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    FreeConsole();
}
