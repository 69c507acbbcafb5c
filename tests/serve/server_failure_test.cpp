// The status server when one of its handlers throws while sessions and
// streams are open, as the tray meets it: the failure is reported in the
// system's words of the user's language, every
// connection of the failed server ends, and a server started again on the
// same port serves within the tray's retry time. The tracklist the server is
// handed throws when it is read, the one way in from outside to a handler
// that throws. Registered with Wine's heap checks (freed blocks filled), so
// that a destructor that touches the server's state after it has gone
// crashes the test instead of passing by luck.
#include "server_runner.h"
#include "tracklist_view.h"

#include "support/code_page.h"
#include "support/process.h"
#include "support/text.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/system/system_error.hpp>

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

constexpr char kLoopback[] = "127.0.0.1";
constexpr unsigned kHttpVersion = 11;
// How long a client waits for one answer or event; a server that hangs
// fails the test, not CTest's timeout.
constexpr DWORD kReceiveTimeoutMs = 5000;
// The tray starts a failed server again after this; it must serve by then.
constexpr auto kServedAgainWithin = std::chrono::seconds{5};
constexpr std::size_t kStreamCount = 3;
constexpr std::size_t kIdleSessionCount = 3;
constexpr char kStatusEvent[] = "event: status\n";
constexpr char kEventEnd[] = "\n\n";
// The start of a request that never ends: a session waiting for the rest.
constexpr char kHalfRequest[] = "GET /status.json HTTP/1.1\r\nHo";

// The system's words for a Windows error code, in the user's language, as
// FormatMessageW gives them (without the line break at their end).
std::wstring SystemText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD unitCount =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text, unitCount);
    LocalFree(text);
    return words.substr(0, words.find_last_not_of(L"\r\n ") + 1);
}

// A tracklist whose every read throws, as a read that runs out of memory
// or meets any other fault of its own would.
class ThrowingTracklist final : public TracklistView {
public:
    enum class Throw { SystemError, OutOfMemory };

    explicit ThrowingTracklist(Throw kind) : kind_(kind) {}

    TracklistRead Newest(std::size_t) override { return Fail(); }
    TracklistRead Since(UtcSeconds, std::size_t) override { return Fail(); }

    int readCount() const { return readCount_; }

private:
    TracklistRead Fail()
    {
        ++readCount_;
        if (kind_ == Throw::OutOfMemory) {
            throw std::bad_alloc();
        }
        throw boost::system::system_error(
            boost::system::error_code(ERROR_ACCESS_DENIED, boost::system::system_category()));
    }

    const Throw kind_;
    std::atomic<int> readCount_{0};
};

// One client connection, with a receive timeout on its socket so that every
// read here is bounded.
class Client {
public:
    explicit Client(unsigned short port) : socket_(context_), host_(std::string(kLoopback) + ":" + std::to_string(port))
    {
        boost::system::error_code error;
        socket_.connect(tcp::endpoint(net::ip::make_address(kLoopback), port), error);
        connected_ = !error;
        const DWORD timeoutMs = kReceiveTimeoutMs;
        setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
                   sizeof(timeoutMs));
    }

    bool connected() const { return connected_; }

    // One GET on the connection: the status code, 0 when there was no answer.
    unsigned Get(const std::string& target)
    {
        http::request<http::empty_body> request{http::verb::get, target, kHttpVersion};
        request.set(http::field::host, host_);
        boost::system::error_code error;
        http::write(socket_, request, error);
        if (error) {
            return 0;
        }
        http::response<http::string_body> response;
        http::read(socket_, buffer_, response, error);
        return error ? 0 : response.result_int();
    }

    // Opens an event stream and reads its first status event.
    bool OpenStream()
    {
        const std::string request = "GET /events HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n";
        boost::system::error_code error;
        net::write(socket_, net::buffer(request), error);
        if (error) {
            return false;
        }
        std::string received;
        auto into = net::dynamic_buffer(received);
        for (;;) {
            const std::size_t end = net::read_until(socket_, into, kEventEnd, error);
            if (error) {
                return false;
            }
            const std::string event = received.substr(0, end);
            into.consume(end);
            if (event.find(kStatusEvent) != std::string::npos) {
                return true;
            }
        }
    }

    void SendRaw(const std::string& bytes)
    {
        boost::system::error_code error;
        net::write(socket_, net::buffer(bytes), error);
    }

    // True once the server has closed the connection: a read ends with an
    // error other than the timeout, having read nothing but what was in
    // flight.
    bool Ended()
    {
        std::array<char, 4096> chunk{};
        for (;;) {
            boost::system::error_code error;
            socket_.read_some(net::buffer(chunk), error);
            if (error) {
                return error != net::error::timed_out && error != net::error::would_block;
            }
        }
    }

private:
    net::io_context context_;
    tcp::socket socket_;
    std::string host_;
    beast::flat_buffer buffer_;
    bool connected_ = false;
};

// A runner as the tray keeps one: the failure's words once it has failed.
struct FailureWatch {
    std::mutex mutex;
    std::optional<std::wstring> failure;

    ServerRunner::Failed Callback()
    {
        return [this](const std::wstring& words) {
            const std::lock_guard lock(mutex);
            failure = words;
        };
    }

    std::optional<std::wstring> Failure()
    {
        const std::lock_guard lock(mutex);
        return failure;
    }
};

unsigned short PortOf(const ServerRunner& runner)
{
    const std::string url = runner.Url();
    return static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
}

ServeOptions OnPort(unsigned short port)
{
    ServeOptions options;
    options.port = port;
    return options;
}

TEST(ServerFailure, AThrowingHandlerEndsTheServerAndItServesAgainOnItsPort)
{
    const struct {
        const char* name;
        ThrowingTracklist::Throw kind;
        const char* target;
        std::wstring words;  // what the failure's words hold
    } cases[] = {
        {"a system error in /history.json", ThrowingTracklist::Throw::SystemError, "/history.json",
         SystemText(ERROR_ACCESS_DENIED)},
        {"out of memory in /tracklist.txt", ThrowingTracklist::Throw::OutOfMemory, "/tracklist.txt", L"bad_alloc"},
    };
    ASSERT_EQ(code_page::PinProblem(), "");
    ASSERT_FALSE(cases[0].words.empty()) << "the system has no words for error " << ERROR_ACCESS_DENIED;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ThrowingTracklist tracklist(row.kind);
        ServerRunner runner;
        runner.UseTracklist(&tracklist);
        StatusReport report;
        report.running = true;
        runner.Publish(report);
        FailureWatch watch;
        std::wstring problem;
        ASSERT_EQ(runner.Start(OnPort(0), problem, watch.Callback()), ListenOutcome::Listening)
            << text::Narrow(problem);
        const unsigned short port = PortOf(runner);

        // What the failed server leaves pending: streams with their heartbeat
        // timer, sessions between requests, and one in the middle of a request.
        std::vector<std::unique_ptr<Client>> open;
        for (std::size_t index = 0; index < kStreamCount; ++index) {
            open.push_back(std::make_unique<Client>(port));
            ASSERT_TRUE(open.back()->OpenStream()) << "stream " << index << " did not open";
        }
        for (std::size_t index = 0; index < kIdleSessionCount; ++index) {
            open.push_back(std::make_unique<Client>(port));
            ASSERT_EQ(open.back()->Get("/status.json"), 200u) << "session " << index;
        }
        open.push_back(std::make_unique<Client>(port));
        open.back()->SendRaw(kHalfRequest);

        Client trigger(port);
        ASSERT_TRUE(trigger.connected());
        const auto failedAt = std::chrono::steady_clock::now();
        EXPECT_EQ(trigger.Get(row.target), 0u) << "the throwing read was answered";
        const auto failure = process::PollFor([&] { return watch.Failure(); }, "the runner reported no failure");
        ASSERT_TRUE(failure.has_value());
        // In the system's words, not Boost's ANSI text widened byte by byte.
        EXPECT_NE(failure->find(row.words), std::wstring::npos)
            << text::Narrow(*failure) << " does not hold " << text::Narrow(row.words);
        EXPECT_EQ(tracklist.readCount(), 1);

        // The tray's OnServerFailed: the failed server is let go...
        EXPECT_EQ(runner.Wait(), *failure);
        for (std::size_t index = 0; index < open.size(); ++index) {
            EXPECT_TRUE(open[index]->Ended()) << "connection " << index << " of the failed server is still open";
        }
        // ...and its retry listens on the same port at once and serves.
        problem.clear();
        ASSERT_EQ(runner.Start(OnPort(port), problem, watch.Callback()), ListenOutcome::Listening)
            << text::Narrow(problem);
        const bool served = process::PollWithin(
            static_cast<DWORD>(std::chrono::milliseconds(kServedAgainWithin).count()),
            [&] {
                Client again(port);
                return again.connected() && again.Get("/status.json") == 200u;
            },
            "the server on the same port did not serve");
        EXPECT_TRUE(served);
        EXPECT_LE(std::chrono::steady_clock::now() - failedAt, kServedAgainWithin);
        Client stream(port);
        EXPECT_TRUE(stream.OpenStream()) << "the new server's stream did not open";
        runner.Stop();
    }
}

}  // namespace
