// The tray program from a test: started from the build's folder (where it
// finds TrackBeacon.exe and starts it) or from a scratch folder of its own
// (where it finds none), its state read through its window, its icon and its
// menu driven by the messages the shell and a menu send. Every wait is a
// bounded poll; every process and registry value a test makes is removed.
#pragma once

#include "autostart.h"
#include "process_walk.h"
#include "resource.h"
#include "support/process.h"
#include "support/text.h"
#include "tray_instance.h"
#include "tray_settings.h"
#include "tray_window.h"

#include <winsock2.h>
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

namespace tray {

inline constexpr wchar_t kTrayFileName[] = L"trackbeacon-tray.exe";
inline constexpr UINT kSendTimeoutMs = 5000;
inline constexpr wchar_t kMenuClass[] = L"#32768";

inline std::wstring TrayPath() { return process::BinFolder() + kTrayFileName; }

// The state the tray gives through WM_GETTEXT: every "name: value" line,
// the values of a name in their order.
struct State {
    std::map<std::wstring, std::vector<std::wstring>> lines;

    std::wstring One(const std::wstring& name) const
    {
        const auto found = lines.find(name);
        return found == lines.end() || found->second.empty() ? std::wstring() : found->second.front();
    }
    const std::vector<std::wstring>& All(const std::wstring& name) const
    {
        static const std::vector<std::wstring> none;
        const auto found = lines.find(name);
        return found == lines.end() ? none : found->second;
    }
    // The tooltip, its lines joined by line breaks again.
    std::wstring Tip() const
    {
        std::wstring tip;
        for (const std::wstring& line : All(L"tip")) {
            tip += (tip.empty() ? L"" : L"\n") + line;
        }
        return tip;
    }
    // The menu line of that text, with its marks; empty when there is none.
    std::wstring MenuItem(const std::wstring& text) const
    {
        for (const std::wstring& line : All(L"menu")) {
            if (line.starts_with(text)) {
                return line;
            }
        }
        return {};
    }
    bool HasBalloon(const std::wstring& part) const { return BalloonCount(part) != 0; }
    std::size_t BalloonCount(const std::wstring& part) const
    {
        std::size_t count = 0;
        for (const std::wstring& line : All(L"balloon")) {
            count += line.find(part) != std::wstring::npos ? 1u : 0u;
        }
        return count;
    }
    std::string Readable() const
    {
        std::string text;
        for (const auto& [name, values] : lines) {
            for (const std::wstring& value : values) {
                text += text::Narrow(name) + ": " + text::Narrow(value) + "\n";
            }
        }
        return text;
    }
};

inline std::optional<State> ReadState(HWND window)
{
    // The state may grow between the two messages (a report, a balloon):
    // room to spare, and again with more when it filled the room.
    constexpr std::size_t kSpareUnitCount = 4096;
    std::wstring text;
    for (std::size_t room = kSpareUnitCount;; room *= 2) {
        DWORD_PTR unitCount = 0;
        if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeoutMs, &unitCount)) {
            return std::nullopt;
        }
        text.assign(unitCount + room, L'\0');
        DWORD_PTR copied = 0;
        if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                                 SMTO_ABORTIFHUNG, kSendTimeoutMs, &copied)) {
            return std::nullopt;
        }
        if (copied + 1 < text.size()) {
            text.resize(copied);
            break;
        }
    }
    State state;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        end = end == std::wstring::npos ? text.size() : end;
        const std::wstring line = text.substr(start, end - start);
        const std::size_t colon = line.find(L": ");
        if (colon != std::wstring::npos) {
            state.lines[line.substr(0, colon)].push_back(line.substr(colon + 2));
        }
        start = end + 1;
    }
    return state;
}

// The tray's window of that process, once it is there.
inline HWND TrayWindowOf(DWORD processId)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kTrayWindowClass, nullptr)) != nullptr) {
        if (process::OwnerOf(window) == processId) {
            return window;
        }
    }
    return nullptr;
}

inline std::size_t TrayWindowCount()
{
    std::size_t count = 0;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kTrayWindowClass, nullptr)) != nullptr) {
        ++count;
    }
    return count;
}

// Whether the shell holds an icon of that window: a change of nothing is
// accepted only for an icon it has.
inline bool IconShown(HWND window)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kTrayIconId;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// Process ids of every running process of that file name, letter case ignored.
inline std::vector<DWORD> ProcessesNamed(const wchar_t* fileName)
{
    struct Search {
        const wchar_t* fileName;
        std::vector<DWORD> found;
    } search{fileName, {}};
    WalkProcesses(
        [](const PROCESSENTRY32W& entry, void* context) {
            auto& walk = *static_cast<Search*>(context);
            if (CompareStringOrdinal(entry.szExeFile, -1, walk.fileName, -1, TRUE) == CSTR_EQUAL) {
                walk.found.push_back(entry.th32ProcessID);
            }
            return true;
        },
        &search);
    return search.found;
}

// One GET of the server at 127.0.0.1:port, read until the server closes the
// connection: the whole answer, head and body; empty when it cannot connect.
inline std::string HttpGet(unsigned short port, const std::string& target)
{
    WSADATA winsock{};
    WSAStartup(MAKEWORD(2, 2), &winsock);
    std::string answer;
    const SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const DWORD timeoutMs = kSendTimeoutMs;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof(timeoutMs));
    if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nConnection: close\r\n\r\n";
        send(client, request.data(), static_cast<int>(request.size()), 0);
        char buffer[4096];
        int received = 0;
        while ((received = recv(client, buffer, sizeof(buffer), 0)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(received));
        }
    }
    closesocket(client);
    WSACleanup();
    return answer;
}

// The port of an address such as "http://127.0.0.1:41875/".
inline unsigned short PortOf(const std::wstring& url)
{
    return static_cast<unsigned short>(std::stoul(url.substr(url.rfind(L':') + 1)));
}

// The tray's settings key and its Run value, as a fresh user has them:
// neither is there. Also when the test ends.
class CleanRegistry {
public:
    CleanRegistry() { Clean(); }
    CleanRegistry(const CleanRegistry&) = delete;
    CleanRegistry& operator=(const CleanRegistry&) = delete;
    ~CleanRegistry() { Clean(); }

    static void Clean()
    {
        RegDeleteKeyW(HKEY_CURRENT_USER, kTraySettingsKeyPath);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, kAutostartValueName);
    }
};

// A running tray, quit (or ended) with the object.
class RunningTray {
public:
    explicit RunningTray(const std::wstring& path, const std::wstring& arguments = L"",
                         std::source_location where = std::source_location::current())
        : guard_(process::Start(path, {arguments, std::nullopt, false}, nullptr, where))
    {
        window_ = process::PollFor([&] { return guard_.Running() ? TrayWindowOf(guard_.id()) : nullptr; },
                                   "the tray's window did not appear", where);
    }
    RunningTray(const RunningTray&) = delete;
    RunningTray& operator=(const RunningTray&) = delete;
    ~RunningTray() { Quit(); }

    HWND window() const { return window_; }
    const process::Guard& process() const { return guard_; }

    std::optional<State> Read() const { return window_ != nullptr ? ReadState(window_) : std::nullopt; }

    // The first state that `accept` takes, within the patience.
    template <typename Accept>
    State WaitFor(Accept accept, const std::string& what, DWORD patienceMs = process::kPatienceMs,
                  std::source_location where = std::source_location::current()) const
    {
        std::optional<State> last;
        const auto found = process::PollWithin(
            patienceMs,
            [&]() -> std::optional<State> {
                last = Read();
                return last.has_value() && accept(*last) ? last : std::nullopt;
            },
            what, where);
        if (!found.has_value()) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "the last state:\n" << (last.has_value() ? last->Readable() : std::string("(none)"));
        }
        return found.value_or(last.value_or(State{}));
    }

    // Once it serves: the overlay's address.
    std::wstring WaitForOverlay(std::source_location where = std::source_location::current()) const
    {
        return WaitFor([](const State& state) { return state.One(L"overlay").starts_with(L"http://"); },
                       "the tray did not serve", process::kPatienceMs, where)
            .One(L"overlay");
    }

    // As the menu posts a chosen command.
    void Command(UINT id) const { PostMessageW(window_, WM_COMMAND, id, 0); }

    // As the shell posts the icon's events (NOTIFYICON_VERSION_4).
    void IconEvent(UINT event) const
    {
        POINT at{};
        GetCursorPos(&at);
        PostMessageW(window_, kIconMessage, MAKEWPARAM(at.x, at.y), MAKELPARAM(event, kTrayIconId));
    }

    // Chooses Quit and waits for the process's end; its exit code.
    std::optional<DWORD> Quit(std::source_location where = std::source_location::current())
    {
        if (!guard_.Running()) {
            return ExitCode();
        }
        Command(ID_TRAY_QUIT);
        if (!process::PollFor([&] { return !guard_.Running(); }, "the tray did not end after Quit", where)) {
            guard_.Stop();
            return std::nullopt;
        }
        return ExitCode();
    }

    std::optional<DWORD> ExitCode() const
    {
        DWORD code = 0;
        if (!guard_ || !GetExitCodeProcess(guard_.handle(), &code) || code == STILL_ACTIVE) {
            return std::nullopt;
        }
        return code;
    }

private:
    process::Guard guard_;
    HWND window_ = nullptr;
};

// A copy of the tray in a fresh folder of its own, with no TrackBeacon.exe
// beside it: it starts none, and says so.
class TrayCopy {
public:
    explicit TrayCopy(std::source_location where = std::source_location::current())
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"trackbeacon-tray-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount64());
        path_ = folder_ + L"\\" + kTrayFileName;
        if (!CreateDirectoryW(folder_.c_str(), nullptr) || !CopyFileW(TrayPath().c_str(), path_.c_str(), TRUE)) {
            process::FailAt(where, "could not copy the tray to " + text::Narrow(path_));
        }
    }
    TrayCopy(const TrayCopy&) = delete;
    TrayCopy& operator=(const TrayCopy&) = delete;
    ~TrayCopy()
    {
        DeleteFileW(path_.c_str());
        RemoveDirectoryW(folder_.c_str());
    }

    const std::wstring& path() const { return path_; }
    const std::wstring& folder() const { return folder_; }

private:
    std::wstring folder_;
    std::wstring path_;
};

}  // namespace tray
