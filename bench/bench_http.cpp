#include "bench_http.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr unsigned kHttpVersion = 11;
constexpr std::size_t kReadChunkByteCount = 4096;
// Room for a whole answer, a cover's picture too, so that a response is
// read in as few reads as the socket gives (each a trip through Wine).
constexpr std::size_t kResponseBufferByteCount = 256 * 1024;
constexpr char kEventEnd[] = "\n\n";
constexpr char kStatusEventName[] = "event: status\n";
constexpr char kDataField[] = "data: ";
constexpr char kCommentMark = ':';
// How long one read or write of a connection may wait: twice the server's
// heartbeat, so that a stream that stays quiet on purpose still gets one,
// while a server that has stopped answering fails the request rather than
// holds the benchmark for ever.
constexpr DWORD kTransferTimeoutMs = 30000;

}  // namespace

BenchConnection::BenchConnection(unsigned short port)
    : stream_(context_), host_(std::string(kLoopback) + ":" + std::to_string(port))
{
    stream_.connect(net::ip::tcp::endpoint(net::ip::make_address(kLoopback), port));
    stream_.socket().set_option(net::ip::tcp::no_delay(true));
    buffer_.reserve(kResponseBufferByteCount);
    for (const int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
        setsockopt(stream_.socket().native_handle(), SOL_SOCKET, option,
                   reinterpret_cast<const char*>(&kTransferTimeoutMs), sizeof(kTransferTimeoutMs));
    }
}

unsigned BenchConnection::Get(const std::string& target, const std::string& ifNoneMatch)
{
    http::request<http::empty_body> request{http::verb::get, target, kHttpVersion};
    request.set(http::field::host, host_);
    if (!ifNoneMatch.empty()) {
        request.set(http::field::if_none_match, ifNoneMatch);
    }
    beast::error_code error;
    http::write(stream_, request, error);
    if (error) {
        return 0;
    }
    http::response<http::string_body> response;
    http::read(stream_, buffer_, response, error);
    return error ? 0 : response.result_int();
}

bool BenchConnection::OpenEvents(const std::string& target)
{
    http::request<http::empty_body> request{http::verb::get, target, kHttpVersion};
    request.set(http::field::host, host_);
    beast::error_code error;
    http::write(stream_, request, error);
    if (error) {
        return false;
    }
    http::response_parser<http::empty_body> parser;
    http::read_header(stream_, buffer_, parser, error);
    if (error || parser.get().result() != http::status::ok) {
        return false;
    }
    // The stream's body has no length: what follows the header is events.
    events_.assign(static_cast<const char*>(buffer_.cdata().data()), buffer_.size());
    buffer_.consume(buffer_.size());
    return true;
}

std::string BenchConnection::NextStatusData()
{
    for (;;) {
        if (const auto end = events_.find(kEventEnd); end != std::string::npos) {
            const std::string event = events_.substr(0, end + 1);
            events_.erase(0, end + sizeof(kEventEnd) - 1);
            const auto name = event.find(kStatusEventName);
            const auto data = event.find(kDataField);
            if (name != std::string::npos && data != std::string::npos) {
                const auto first = data + sizeof(kDataField) - 1;
                return event.substr(first, event.find('\n', first) - first);
            }
            continue;  // a comment, the retry hint or another event
        }
        char chunk[kReadChunkByteCount];
        beast::error_code error;
        const std::size_t byteCount = stream_.socket().read_some(net::buffer(chunk), error);
        if (error) {
            return {};
        }
        events_.append(chunk, byteCount);
    }
}

int BenchConnection::ArrivedComments()
{
    beast::error_code error;
    while (stream_.socket().available(error) > 0 && !error) {
        char chunk[kReadChunkByteCount];
        const std::size_t byteCount = stream_.socket().read_some(net::buffer(chunk), error);
        if (error) {
            break;
        }
        events_.append(chunk, byteCount);
    }
    int comments = 0;
    for (auto end = events_.find(kEventEnd); end != std::string::npos; end = events_.find(kEventEnd)) {
        comments += events_.front() == kCommentMark ? 1 : 0;
        events_.erase(0, end + sizeof(kEventEnd) - 1);
    }
    return comments;
}

bool OpenStreams(unsigned short port, int count, std::vector<std::unique_ptr<BenchConnection>>& streams)
{
    while (static_cast<int>(streams.size()) < count) {
        auto stream = std::make_unique<BenchConnection>(port);
        if (!stream->OpenEvents(kEventsTarget) || stream->NextStatusData().empty()) {
            return false;
        }
        streams.push_back(std::move(stream));
    }
    return true;
}
