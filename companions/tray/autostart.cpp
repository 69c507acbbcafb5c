/*
 * Builds, reads, writes and removes the registry value that starts the tray at logon.
 * ReadAutostart takes the exe out of the stored command line with CommandExe and compares it with
 * the given path, so a changed argument still counts as On.
 */
#include "autostart.h"

#include "command_line.h"

#include <windows.h>

namespace {

// The value's text; empty when there is none (or it is no string).
std::wstring ReadCommand()
{
    DWORD byteCount = 0;
    // The first call asks for the size in bytes, the second fetches the text. RRF_NOEXPAND leaves
    // variables such as %USERPROFILE% as they are written. If the second call fails, the value is
    // treated as missing.
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKeyPath, kAutostartValueName, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ |
                     RRF_NOEXPAND, nullptr, nullptr, &byteCount) != ERROR_SUCCESS) {
        return {};
    }
    std::wstring command(byteCount / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKeyPath, kAutostartValueName, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ |
                     RRF_NOEXPAND, nullptr, command.data(), &byteCount) != ERROR_SUCCESS) {
        return {};
    }
    // The size counts the terminating null, which would otherwise remain part of the string.
    command.resize(wcsnlen(command.c_str(), command.size()));
    return command;
}

}  // namespace

std::wstring AutostartCommand(const std::wstring& exePath, const std::vector<std::wstring>& arguments)
{
    // The path always in quotes: Windows reads an unquoted one with spaces
    // piece by piece, and might start "C:\Program" instead.
    std::wstring command = L"\"" + exePath + L"\"";
    for (const std::wstring& argument : arguments) {
        command += L" " + QuotedArgument(argument);
    }
    return command;
}

std::wstring CommandExe(const std::wstring& command)
{
    if (!command.empty() && command.front() == L'"') {
        const std::size_t end = command.find(L'"', 1);
        // Without a closing quote, the rest of the command is taken as the path.
        return command.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    }
    return command.substr(0, command.find_first_of(L" \t"));
}

Autostart ReadAutostart(const std::wstring& exePath)
{
    const std::wstring command = ReadCommand();
    if (command.empty()) {
        return Autostart::Off;
    }
    const std::wstring exe = CommandExe(command);
    const bool same = CompareStringOrdinal(exe.c_str(), static_cast<int>(exe.size()), exePath.c_str(),
                                           static_cast<int>(exePath.size()), TRUE) == CSTR_EQUAL;
    return same ? Autostart::On : Autostart::Moved;
}

bool WriteAutostart(const std::wstring& command)
{
    // The registry wants bytes including the terminating null: 10 characters make 22 bytes.
    const auto byteCount = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, kAutostartValueName, REG_SZ, command.c_str(),
                           byteCount) == ERROR_SUCCESS;
}

bool RemoveAutostart()
{
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, kAutostartValueName);
    // A value that is already gone counts as removed, so a repeated call succeeds.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
