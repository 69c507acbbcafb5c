/*
 * Feeds one client server-sent events over a socket, with at most one write under way. The Send
 * methods only fill pending slots and call WriteNext(), which moves one text into writing_ and is
 * called again when that write ends: status first, then history, then a heartbeat. The handlers of
 * the write, its deadline and the standing read hold shared pointers to the stream, so a
 * shared_ptr must own it before Start(), and Close() lets it go by making them finish.
 */
#include "event_stream.h"

#include "serve_limits.h"
#include "served_text.h"

#include <boost/asio/write.hpp>

namespace net = boost::asio;

namespace {

constexpr char kHeartbeat[] = ": heartbeat\n\n";

std::string StatusEvent(const StatusReport& report, const LineTemplate& lineTemplate)
{
    // The blank line ends the event, so the data must hold no line break of its own.
    return "event: status\ndata: " + StatusEventData(report, lineTemplate) + "\n\n";
}

std::string HistoryEvent(const TrackLine& line, const LineTemplate& lineTemplate)
{
    return "event: history\ndata: " + TrackLineJson(line, lineTemplate) + "\n\n";
}

}  // namespace

EventStream::EventStream(std::shared_ptr<ServerState> state, net::ip::tcp::socket socket, LineTemplate lineTemplate)
    : state_(std::move(state)),
      socket_(std::move(socket)),
      writeDeadline_(state_->context),
      lineTemplate_(std::move(lineTemplate))
{
}

// Close() leaves this call to the destructor, which runs once no handler or other owner holds the
// stream.
EventStream::~EventStream() { state_->StreamClosed(this); }

void EventStream::Start()
{
    state_->StreamOpened(this, shared_from_this());
    // Nothing is being written yet, so WriteNext() takes this text at once and a later
    // SendStatus() cannot overwrite the retry line.
    Queue("retry: " + std::to_string(kReconnectDelayMs) + "\n\n" +
          StatusEvent(*state_->report, lineTemplate_));
    WatchForClose();
}

void EventStream::SendStatus()
{
    pendingStatus_ = StatusEvent(*state_->report, lineTemplate_);
    WriteNext();
}

void EventStream::SendTrack(const TrackLine& line)
{
    pendingHistory_.push_back(HistoryEvent(line, lineTemplate_));
    if (pendingHistory_.size() > kMaxPendingHistoryEventCount) {
        pendingHistory_.pop_front();
    }
    WriteNext();
}

void EventStream::SendHeartbeat()
{
    heartbeatPending_ = true;
    WriteNext();
}

void EventStream::Close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    boost::system::error_code ignored;
    socket_.shutdown(net::socket_base::shutdown_both, ignored);
    socket_.close(ignored);
    writeDeadline_.cancel();
}

void EventStream::Queue(std::string text)
{
    pendingStatus_ = std::move(text);
    WriteNext();
}

void EventStream::WriteNext()
{
    // A non-empty writing_ marks a write under way; its bytes must stay put until the handler
    // runs.
    if (closed_ || !writing_.empty()) {
        return;  // the write under way picks up what is pending when it ends
    }
    if (pendingStatus_.has_value()) {
        writing_ = std::move(*pendingStatus_);
        pendingStatus_.reset();
        heartbeatPending_ = false;  // the status keeps the stream alive as well
    } else if (!pendingHistory_.empty()) {
        writing_ = std::move(pendingHistory_.front());
        pendingHistory_.pop_front();
        heartbeatPending_ = false;
    } else if (heartbeatPending_) {
        writing_ = kHeartbeat;
        heartbeatPending_ = false;
    } else {
        return;
    }
    // A client that stops reading would otherwise hold its stream for ever.
    writeDeadline_.expires_after(kWriteTimeout);
    writeDeadline_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        // An error here means the timer was cancelled, because the write ended or the stream
        // closed.
        if (!error) {
            self->Close();
        }
    });
    net::async_write(socket_, net::buffer(writing_),
                     [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                         self->writeDeadline_.cancel();
                         // Emptied before WriteNext(), which would otherwise return at its first
                         // check and leave the pending events unsent.
                         self->writing_.clear();
                         if (error || self->state_->stopping) {
                             self->Close();
                             return;
                         }
                         self->WriteNext();
                     });
}

// The client never sends anything on an event stream; a read ends when it
// goes away, so that its place is free at once rather than at the next
// heartbeat.
void EventStream::WatchForClose()
{
    socket_.async_read_some(net::buffer(readBuffer_),
                            [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                                if (error || self->state_->stopping) {
                                    self->Close();
                                    return;
                                }
                                self->WatchForClose();
                            });
}
