// url_recorder URL: stands in the test prefix's registry as the program that
// opens http addresses (the default browser), and writes the address it was
// handed to the file that TRACKBEACON_URL_RECORD names, so that a test sees
// what the tray's ShellExecuteW opened.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    wchar_t path[MAX_PATH] = {};
    if (argc < 2 || GetEnvironmentVariableW(L"TRACKBEACON_URL_RECORD", path, MAX_PATH) == 0) {
        return 2;
    }
    const std::wstring url = argv[1];
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 1;
    }
    DWORD written = 0;
    WriteFile(file, url.data(), static_cast<DWORD>(url.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    return 0;
}
