#include "http_session.h"

#include "event_stream.h"
#include "serve_limits.h"
#include "tracklist_view.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <exception>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// HTTP/1.1, for answers given before a request could be read.
constexpr unsigned kHttpVersion = 11;
// What one read for a next request may take at a time.
constexpr std::size_t kReadChunkByteCount = 1024;

}  // namespace

HttpSession::HttpSession(std::shared_ptr<ServerState> state, net::ip::tcp::socket socket, bool refusing)
    : state_(std::move(state)),
      stream_(std::move(socket)),
      buffer_(kMaxHeaderByteCount + kMaxBodyByteCount),
      refusing_(refusing)
{
}

HttpSession::~HttpSession()
{
    state_->sessions.erase(this);
    if (refusing_) {
        --state_->refusalCount;
    }
}

void HttpSession::Start()
{
    state_->sessions.emplace(this, weak_from_this());
    if (refusing_) {
        ++state_->refusalCount;
    }
    WaitForRequest();
}

void HttpSession::Close()
{
    beast::error_code ignored;
    stream_.socket().shutdown(net::socket_base::shutdown_both, ignored);
    stream_.close();
}

// An idle connection waits for the first byte of its next request with the
// idle timeout; the request itself then has kRequestTimeout to arrive whole,
// which bounds a client that sends a byte now and then.
void HttpSession::WaitForRequest()
{
    if (buffer_.size() != 0) {
        ReadRequest();  // a pipelined request is already here
        return;
    }
    stream_.expires_after(refusing_ ? kRefusalTimeout : kIdleTimeout);
    stream_.async_read_some(buffer_.prepare(kReadChunkByteCount),
                            [self = shared_from_this()](const beast::error_code& error, std::size_t byteCount) {
                                if (error || self->state_->stopping) {
                                    self->Close();
                                    return;
                                }
                                self->buffer_.commit(byteCount);
                                self->ReadRequest();
                            });
}

void HttpSession::ReadRequest()
{
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kMaxHeaderByteCount));
    parser_->body_limit(kMaxBodyByteCount);
    stream_.expires_after(refusing_ ? kRefusalTimeout : kRequestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](const beast::error_code& error, std::size_t) { self->OnRead(error); });
}

void HttpSession::OnRead(const beast::error_code& error)
{
    if (state_->stopping) {
        Close();
        return;
    }
    if (error == http::error::header_limit || error == net::error::message_size ||
        error == http::error::buffer_overflow) {
        Send(ClosingAnswer(http::status::request_header_fields_too_large,
                           "the request line and headers may hold at most " + std::to_string(kMaxHeaderByteCount) +
                               " bytes",
                           kHttpVersion),
             true);
        return;
    }
    if (error == http::error::body_limit) {
        Send(ClosingAnswer(http::status::payload_too_large, "GET and HEAD take no body", kHttpVersion), true);
        return;
    }
    if (error && error.category() == http::make_error_code(http::error::bad_target).category() && error != http::error::end_of_stream &&
        error != http::error::partial_message) {
        Send(ClosingAnswer(http::status::bad_request, "the request cannot be read as HTTP", kHttpVersion), true);
        return;
    }
    if (error) {
        Close();  // gone, timed out or cut short: nobody to answer
        return;
    }
    Answer();
}

void HttpSession::Answer()
{
    const HttpRequest& request = parser_->get();
    if (refusing_) {
        Send(BusyAnswer(request.version()), true);
        return;
    }
    Respond(AnswerRequest(*state_, request));
}

void HttpSession::Respond(RouteAnswer answer)
{
    if (answer.reading.has_value()) {
        ReadTracklist(std::move(*answer.reading));
        return;
    }
    const HttpRequest& request = parser_->get();
    if (!answer.streamTemplate.has_value()) {
        const bool drainAfter = !answer.response.keep_alive() && request.keep_alive();
        Send(std::move(answer.response), drainAfter);
        return;
    }
    StartStream(std::move(answer.response), std::move(*answer.streamTemplate));
}

// The read goes to the reading thread and its answer comes back to this
// one, with the session: the session, and the state it shares, are let go
// only here. The request stays in parser_ meanwhile, as no other is read.
// What the read throws is thrown here, as a handler's exception.
void HttpSession::ReadTracklist(TracklistReading reading)
{
    TracklistView* tracklist = state_->tracklist;
    auto home = state_->context.get_executor();
    net::post(*state_->reading, [self = shared_from_this(), tracklist, home, reading = std::move(reading)]() mutable {
        std::optional<TracklistRead> read;
        std::exception_ptr failure;
        try {
            read = reading.read(*tracklist);
        } catch (...) {
            failure = std::current_exception();
        }
        net::post(home, [self = std::move(self), answer = std::move(reading.answer), read = std::move(read),
                         failure] {
            if (failure) {
                std::rethrow_exception(failure);
            }
            if (self->state_->stopping) {
                self->Close();
                return;
            }
            self->Respond(answer(*self->state_, self->parser_->get(), *read));
        });
    });
}

// The stream's header goes out through Beast like any response; then the
// connection leaves this session for an event stream of its own.
void HttpSession::StartStream(HttpResponse header, LineTemplate lineTemplate)
{
    auto held = std::make_shared<HttpResponse>(std::move(header));
    auto serializer = std::make_shared<http::response_serializer<http::string_body>>(*held);
    response_ = held;
    ++state_->startingStreamCount;
    stream_.expires_after(kWriteTimeout);
    http::async_write_header(
        stream_, *serializer,
        [self = shared_from_this(), held, serializer, lineTemplate = std::move(lineTemplate)](
            const beast::error_code& error, std::size_t) mutable {
            self->response_.reset();
            --self->state_->startingStreamCount;
            if (error || self->state_->stopping) {
                self->Close();
                return;
            }
            self->stream_.expires_never();
            std::make_shared<EventStream>(self->state_, self->stream_.release_socket(), std::move(lineTemplate))
                ->Start();
        });
}

// drainAfter: the client may still be sending (a refused or unread
// request); closing with its bytes unread would make the answer a reset.
void HttpSession::Send(HttpResponse response, bool drainAfter)
{
    auto held = std::make_shared<HttpResponse>(std::move(response));
    response_ = held;
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, *held,
                      [self = shared_from_this(), held, drainAfter](const beast::error_code& error, std::size_t) {
                          self->response_.reset();
                          if (error || self->state_->stopping) {
                              self->Close();
                              return;
                          }
                          if (drainAfter) {
                              self->HalfCloseAndDrain();
                              return;
                          }
                          if (!held->keep_alive()) {
                              beast::error_code ignored;
                              self->stream_.socket().shutdown(net::socket_base::shutdown_send, ignored);
                              self->Close();
                              return;
                          }
                          self->WaitForRequest();
                      });
}

void HttpSession::HalfCloseAndDrain()
{
    beast::error_code ignored;
    stream_.socket().shutdown(net::socket_base::shutdown_send, ignored);
    drainedByteCount_ = 0;
    stream_.expires_after(kDrainTimeout);
    Drain();
}

void HttpSession::Drain()
{
    stream_.async_read_some(net::buffer(drainBuffer_),
                            [self = shared_from_this()](const beast::error_code& error, std::size_t byteCount) {
                                self->drainedByteCount_ += byteCount;
                                if (error || self->state_->stopping || self->drainedByteCount_ >= kMaxDrainByteCount) {
                                    self->Close();
                                    return;
                                }
                                self->Drain();
                            });
}
