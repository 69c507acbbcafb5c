#include "server_child.h"

#include "child_start.h"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

constexpr DWORD kTerminatedExitCode = 1;
constexpr DWORD kReapTimeoutMs = 5000;
// After the server's end, how long its output may take to end too, and how
// often a read still waiting then is cancelled.
constexpr DWORD kOutputEndTimeoutMs = 5000;
constexpr DWORD kCancelIntervalMs = 10;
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

DWORD WINAPI ReadOutput(void* context)
{
    ServerChild& server = *static_cast<ServerChild*>(context);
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
    return 0;
}

// Waits for the reader to see the end of the output, which comes when every
// holder of the pipe's write end has closed it; then cancels the read still
// waiting, a read that starts between two cancels ended by the next.
void EndReader(HANDLE reader, const std::string& firstLine)
{
    if (WaitForSingleObject(reader, kOutputEndTimeoutMs) == WAIT_OBJECT_0) {
        return;
    }
    std::fprintf(stderr,
                 "the output of a server (first line \"%s\") did not end within %lu ms of its end: "
                 "another holder of its pipe keeps it open\n",
                 firstLine.c_str(), kOutputEndTimeoutMs);
    const ULONGLONG deadline = GetTickCount64() + kOutputEndTimeoutMs;
    while (WaitForSingleObject(reader, kCancelIntervalMs) == WAIT_TIMEOUT && GetTickCount64() < deadline) {
        CancelSynchronousIo(reader);
    }
}

}  // namespace

ServerChild::~ServerChild()
{
    if (child.info.hProcess != nullptr && WaitForSingleObject(child.info.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(child.info.hProcess, kTerminatedExitCode);
        WaitForSingleObject(child.info.hProcess, kReapTimeoutMs);
    }
    if (reader != nullptr) {
        EndReader(reader, firstLine);
        CloseHandle(reader);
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

    // An inheritable copy of stderr, handed over by name: nothing else of
    // this process reaches the server, least of all another server's pipe.
    HANDLE childError = nullptr;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        DuplicateHandle(GetCurrentProcess(), error, GetCurrentProcess(), &childError, 0, TRUE,
                        DUPLICATE_SAME_ACCESS);
    }
    const std::wstring path = SiblingPath(imageName);
    const std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = childOutput;
    startup.hStdError = childError;
    const HANDLE handles[] = {childOutput, childError};
    const std::span<const HANDLE> handed(handles, childError != nullptr ? 2 : 1);
    const bool started = StartChild(path, commandLine, handed, 0, startup, server.child.info);
    CloseHandle(childOutput);  // the child holds its own copy; EOF comes when it ends
    if (childError != nullptr) {
        CloseHandle(childError);
    }
    if (!started) {
        return false;
    }
    server.reader = CreateThread(nullptr, 0, ReadOutput, &server, 0, nullptr);
    if (server.reader == nullptr) {
        return false;
    }
    if (WaitForSingleObject(server.urlSeen, timeoutMs) != WAIT_OBJECT_0) {
        return false;
    }
    server.port = PortOfUrl(server.firstLine);
    return server.port != 0;
}
