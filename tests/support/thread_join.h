// Joining a test's own thread with a deadline: a thread that has been told
// to end (its stop event set, its window told to quit, its flag cleared) and
// does not is a fault of what it runs, and the test names it and goes on
// rather than wait for ever in join().
#pragma once

#include "support/process.h"

#include <pthread.h>
#include <windows.h>

#include <functional>
#include <source_location>
#include <string>

namespace process {

// Waits up to kPatienceMs for `thread` (a std::thread or std::jthread, whose
// end has already been asked for) to end, calling `nudge` at every poll
// meanwhile for a stop that has to be repeated; then joins it. When it still
// runs, the test fails at the caller's line with `what`, and the thread is
// detached rather than joined: it is left to the end of the program, which a
// failing test reaches instead of hanging.
template <typename Thread>
bool JoinWithin(Thread& thread, const std::string& what, const std::function<void()>& nudge = {},
                std::source_location where = std::source_location::current())
{
    if (!thread.joinable()) {
        return true;
    }
    // The C++ runtime's threads are winpthreads threads here, each with a
    // Windows thread handle of its own.
    const HANDLE handle = pthread_gethandle(thread.native_handle());
    const bool ended = PollFor(
        [&] {
            if (WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) {
                return true;
            }
            if (nudge) {
                nudge();
            }
            return false;
        },
        what, where);
    if (ended) {
        thread.join();
    } else {
        thread.detach();
    }
    return ended;
}

}  // namespace process
