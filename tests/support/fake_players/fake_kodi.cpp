// Kodi's JSON-RPC on a free port of the local machine: the answers to
// Player.GetActivePlayers, GetItem and GetProperties, and the notifications
// of play, pause, resume and stop to every connection. Told to, it sends
// garbage, an object of a mebibyte, or falls silent. Its sockets report to
// its window, so that one thread does everything.
#include <winsock2.h>

#include "fake_player.h"
#include "json_object_stream.h"
#include "owned_socket.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <list>

namespace fake_players {
namespace {

using nlohmann::json;

constexpr UINT kSocketMessage = WM_APP + 100;
constexpr wchar_t kTitle[] = L"Kodi";
constexpr WORD kWinsockVersion = MAKEWORD(2, 2);
constexpr int kReceiveBytes = 4096;
constexpr int kPlayerId = 0;
// Requests are a few hundred bytes; the stand-in reads them as the bridge
// reads Kodi, with room to spare.
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr std::size_t kMaxRequestDepth = 32;
constexpr std::size_t kHugeBytes = 1 << 20;
// Bytes that are no object, objects that are no JSON, and text that is no
// UTF-8; each of them whole, so that what follows is read again.
constexpr char kGarbageBytes[] = "garbage\x01}}]] {\"jsonrpc\":\"2.0\",\"method\":nope} {\"result\":\"\xff\xfe\"} [1,2]\n";
constexpr int kNoSuchMethod = -32601;
constexpr int kFailed = -32100;

std::string Utf8(const std::wstring& text)
{
    const int byteCount =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(byteCount, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), byteCount, nullptr,
                        nullptr);
    return bytes;
}

struct Client {
    explicit Client(SOCKET accepted) : socket(accepted), requests(kMaxRequestBytes, kMaxRequestDepth) {}
    OwnedSocket socket;
    JsonObjectStream requests;
};

class Kodi final : public FakePlayer {
public:
    explicit Kodi(bool listenLater) : listenLater_(listenLater) {}
    ~Kodi() override
    {
        clients_.clear();
        listener_.Reset();
        if (started_) {
            WSACleanup();
        }
    }

    const wchar_t* ClassName() const override { return kKodiClass; }
    std::wstring FirstTitle() const override { return kTitle; }

    bool Open(HWND window) override
    {
        WSADATA winsock{};
        started_ = WSAStartup(kWinsockVersion, &winsock) == 0;
        // Bound from the start, so that the port is known and refuses
        // connections until it serves.
        return started_ && Bind() && (listenLater_ || Serve(window));
    }

    std::optional<LRESULT> Answer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case kSocketMessage:
            Network(window, static_cast<SOCKET>(wParam), WSAGETSELECTEVENT(lParam));
            return 0;
        case kAskPort:
            return port_;  // bound from the start
        case kAskConnections:
            return connections_;
        default:
            return std::nullopt;
        }
    }

    void Do(HWND window, Command command, const std::vector<std::wstring>& fields) override
    {
        switch (command) {
        case kPlay:
            item_ = {{"title", Utf8(fields.at(0))},
                     {"artist", json::array({Utf8(fields.at(1))})},
                     {"album", Utf8(fields.at(2))},
                     {"label", Utf8(fields.at(0))},
                     {"type", "song"}};
            speed_ = 1;
            Notify("Player.OnPlay");
            break;
        case kPause:
            speed_ = 0;
            Notify("Player.OnPause");
            break;
        case kResume:
            speed_ = 1;
            Notify("Player.OnResume");
            break;
        case kStop:
            item_ = nullptr;
            speed_ = 0;
            Notify("Player.OnStop");
            break;
        case kGarbage:
            SendAll(kGarbageBytes);
            break;
        case kHuge:
            SendAll("{\"jsonrpc\":\"2.0\",\"method\":\"Other.Huge\",\"params\":{\"data\":\"" +
                    std::string(kHugeBytes, 'x') + "\"}}");
            break;
        case kSilent:
            silent_ = true;
            break;
        case kListen:
            Serve(window);
            break;
        default:
            break;
        }
    }

private:
    bool Bind()
    {
        listener_.Reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;  // a free one
        int addressBytes = sizeof(address);
        if (!listener_ || bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &addressBytes) != 0) {
            return false;
        }
        port_ = ntohs(address.sin_port);
        return true;
    }

    bool Serve(HWND window)
    {
        if (serving_) {
            return true;
        }
        serving_ = listen(listener_.get(), SOMAXCONN) == 0 &&
                   WSAAsyncSelect(listener_.get(), window, kSocketMessage, FD_ACCEPT) == 0;
        return serving_;
    }

    void Network(HWND window, SOCKET socket, WORD event)
    {
        if (event == FD_ACCEPT) {
            const SOCKET accepted = accept(listener_.get(), nullptr, nullptr);
            if (accepted != INVALID_SOCKET) {
                // Each answer goes at once, not held for the next: otherwise
                // a notification and the answer after it wait out the
                // peer's delayed acknowledgement (40 ms) now and then.
                const BOOL noDelay = TRUE;
                setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
                clients_.emplace_back(accepted);
                WSAAsyncSelect(accepted, window, kSocketMessage, FD_READ | FD_CLOSE);
                ++connections_;
            }
            return;
        }
        const auto client =
            std::find_if(clients_.begin(), clients_.end(), [socket](const Client& c) { return c.socket.get() == socket; });
        if (client == clients_.end()) {
            return;
        }
        if (event == FD_CLOSE) {
            clients_.erase(client);
            return;
        }
        char bytes[kReceiveBytes];
        const int byteCount = recv(socket, bytes, kReceiveBytes, 0);
        if (byteCount <= 0) {
            return;
        }
        std::vector<std::string> requests;
        client->requests.Feed(std::string_view(bytes, static_cast<std::size_t>(byteCount)), requests);
        for (const std::string& request : requests) {
            Reply(*client, json::parse(request, nullptr, false));
        }
    }

    void Reply(Client& client, const json& request)
    {
        if (silent_ || !request.is_object() || !request.contains("id") || !request.contains("method")) {
            return;
        }
        const std::string method = request["method"].is_string() ? request["method"].get<std::string>() : "";
        json answer = {{"jsonrpc", "2.0"}, {"id", request["id"]}};
        if (method == "Player.GetActivePlayers") {
            answer["result"] = item_.is_null() ? json::array()
                                               : json::array({{{"playerid", kPlayerId}, {"playertype", "internal"},
                                                               {"type", "audio"}}});
        } else if (method == "Player.GetItem" && !item_.is_null()) {
            answer["result"] = {{"item", item_}};
        } else if (method == "Player.GetProperties" && !item_.is_null()) {
            answer["result"] = {{"speed", speed_}};
        } else if (method.starts_with("Player.")) {
            answer["error"] = {{"code", kFailed}, {"message", "Failed to execute method."}};
        } else {
            answer["error"] = {{"code", kNoSuchMethod}, {"message", "Method not found."}};
        }
        Send(client, answer.dump());
    }

    void Notify(const char* method)
    {
        if (silent_) {
            return;
        }
        json data = {{"player", {{"playerid", kPlayerId}, {"speed", speed_}}}};
        data["item"] = item_.is_null() ? json{{"type", "unknown"}} : json{{"type", "song"}, {"id", 1}};
        SendAll(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", {{"sender", "xbmc"}, {"data", data}}}}.dump());
    }

    void SendAll(const std::string& bytes)
    {
        for (Client& client : clients_) {
            Send(client, bytes);
        }
    }

    // Blocking while it lasts: the bridge reads as fast as it can, or cuts
    // the connection, which ends the send.
    static void Send(Client& client, const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const int byteCount = send(client.socket.get(), bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (byteCount > 0) {
                sent += static_cast<std::size_t>(byteCount);
            } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
                Sleep(1);
            } else {
                return;
            }
        }
    }

    const bool listenLater_;
    bool started_ = false;
    OwnedSocket listener_;
    bool serving_ = false;
    std::list<Client> clients_;
    LRESULT port_ = 0;
    LRESULT connections_ = 0;
    json item_;  // null: nothing plays
    int speed_ = 0;
    bool silent_ = false;
};

}  // namespace

std::unique_ptr<FakePlayer> MakeKodi(bool listenLater) { return std::make_unique<Kodi>(listenLater); }

}  // namespace fake_players
