/*
 * Carries one StatusServer at a time from an open socket, through a serving thread, to its end.
 * Listen builds the server and hands it the kept tracklist and last report, Serve runs it on
 * thread_, RequestStop asks it to end, and Wait joins the thread and destroys the server. mutex_
 * guards the server pointer and the values kept beside it, but not thread_, so Listen, Serve and
 * Wait belong to one controlling thread.
 */
#include "server_runner.h"

#include "console_text.h"
#include "failure_words.h"

#include <exception>

ServerRunner::~ServerRunner() { Stop(); }

ListenOutcome ServerRunner::Listen(const ServeOptions& options, std::wstring& problem)
{
    if (thread_.joinable()) {
        problem = L"the server still serves (Wait for it first)";
        return ListenOutcome::AddressUnusable;
    }
    auto server = std::make_unique<StatusServer>();
    // The new server is still local here, so a failed attempt leaves server_ and failure_ as they
    // were.
    const ListenOutcome outcome = server->Listen(ToUtf8(options.listenAddress), options.port, problem);
    if (outcome != ListenOutcome::Listening) {
        return outcome;
    }
    const std::lock_guard lock(mutex_);
    server->UseTracklist(tracklist_);
    if (lastReport_.has_value()) {
        server->Publish(*lastReport_);
    }
    server_ = std::move(server);
    stopAsked_ = false;
    failure_.clear();
    return outcome;
}

void ServerRunner::Serve(Failed failed)
{
    StatusServer* server = nullptr;
    {
        const std::lock_guard lock(mutex_);
        server = server_.get();
    }
    if (server == nullptr || thread_.joinable()) {
        return;
    }
    // Run goes on without mutex_, which Publish and RequestStop need meanwhile. The raw pointer
    // stays valid because Wait joins this thread before it resets server_.
    thread_ = std::thread([this, server, failed = std::move(failed)] {
        std::wstring failure;
        try {
            server->Run();
        } catch (const std::exception& error) {
            failure = ExceptionWords(error);
        } catch (...) {
            failure = L"an exception of an unknown kind";
        }
        bool asked = false;
        {
            const std::lock_guard lock(mutex_);
            failure_ = failure;
            asked = stopAsked_;
        }
        // Called after the lock is released, so the callback may use Url or Publish; it must not
        // call Wait, which would join the thread it runs on.
        if (!failure.empty() && !asked && failed) {
            failed(failure);
        }
    });
}

ListenOutcome ServerRunner::Start(const ServeOptions& options, std::wstring& problem, Failed failed)
{
    const ListenOutcome outcome = Listen(options, problem);
    if (outcome == ListenOutcome::Listening) {
        Serve(std::move(failed));
    }
    return outcome;
}

std::string ServerRunner::Url() const
{
    const std::lock_guard lock(mutex_);
    return server_ != nullptr ? server_->Url() : std::string();
}

void ServerRunner::Publish(const StatusReport& report)
{
    const std::lock_guard lock(mutex_);
    lastReport_ = report;
    if (server_ != nullptr) {
        server_->Publish(report);
    }
}

void ServerRunner::UseTracklist(TracklistView* tracklist)
{
    const std::lock_guard lock(mutex_);
    tracklist_ = tracklist;
}

void ServerRunner::PublishTrack(const TrackLine& line)
{
    const std::lock_guard lock(mutex_);
    if (server_ != nullptr) {
        server_->PublishTrack(line);
    }
}

void ServerRunner::RequestStop()
{
    const std::lock_guard lock(mutex_);
    stopAsked_ = true;
    if (server_ != nullptr) {
        server_->Stop();
    }
}

std::wstring ServerRunner::Wait()
{
    // Join before locking: the ending thread takes mutex_ to store its failure, so the other order
    // would deadlock.
    if (thread_.joinable()) {
        thread_.join();
    }
    const std::lock_guard lock(mutex_);
    // A server that listened but never served closes its socket here too.
    server_.reset();
    return failure_;
}

void ServerRunner::Stop()
{
    RequestStop();
    Wait();
}
