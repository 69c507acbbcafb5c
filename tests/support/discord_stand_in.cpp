/*
 * Serves one pipe client at a time on a background thread, records what it sends and answers it by
 * the protocol or by a chosen fault. Start makes the pipe and the thread; Serve takes a client,
 * gives it the next queued fault and hands it to ServeConnection, which reads a header and
 * payload, records the frame, then answers. Pipe operations are overlapped and waited for together
 * with the stop event, so Stop can interrupt them. The frames, the connection count, the queued
 * faults and the ping data are shared with the calling threads under mutex_.
 */
#include "support/discord_stand_in.h"

#include <nlohmann/json.hpp>

namespace discord_stand_in {

namespace {

using Json = nlohmann::json;

constexpr DWORD kPipeBufferByteCount = 64 * 1024;
constexpr DWORD kHeaderByteCount = 8;
// Above any frame a client of this protocol sends.
constexpr std::uint32_t kMaxReceivedByteCount = 1024 * 1024;
constexpr std::uint32_t kHalfFrameByteCount = 100;

std::string PipeName(int number)
{
    return "\\\\.\\pipe\\discord-ipc-" + std::to_string(number);
}

// Lowest byte first: 2C 01 00 00 gives 0x2C + 0x01 * 256 = 300. The cast to unsigned char comes
// first because a signed char of 0x80 or more would extend its sign over the higher bytes.
std::uint32_t LittleEndianAt(const char* bytes)
{
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])) << (8 * index);
    }
    return value;
}

// Waits for an overlapped operation on the pipe, or for the stop event;
// false on the stop, a failure or an end of the pipe.
bool Await(HANDLE pipe, OVERLAPPED& overlapped, HANDLE stopEvent, DWORD& byteCount)
{
    // The operation stands first because the wait reports the lowest signalled index: one that has
    // completed counts even if the stop came too.
    const HANDLE events[] = {overlapped.hEvent, stopEvent};
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        // Cancelling only asks for the end. Waiting here until the operation is really over keeps
        // the system from writing into the caller's OVERLAPPED or buffer after they have gone out
        // of scope.
        GetOverlappedResult(pipe, &overlapped, &byteCount, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &byteCount, FALSE) != FALSE;
}

// The same event, for the next operation.
void Renew(OVERLAPPED& overlapped)
{
    const HANDLE event = overlapped.hEvent;
    overlapped = OVERLAPPED{};
    overlapped.hEvent = event;
}

std::string ReadyPayload()
{
    return Json{{"cmd", "DISPATCH"},
                {"evt", "READY"},
                {"data",
                 {{"v", 1},
                  {"config", {{"cdn_host", "cdn.example"}, {"api_endpoint", "//api.example"}}},
                  {"user", {{"id", "1"}, {"username", "stand-in"}}}}},
                {"nonce", nullptr}}
        .dump();
}

}  // namespace

// Two little-endian words, opcode then length: opcode 1 with length 300 is 01 00 00 00 2C 01 00
// 00. The length is not tied to any payload, which the length faults make use of.
std::string Header(std::uint32_t opcode, std::uint32_t byteCount)
{
    std::string header;
    for (const std::uint32_t value : {opcode, byteCount}) {
        for (int index = 0; index < 4; ++index) {
            header += static_cast<char>((value >> (8 * index)) & 0xFF);
        }
    }
    return header;
}

std::string Frame(std::uint32_t opcode, const std::string& payload)
{
    return Header(opcode, static_cast<std::uint32_t>(payload.size())) + payload;
}

// The instance limit of 1 means that a second call fails while an earlier instance is still open.
// In byte mode the pipe keeps no message boundaries, so readers must go by the length in the
// header.
HANDLE DiscordStandIn::MakeInstance() const
{
    return CreateNamedPipeA(PipeName(pipeNumber_).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, kPipeBufferByteCount,
                            kPipeBufferByteCount, 0, nullptr);
}

bool DiscordStandIn::Start()
{
    if (thread_.joinable()) {
        return false;
    }
    // Made on the caller's thread, so that a failure can be returned and a client can connect as
    // soon as Start returns true.
    const HANDLE pipe = MakeInstance();
    if (pipe == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Manual reset, so the event stays signalled after a wait has seen it. Await notices the stop
    // first, and ServeConnection and Serve then test the same event again.
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this, pipe] { Serve(pipe); });
    return true;
}

void DiscordStandIn::Stop()
{
    if (!thread_.joinable()) {
        return;
    }
    SetEvent(stopEvent_);
    // The thread waits on the event until it ends, so the handle may be closed only after the
    // join.
    thread_.join();
    CloseHandle(stopEvent_);
    stopEvent_ = nullptr;
}

void DiscordStandIn::FaultNext(Fault fault, int count)
{
    std::lock_guard lock(mutex_);
    // Appended to what is already queued: two of Close and then one of Silence give the next three
    // connections Close, Close, Silence.
    faults_.insert(faults_.end(), static_cast<std::size_t>(count), fault);
}

void DiscordStandIn::PingAfterReady(std::string data)
{
    std::lock_guard lock(mutex_);
    pingData_ = std::move(data);
}

std::vector<Received> DiscordStandIn::Frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

int DiscordStandIn::ConnectionCount() const
{
    std::lock_guard lock(mutex_);
    return connectionCount_;
}

std::vector<Received> ActivityCommands(const std::vector<Received>& frames)
{
    std::vector<Received> commands;
    for (const Received& frame : frames) {
        if (frame.opcode != kFrame) {
            continue;
        }
        // With exceptions turned off, a payload that is not JSON parses to a discarded value,
        // which is no object and is passed over.
        const Json command = Json::parse(frame.payload, nullptr, false);
        if (command.is_object() && command.value("cmd", "") == "SET_ACTIVITY") {
            commands.push_back(frame);
        }
    }
    return commands;
}

bool DiscordStandIn::WaitUntil(const std::function<bool(const std::vector<Received>&)>& done, DWORD timeoutMs) const
{
    std::unique_lock lock(mutex_);
    // The condition is tested before the first wait, so frames that came earlier count. At the
    // timeout the result is that of a last test.
    return received_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(frames_); });
}

void DiscordStandIn::Serve(HANDLE pipe)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (;;) {
        Renew(overlapped);
        // A client may connect between the making of the pipe and this call. That is reported as
        // ERROR_PIPE_CONNECTED, with no operation pending, so it must not be waited for.
        bool connected = ConnectNamedPipe(pipe, &overlapped) != FALSE || GetLastError() == ERROR_PIPE_CONNECTED;
        if (!connected && GetLastError() == ERROR_IO_PENDING) {
            DWORD ignored = 0;
            connected = Await(pipe, overlapped, stopEvent_, ignored);
        }
        if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) {
            break;
        }
        if (connected) {
            int connection = 0;
            Fault fault = Fault::None;
            {
                std::lock_guard lock(mutex_);
                connection = ++connectionCount_;
                // A fault is used up by connecting, even if the client leaves before it sends
                // anything that would show it.
                if (!faults_.empty()) {
                    fault = faults_.front();
                    faults_.erase(faults_.begin());
                }
            }
            const bool stopped = !ServeConnection(pipe, connection, fault);
            if (stopped) {
                break;
            }
        }
        // One instance at a time: the next client gets a new one.
        DisconnectNamedPipe(pipe);
        // The old instance has to be closed before the new one is made, because only one may
        // exist. A client that tries in between finds no pipe.
        CloseHandle(pipe);
        pipe = MakeInstance();
        if (pipe == INVALID_HANDLE_VALUE) {
            // Null tells the cleanup below that no pipe is left to close. The thread then ends,
            // but Start keeps returning false until Stop has joined it.
            pipe = nullptr;
            break;
        }
    }
    if (pipe != nullptr) {
        DisconnectNamedPipe(pipe);
        CloseHandle(pipe);
    }
    CloseHandle(overlapped.hEvent);
}

bool DiscordStandIn::ReadExactly(HANDLE pipe, char* buffer, DWORD byteCount)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD done = 0;
    bool ok = true;
    // A read may bring fewer bytes than asked for: an 8-byte header can come as 3 and then 5. Each
    // round asks only for the rest, and a read of no bytes counts as the end.
    while (ok && done < byteCount) {
        Renew(overlapped);
        DWORD got = 0;
        if (!ReadFile(pipe, buffer + done, byteCount - done, nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            ok = false;
        } else {
            ok = Await(pipe, overlapped, stopEvent_, got) && got != 0;
        }
        done += got;
    }
    CloseHandle(overlapped.hEvent);
    return ok;
}

bool DiscordStandIn::WriteAll(HANDLE pipe, const std::string& bytes)
{
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD written = 0;
    bool ok = WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &overlapped) ||
              GetLastError() == ERROR_IO_PENDING;
    ok = ok && Await(pipe, overlapped, stopEvent_, written) && written == bytes.size();
    CloseHandle(overlapped.hEvent);
    return ok;
}

// False when the stand-in is being stopped; true when the connection ended
// otherwise (the client closed it, or the stand-in hung up).
bool DiscordStandIn::ServeConnection(HANDLE pipe, int connection, Fault fault)
{
    // Set by the connection's first kFrame message, so a fault spoils that one answer and later
    // ones are answered normally.
    bool answeredActivity = false;
    // After a CLOSE the client is to hang up; what it sends meanwhile is
    // still recorded.
    bool closing = false;
    for (;;) {
        char header[kHeaderByteCount];
        if (!ReadExactly(pipe, header, kHeaderByteCount)) {
            // A failed read can mean a client that left or a stop; the event tells them apart, and
            // only a stop makes Serve end.
            return WaitForSingleObject(stopEvent_, 0) != WAIT_OBJECT_0;
        }
        const std::uint32_t opcode = LittleEndianAt(header);
        const std::uint32_t byteCount = LittleEndianAt(header + 4);
        // Checked before the payload is allocated. A longer announcement drops the connection, and
        // its frame is not recorded.
        if (byteCount > kMaxReceivedByteCount) {
            return true;
        }
        std::string payload(byteCount, '\0');
        if (byteCount != 0 && !ReadExactly(pipe, payload.data(), byteCount)) {
            return WaitForSingleObject(stopEvent_, 0) != WAIT_OBJECT_0;
        }
        std::optional<std::string> ping;
        {
            // Recorded before the answer is written, so a client that has its answer can count on
            // the frame being in Frames().
            std::lock_guard lock(mutex_);
            frames_.push_back({opcode, payload, connection, std::chrono::steady_clock::now()});
            ping = pingData_;
        }
        received_.notify_all();

        std::string answer;
        // From here on only a failed read, an oversized length or a stop ends the connection; even
        // a CLOSE from the client is just recorded.
        if (closing) {
            continue;
        }
        if (opcode == kHandshake) {
            if (fault == Fault::RefuseId) {
                answer = Frame(kClose, R"({"code":4000,"message":"Invalid Client ID"})");
                closing = true;
            } else if (fault != Fault::Silence) {
                answer = Frame(kFrame, ReadyPayload());
                // Joined to READY in a single write, so the PING follows it directly with no other
                // answer between.
                if (ping.has_value()) {
                    answer += Frame(kPing, *ping);
                }
            }
        } else if (opcode == kFrame) {
            const Json command = Json::parse(payload, nullptr, false);
            const std::string nonce = command.is_object() ? command.value("nonce", "") : "";
            const Json activity = command.is_object() && command.contains("args") && command["args"].is_object()
                                      ? command["args"].value("activity", Json())
                                      : Json();
            const bool faulted = !answeredActivity && fault != Fault::None && fault != Fault::Silence;
            answeredActivity = true;
            if (!faulted) {
                answer = Json{{"cmd", "SET_ACTIVITY"}, {"data", activity}, {"evt", nullptr}, {"nonce", nonce}}.dump();
                answer = Frame(kFrame, answer);
            } else if (fault == Fault::Garbage) {
                // The length 4 is given because the literal holds zero bytes, at the first of
                // which the string would otherwise end.
                answer = std::string("\x2a\0\0\0", 4) + "garbage, not a frame of any protocol";
            } else if (fault == Fault::HugeLength) {
                answer = Header(kFrame, 0xFFFFFFFFu);
            } else if (fault == Fault::HalfFrame) {
                // The header announces 100 bytes and 15 follow. The connection stays open, so the
                // client is left waiting for the other 85 rather than seeing an end.
                answer = Header(kFrame, kHalfFrameByteCount) + R"({"cmd":"SET_ACT)";
            } else if (fault == Fault::NotJson) {
                answer = Frame(kFrame, "this is not JSON");
            } else if (fault == Fault::ErrorEvent) {
                answer = Frame(kFrame, Json{{"cmd", "SET_ACTIVITY"},
                                            {"evt", "ERROR"},
                                            {"data", {{"code", 4000}, {"message", "child \"state\" fails"}}},
                                            {"nonce", nonce}}
                                           .dump());
            } else if (fault == Fault::Close) {
                answer = Frame(kClose, R"({"code":1000,"message":"closing"})");
                closing = true;
            }
        } else if (opcode == kClose) {
            return true;
        }
        // An empty answer means nothing is to be said, as after a PONG or a silenced handshake,
        // and the loop goes on reading.
        if (!answer.empty() && !WriteAll(pipe, answer)) {
            return WaitForSingleObject(stopEvent_, 0) != WAIT_OBJECT_0;
        }
    }
}

}  // namespace discord_stand_in
