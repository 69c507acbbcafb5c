// A Winsock socket with an owner, apart from owned.h so that only what
// speaks TCP includes Winsock.
#pragma once

#include <winsock2.h>

#include "owned.h"

struct SocketKind {
    using Handle = SOCKET;
    static constexpr Handle kNone = INVALID_SOCKET;
    static bool Holds(Handle socket) { return socket != INVALID_SOCKET; }
    static void Close(Handle socket) { closesocket(socket); }
};
using OwnedSocket = Owned<SocketKind>;
