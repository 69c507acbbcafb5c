/*
 * Runs a session follower on a worker thread and ties that thread's lifetime to Start and Stop.
 * Start hands the thread all it needs, then blocks on a promise until the thread knows whether the
 * runtime class can be had. The shared inbox is the way back in: closing it ends the follower's
 * Run, and with it the thread. Start and Stop take no lock, so calls to them must not overlap.
 */
#include "media_session_source.h"

#include "com_ref.h"
#include "media_session_abi.h"
#include "media_session_follower.h"
#include "winrt_functions.h"

#include <objbase.h>

#include <future>
#include <utility>

namespace {

using Statics = media_abi::IGlobalSystemMediaTransportControlsSessionManagerStatics;

// The source's thread, in the multithreaded apartment: the manager's events
// and completions arrive on threads of the runtime's, and no message loop is
// needed for them.
void Follow(std::promise<bool> available, std::shared_ptr<MediaSignalInbox> inbox, MediaSessionChoice choice,
            std::chrono::milliseconds settleWindow, TrackReport report, CoverProblemReport coverProblems)
{
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The inner scope ends functions and statics before CoUninitialize, since COM references
        // must be released while the apartment still stands.
        WinRtFunctions functions;
        ComRef<Statics> statics;
        const bool found =
            SUCCEEDED(apartment) && functions.Load() &&
            SUCCEEDED(functions.GetActivationFactory(media_abi::kManagerClassName, media_abi::kIid<Statics>,
                                                     reinterpret_cast<void**>(statics.Receive()))) &&
            statics;
        available.set_value(found);
        if (found) {
            MediaSessionFollower follower(functions, std::move(inbox), std::move(choice), settleWindow,
                                          std::move(report), std::move(coverProblems));
            follower.Run(std::move(statics));
        }
    }
    if (SUCCEEDED(apartment)) {
        CoUninitialize();
    }
}

}  // namespace

MediaSessionSource::MediaSessionSource(std::chrono::milliseconds settleWindow) : settleWindow_(settleWindow) {}

MediaSessionSource::~MediaSessionSource() { Stop(); }

bool MediaSessionSource::Start(MediaSessionChoice choice, TrackReport report, CoverProblemReport coverProblems)
{
    Stop();
    auto inbox = std::make_shared<MediaSignalInbox>();
    std::promise<bool> available;
    std::future<bool> answer = available.get_future();
    worker_ = std::thread(Follow, std::move(available), inbox, std::move(choice), settleWindow_, std::move(report),
                          std::move(coverProblems));
    if (!answer.get()) {
        worker_.join();
        return false;
    }
    inbox_ = std::move(inbox);
    return true;
}

void MediaSessionSource::Stop()
{
    if (!worker_.joinable()) {
        return;
    }
    // The close must precede the join, as Run returns only once the inbox is closed. A joinable
    // worker_ implies a set inbox_, because Start joins the thread itself when it fails.
    inbox_->Close();
    worker_.join();
    inbox_.reset();
}
