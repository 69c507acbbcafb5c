#include "server_child.h"

#include <cstdlib>

namespace {

constexpr DWORD kTerminatedExitCode = 1;
constexpr DWORD kReapTimeoutMs = 5000;
constexpr DWORD kReadByteCount = 4096;
constexpr char kScheme[] = "http://";

// The port of the first "http://HOST:PORT/" in the line; 0 when none.
unsigned short PortOfUrl(const std::string& line)
{
    const auto scheme = line.find(kScheme);
    if (scheme == std::string::npos) {
        return 0;
    }
    const auto slash = line.find('/', scheme + sizeof(kScheme) - 1);
    const auto colon = line.rfind(':', slash);
    if (slash == std::string::npos || colon == std::string::npos || colon < scheme + sizeof(kScheme) - 1) {
        return 0;
    }
    return static_cast<unsigned short>(std::strtoul(line.c_str() + colon + 1, nullptr, 10));
}

void ReadOutput(ServerChild& server)
{
    std::string text;
    char chunk[kReadByteCount];
    DWORD byteCount = 0;
    bool lineDone = false;
    while (ReadFile(server.output, chunk, sizeof(chunk), &byteCount, nullptr) && byteCount != 0) {
        if (lineDone) {
            continue;  // later output is read only so that the pipe never fills
        }
        text.append(chunk, byteCount);
        if (const auto end = text.find('\n'); end != std::string::npos) {
            server.firstLine = text.substr(0, end);
            lineDone = true;
            SetEvent(server.urlSeen);
        }
    }
    SetEvent(server.urlSeen);  // ended before its first line: the waiter sees no URL
}

}  // namespace

ServerChild::~ServerChild()
{
    if (child.info.hProcess != nullptr && WaitForSingleObject(child.info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(child.info.hProcess, kTerminatedExitCode);
        WaitForSingleObject(child.info.hProcess, kReapTimeoutMs);
    }
    if (reader.joinable()) {
        reader.join();  // the pipe's other end closed with the process
    }
    if (output != nullptr) {
        CloseHandle(output);
    }
    if (urlSeen != nullptr) {
        CloseHandle(urlSeen);
    }
}

bool StartServer(ServerChild& server, const wchar_t* imageName, const std::wstring& arguments, DWORD timeoutMs)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE childOutput = nullptr;
    if (!CreatePipe(&server.output, &childOutput, &inherited, 0)) {
        return false;
    }
    SetHandleInformation(server.output, HANDLE_FLAG_INHERIT, 0);
    server.urlSeen = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    const std::wstring path = SiblingPath(imageName);
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = childOutput;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const bool started = CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &server.child.info) != 0;
    CloseHandle(childOutput);  // the child holds its own copy; EOF comes when it ends
    if (!started) {
        return false;
    }
    server.reader = std::thread(ReadOutput, std::ref(server));
    if (WaitForSingleObject(server.urlSeen, timeoutMs) != WAIT_OBJECT_0) {
        return false;
    }
    server.port = PortOfUrl(server.firstLine);
    return server.port != 0;
}
