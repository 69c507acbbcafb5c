// The floor the status server is measured against: the least a server built
// with the same library can do for /status.json. Boost.Beast on one thread
// with one io_context, as the status server has; every request, whatever
// its target, gets the same small JSON object with the status server's
// headers, and the connection stays open while the client keeps it alive.
//
// floor_server [PORT]: listens on 127.0.0.1 (PORT 0 or none: any free port)
// and prints "floor server at http://127.0.0.1:PORT/" as its first line.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string_view>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr std::string_view kLoopback = "127.0.0.1";
// About the size of a real status object.
constexpr std::string_view kStatusBody =
    R"({"playing":true,"title":"Midnight City","artist":"M83","album":"Hurry Up, We're Dreaming",)"
    R"("running":true,"updated":"2026-12-18T16:30:05Z"})";
constexpr std::string_view kJsonType = "application/json; charset=utf-8";
constexpr std::string_view kNoStore = "no-store";
constexpr std::string_view kNoSniff = "nosniff";

class Session : public std::enable_shared_from_this<Session> {
public:
    explicit Session(net::ip::tcp::socket socket) : stream_(std::move(socket)) {}

    void Read()
    {
        request_ = {};
        http::async_read(stream_, buffer_, request_,
                         [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                             if (!error) {
                                 self->Answer();
                             }
                         });
    }

private:
    void Answer()
    {
        response_ = {http::status::ok, request_.version()};
        response_.set(http::field::content_type, kJsonType);
        response_.set(http::field::cache_control, kNoStore);
        response_.set("X-Content-Type-Options", kNoSniff);
        response_.keep_alive(request_.keep_alive());
        response_.body() = kStatusBody;
        response_.prepare_payload();
        http::async_write(stream_, response_,
                          [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                              if (!error && self->response_.keep_alive()) {
                                  self->Read();
                              }
                          });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
};

void Accept(net::ip::tcp::acceptor& acceptor)
{
    acceptor.async_accept([&acceptor](const beast::error_code& error, net::ip::tcp::socket socket) {
        if (!error) {
            std::make_shared<Session>(std::move(socket))->Read();
        }
        Accept(acceptor);
    });
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const auto port = static_cast<unsigned short>(argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 0);
    net::io_context context{1};
    net::ip::tcp::acceptor acceptor{context, {net::ip::make_address(kLoopback), port}};
    std::printf("floor server at http://%s:%u/\n", kLoopback.data(), acceptor.local_endpoint().port());
    std::fflush(stdout);
    Accept(acceptor);
    context.run();
    return 0;
}
