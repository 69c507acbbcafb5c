// A server started by a benchmark from beside it, that prints the URL it
// serves as its first line on stdout (trackbeacon-status --serve, the floor
// server). Whatever ends the benchmark, the destructor ends the process.
#pragma once

#include "child_process.h"

#include <windows.h>

#include <string>

struct ServerChild {
    ChildProcess child;
    unsigned short port = 0;
    HANDLE output = nullptr;  // our end of its stdout
    HANDLE urlSeen = nullptr;  // set once the first line is read
    std::string firstLine;
    HANDLE reader = nullptr;  // a thread that reads stdout to its end, so the server never blocks on it
    ServerChild() = default;
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;
    ~ServerChild();
};

// Starts imageName with the arguments and waits up to timeoutMs for the
// URL line. False when it does not start or prints no http://HOST:PORT/.
// The server gets its own stdout pipe and a copy of the benchmark's stderr,
// no other handle; its output is read for at most a few seconds after it
// ends, and a read that another holder of the pipe keeps waiting is
// cancelled and told on stderr.
bool StartServer(ServerChild& server, const wchar_t* imageName, const std::wstring& arguments, DWORD timeoutMs);
