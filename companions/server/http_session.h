// One connection before it becomes an event stream: reads requests, one at a
// time, and answers them from the route table.
#pragma once

#include "serve_routes.h"
#include "server_state.h"
#include "status_format.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <memory>
#include <optional>

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // refusing: the server is full; the request is read and answered 503.
    HttpSession(std::shared_ptr<ServerState> state, boost::asio::ip::tcp::socket socket, bool refusing);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void Start();
    void Close();

private:
    void WaitForRequest();
    void ReadRequest();
    void OnRead(const boost::system::error_code& error);
    void Answer();
    void Respond(RouteAnswer answer);
    void ReadTracklist(TracklistReading reading);
    void Send(boost::beast::http::response<boost::beast::http::string_body> response, bool drainAfter);
    void StartStream(boost::beast::http::response<boost::beast::http::string_body> header,
                     LineTemplate lineTemplate);
    void HalfCloseAndDrain();
    void Drain();

    const std::shared_ptr<ServerState> state_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    std::shared_ptr<void> response_;  // the response being written
    std::array<char, 4096> drainBuffer_{};
    std::size_t drainedByteCount_ = 0;
    bool refusing_;
};
