// The benchmarks' HTTP clients: Boost.Beast over Winsock, in the benchmark
// process under Wine, as a Windows overlay or chat bot would reach the
// server. One connection is kept alive across requests.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <memory>
#include <string>
#include <vector>

inline constexpr char kEventsTarget[] = "/events";

class BenchConnection {
public:
    // Connects to 127.0.0.1:port; throws boost::system::system_error.
    explicit BenchConnection(unsigned short port);

    // One GET on the open connection, with If-None-Match when ifNoneMatch is
    // not empty; the status code (0 when it failed).
    unsigned Get(const std::string& target, const std::string& ifNoneMatch = {});

    // Sends GET target and reads the response header; then NextStatusData reads
    // the stream's events one by one.
    bool OpenEvents(const std::string& target);
    // The data line of the next event named "status"; comments and other
    // fields are skipped. Empty when the stream ends.
    std::string NextStatusData();
    // Reads what has arrived so far, without waiting, and counts the comment
    // events (heartbeats) among the whole events in it.
    int ArrivedComments();

private:
    boost::asio::io_context context_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::string host_;
    std::string events_;  // stream text not yet split into events
};

// Opens event streams until there are count, reading each one's first
// event, so that the server has taken every one of them in before it is
// measured. False when one cannot be opened.
bool OpenStreams(unsigned short port, int count, std::vector<std::unique_ptr<BenchConnection>>& streams);
