// One bridge per logon session: two would announce everything twice.
#pragma once

#include <windows.h>

class SessionGuard {
public:
    SessionGuard() = default;
    SessionGuard(const SessionGuard&) = delete;
    SessionGuard& operator=(const SessionGuard&) = delete;
    ~SessionGuard() { Release(); }

    // False when another bridge of this session holds it.
    bool Take();
    void Release();

private:
    HANDLE mutex_ = nullptr;
};
