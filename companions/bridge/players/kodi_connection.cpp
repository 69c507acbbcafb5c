#include "kodi_connection.h"

#include "json_object_stream.h"
#include "kodi_session.h"
#include "owned_socket.h"
#include "player_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Kodi answers on the local machine only.
constexpr ULONG kKodiAddress = INADDR_LOOPBACK;
// A connection that takes longer than this is not being answered.
constexpr milliseconds kConnectBound{2000};
// After a failed try the next waits this long, then twice as long each time
// up to the last: Kodi serves JSON-RPC some seconds after its window shows,
// and one that never does costs a try every half minute.
constexpr milliseconds kFirstRetry{1000};
constexpr milliseconds kLastRetry{30'000};
// Kodi's answers and notifications are a few hundred bytes; a longer or
// deeper object is no answer of Kodi's, and the connection is cut.
constexpr std::size_t kMaxObjectBytes = 64 * 1024;
constexpr std::size_t kMaxObjectDepth = 32;
constexpr int kReceiveBytes = 4096;
constexpr WORD kWinsockVersion = MAKEWORD(2, 2);
constexpr DWORD kWaitCount = 3;

DWORD Milliseconds(milliseconds duration) { return static_cast<DWORD>(duration.count()); }

bool SendAll(SOCKET socket, const std::vector<std::string>& requests)
{
    for (const std::string& request : requests) {
        // Each is far smaller than any socket's buffer: a send that does not
        // take it whole means the connection is past use.
        if (send(socket, request.data(), static_cast<int>(request.size()), 0) != static_cast<int>(request.size())) {
            return false;
        }
    }
    return true;
}

}  // namespace

void KodiConnection::Start(std::uint16_t port, Report report)
{
    if (thread_.joinable()) {
        return;
    }
    port_ = port;
    report_ = std::move(report);
    stop_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    appeared_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    thread_ = std::thread([this] { Run(); });
}

void KodiConnection::Stop()
{
    if (stop_) {
        SetEvent(stop_.get());
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    stop_.Reset();
    appeared_.Reset();
}

void KodiConnection::Appeared(DWORD processId)
{
    {
        const std::lock_guard lock(mutex_);
        appearedId_ = processId;
    }
    if (appeared_) {
        SetEvent(appeared_.get());
    }
}

void KodiConnection::Run()
{
    WSADATA winsock{};
    if (WSAStartup(kWinsockVersion, &winsock) != 0) {
        return;
    }
    const std::array<HANDLE, 2> waits = {stop_.get(), appeared_.get()};
    for (;;) {
        if (WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE) !=
            WAIT_OBJECT_0 + 1) {
            break;
        }
        std::optional<DWORD> processId;
        {
            const std::lock_guard lock(mutex_);
            processId = std::exchange(appearedId_, std::nullopt);
        }
        if (!processId) {
            continue;
        }
        const UniqueHandle kodi(OpenProcess(SYNCHRONIZE, FALSE, *processId));
        if (!kodi || WaitForSingleObject(kodi.get(), 0) != WAIT_TIMEOUT) {
            continue;
        }
        const bool stopping = !Follow(kodi);
        {
            // Its windows told of it while it was followed.
            const std::lock_guard lock(mutex_);
            if (appearedId_ == processId) {
                appearedId_.reset();
            }
        }
        if (stopping) {
            break;
        }
    }
    WSACleanup();
}

// Until that Kodi ends (true) or the connection is stopped (false).
bool KodiConnection::Follow(const UniqueHandle& kodi)
{
    milliseconds retry = kFirstRetry;
    for (;;) {
        bool connected = false;
        const Ended ended = Talk(kodi, connected);
        if (told_ && told_->playing) {
            Tell(BridgeTrack{});  // what plays now is not known
        }
        told_.reset();
        if (ended != Ended::Broken) {
            return ended == Ended::KodiExited;
        }
        if (connected) {
            retry = kFirstRetry;
        }
        const std::array<HANDLE, 2> waits = {stop_.get(), kodi.get()};
        const DWORD woken =
            WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, Milliseconds(retry));
        if (woken == WAIT_OBJECT_0 + 1) {
            return true;
        }
        if (woken != WAIT_TIMEOUT) {
            return false;
        }
        retry = std::min(retry * 2, kLastRetry);
    }
}

KodiConnection::Ended KodiConnection::Talk(const UniqueHandle& kodi, bool& connected)
{
    const OwnedSocket socket(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    const UniqueHandle network(WSACreateEvent());
    // Event selection makes the socket non-blocking: nothing waits but the
    // wait below, which the stop and Kodi's end also end.
    if (!socket || !network ||
        WSAEventSelect(socket.get(), network.get(), FD_CONNECT | FD_READ | FD_CLOSE) == SOCKET_ERROR) {
        return Ended::Broken;
    }
    // Each request is small and waited on: none is held back to be joined
    // with the next.
    const BOOL noDelay = TRUE;
    setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(kKodiAddress);
    if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == SOCKET_ERROR &&
        WSAGetLastError() != WSAEWOULDBLOCK) {
        return Ended::Broken;
    }

    const std::array<HANDLE, kWaitCount> waits = {stop_.get(), kodi.get(), network.get()};
    KodiSession session;
    JsonObjectStream stream(kMaxObjectBytes, kMaxObjectDepth);
    std::array<char, kReceiveBytes> received{};
    for (;;) {
        const DWORD woken =
            WaitForMultipleObjects(kWaitCount, waits.data(), FALSE, connected ? INFINITE : Milliseconds(kConnectBound));
        if (woken == WAIT_OBJECT_0) {
            return Ended::Stopping;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            return Ended::KodiExited;
        }
        WSANETWORKEVENTS events{};
        if (woken != WAIT_OBJECT_0 + 2 || WSAEnumNetworkEvents(socket.get(), network.get(), &events) != 0) {
            return Ended::Broken;  // not answered in time
        }
        if ((events.lNetworkEvents & FD_CONNECT) != 0) {
            if (events.iErrorCode[FD_CONNECT_BIT] != 0 || !SendAll(socket.get(), session.Begin())) {
                return Ended::Broken;
            }
            connected = true;
        }
        if (!connected) {
            continue;
        }
        // Everything there is, then what it says; a close comes after the
        // last of the data.
        for (;;) {
            const int byteCount = recv(socket.get(), received.data(), kReceiveBytes, 0);
            if (byteCount == 0) {
                return Ended::Broken;
            }
            if (byteCount < 0) {
                if (WSAGetLastError() != WSAEWOULDBLOCK) {
                    return Ended::Broken;
                }
                break;
            }
            std::vector<std::string> objects;
            const bool whole = stream.Feed(std::string_view(received.data(), static_cast<std::size_t>(byteCount)),
                                           objects);
            for (const std::string& object : objects) {
                if (!SendAll(socket.get(), session.Take(object))) {
                    return Ended::Broken;
                }
            }
            if (const std::optional<BridgeTrack> track = session.Track()) {
                Tell(*track);
            }
            if (!whole) {
                return Ended::Broken;
            }
        }
        if ((events.lNetworkEvents & FD_CLOSE) != 0) {
            return Ended::Broken;
        }
    }
}

void KodiConnection::Tell(const BridgeTrack& track)
{
    BridgeTrack told = track;
    told.app = kKodiImage;
    if (told_ != told) {
        told_ = told;
        report_(told);
    }
}
