#include "status_server.h"

#include "event_stream.h"
#include "failure_words.h"
#include "http_session.h"
#include "serve_limits.h"
#include "server_state.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <vector>

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Every live object of a registry, held while it is used.
template <typename T>
std::vector<std::shared_ptr<T>> Holders(const std::unordered_map<T*, std::weak_ptr<T>>& registry)
{
    std::vector<std::shared_ptr<T>> holders;
    holders.reserve(registry.size());
    for (const auto& [raw, weak] : registry) {
        if (auto held = weak.lock()) {
            holders.push_back(std::move(held));
        }
    }
    return holders;
}

void Heartbeat(const std::shared_ptr<ServerState>& state)
{
    state->heartbeat.expires_after(kHeartbeatInterval);
    state->heartbeat.async_wait([state](const boost::system::error_code& error) {
        if (error || state->stopping || state->streams.empty()) {
            return;
        }
        for (const auto& stream : Holders(state->streams)) {
            stream->SendHeartbeat();
        }
        Heartbeat(state);
    });
}

void Accept(const std::shared_ptr<ServerState>& state)
{
    state->acceptor.async_accept(state->context, [state](const boost::system::error_code& error, tcp::socket socket) {
        if (state->stopping) {
            return;
        }
        if (error) {
            // Out of handles or memory for a moment: try again soon, without
            // spinning on the error.
            state->acceptRetry.expires_after(kAcceptRetryDelay);
            state->acceptRetry.async_wait([state](const boost::system::error_code& waitError) {
                if (!waitError && !state->stopping) {
                    Accept(state);
                }
            });
            return;
        }
        const bool full = state->ConnectionCount() >= kMaxConnectionCount;
        if (!full || state->refusalCount < kMaxRefusalCount) {
            std::make_shared<HttpSession>(state, std::move(socket), full)->Start();
        }
        // else the socket closes here: even refusals are past their bound.
        Accept(state);
    });
}

}  // namespace

void ServerState::StreamOpened(EventStream* stream, const std::shared_ptr<EventStream>& owner)
{
    streams.emplace(stream, owner);
    if (streams.size() == 1) {
        Heartbeat(shared_from_this());
    }
}

void ServerState::StreamClosed(EventStream* stream)
{
    streams.erase(stream);
    if (streams.empty()) {
        heartbeat.cancel();
    }
}

StatusServer::StatusServer()
    : context_(std::make_unique<net::io_context>(1)), state_(std::make_shared<ServerState>(*context_))
{
}

StatusServer::~StatusServer()
{
    // A read under way ends first; reads not begun are dropped, and the
    // sessions they hold with them. Nothing runs on the server's thread
    // now, so they go from this one.
    if (reading_ != nullptr) {
        reading_->stop();
        reading_->join();
        reading_.reset();
    }
    // A failure ends Run with handlers still pending, and they hold the
    // sessions and streams that share the state. The server's share goes
    // first; the context then destroys those handlers, and the last of them
    // takes the state, while the services that its acceptor and timers
    // belong to are still there.
    state_.reset();
    context_.reset();
}

ListenOutcome StatusServer::Listen(const std::string& address, unsigned short port, std::wstring& problem)
{
    boost::system::error_code error;
    const net::ip::address ip = net::ip::make_address(address, error);
    if (error) {
        problem = L"not a numeric IPv4 or IPv6 address";
        return ListenOutcome::AddressUnusable;
    }
    const tcp::endpoint endpoint{ip, port};
    tcp::acceptor& acceptor = state_->acceptor;
    acceptor.open(endpoint.protocol(), error);
    if (!error) {
        // Without it Windows lets a second program bind the same port and
        // take some of the connections.
        using ExclusiveAddressUse = net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
        boost::system::error_code ignored;
        acceptor.set_option(ExclusiveAddressUse(true), ignored);
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(net::socket_base::max_listen_connections, error);
    }
    if (error) {
        problem = ErrorCodeWords(error);
        boost::system::error_code ignored;
        acceptor.close(ignored);
        return error == net::error::address_in_use || error == net::error::access_denied
                   ? ListenOutcome::AddressInUse
                   : ListenOutcome::AddressUnusable;
    }
    state_->port = acceptor.local_endpoint().port();
    state_->startedAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    state_->hosts.emplace(state_->port, address);
    address_ = UrlHost(address);
    return ListenOutcome::Listening;
}

std::string StatusServer::Url() const { return "http://" + address_ + ":" + std::to_string(state_->port) + "/"; }

void StatusServer::UseTracklist(TracklistView* tracklist)
{
    state_->tracklist = tracklist;
    if (tracklist != nullptr && reading_ == nullptr) {
        // One thread: reads go one after another, so that a flood of them
        // keeps one thread busy and no more.
        reading_ = std::make_unique<net::thread_pool>(1);
        state_->reading = reading_.get();
    }
}

void StatusServer::Run()
{
    Accept(state_);
    context_->run();
}

std::shared_ptr<const ServedCover> StatusServer::CoverOf(const StatusReport& report)
{
    const std::lock_guard lock(coverMutex_);
    const std::optional<ExtrasCover>& named = report.extras.cover;
    if (!(named && loadedCover_ && loadedCover_->png && loadedCover_->hash == named->hash)) {
        loadedCover_ = std::make_shared<const ServedCover>(LoadCover(named));
    }
    return loadedCover_;
}

void StatusServer::Publish(const StatusReport& report)
{
    std::shared_ptr<const ServedCover> cover = CoverOf(report);
    auto served = std::make_shared<StatusReport>(report);
    if (!cover->png) {
        // A page shown a cover that /cover then refuses shows a broken picture.
        served->extras.cover.reset();
    }
    std::shared_ptr<const StatusReport> shared = std::move(served);
    net::post(*context_, [state = state_, shared, cover = std::move(cover)] {
        state->cover = cover;
        if (!state->playingAtStart.has_value()) {
            state->playingAtStart =
                shared->running && shared->read.state == KeyState::Sound && shared->read.status.playing;
        }
        if (state->stopping || *shared == *state->report) {
            return;
        }
        state->report = shared;
        for (const auto& stream : Holders(state->streams)) {
            stream->SendStatus();
        }
    });
}

void StatusServer::PublishTrack(const TrackLine& line)
{
    auto shared = std::make_shared<const TrackLine>(line);
    net::post(*context_, [state = state_, shared] {
        if (state->stopping) {
            return;
        }
        for (const auto& stream : Holders(state->streams)) {
            stream->SendTrack(*shared);
        }
    });
}

void StatusServer::Stop()
{
    net::post(*context_, [state = state_] {
        state->stopping = true;
        boost::system::error_code ignored;
        state->acceptor.close(ignored);
        state->acceptRetry.cancel();
        state->heartbeat.cancel();
        for (const auto& session : Holders(state->sessions)) {
            session->Close();
        }
        for (const auto& stream : Holders(state->streams)) {
            stream->Close();
        }
    });
}
