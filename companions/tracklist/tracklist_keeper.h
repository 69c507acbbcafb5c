// Keeps the tracklist file: a line for each track start seen in the settled
// status, appended with one write and flushed before the next status is
// taken. Needs no console: what the user should know comes as notices, for
// stderr or a tooltip.
#pragma once

#include "status_report.h"
#include "track_start_rule.h"
#include "tracklist_append.h"
#include "tracklist_view.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// While lines wait, how often they are tried again (and at each status).
inline constexpr std::chrono::seconds kRetryInterval{5};
// Lines that wait in memory while the file cannot be written: more than two
// days of music without a pause. Past it the oldest are dropped.
inline constexpr std::size_t kMaxWaitingLines = 1000;

enum class TracklistNoticeKind {
    CannotWrite,    // error: the file cannot be written now; its lines wait
    NotATracklist,  // the file begins otherwise: nothing is written to it; lines wait
    WrittenAgain,   // after either of those: the file is written again
    WaitFull,       // count: kMaxWaitingLines; the oldest waiting lines are dropped
    HalfLineCut,    // count: the bytes of the half line cut from the file's end
};

struct TracklistNotice {
    TracklistNoticeKind kind = TracklistNoticeKind::CannotWrite;
    std::wstring text;  // one line for the user, without a newline
    DWORD error = ERROR_SUCCESS;
    std::uint64_t count = 0;
};

struct TracklistKeeperOptions {
    std::wstring path;
    bool makeFolder = false;  // make the file's folder when it is missing (a default place)
    // Each called from the thread that calls Take, or from the keeper's
    // own thread; never while the keeper is locked.
    std::function<void(const TracklistNotice&)> notify;
    std::function<void(const TrackLine&)> added;  // a line taken into the list (written or waiting)
};

class TracklistKeeper final : public TracklistView {
public:
    // Opens the file once at the start: makes it, or mends its end, and
    // takes its newest line as the list's.
    explicit TracklistKeeper(TracklistKeeperOptions options);
    ~TracklistKeeper() override;
    TracklistKeeper(const TracklistKeeper&) = delete;
    TracklistKeeper& operator=(const TracklistKeeper&) = delete;

    // A settled report of the status feed. Returns once the line it adds
    // (and every line that waited) is written, or has failed to be.
    void Take(const StatusReport& report);

    TracklistRead Newest(std::size_t count) override;
    TracklistRead Since(UtcSeconds since, std::size_t maxCount) override;

    std::size_t WaitingCount();
    const std::wstring& path() const { return options_.path; }

private:
    AppendResult Round(std::vector<TracklistNotice>& notices);
    void Say(const std::vector<TracklistNotice>& notices) const;
    void RetryWhileWaiting();
    std::vector<TrackLine> WaitingCopy();

    const TracklistKeeperOptions options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    TrackStartRule rule_;
    std::deque<TrackLine> waiting_;  // oldest first
    bool failing_ = false;
    bool overflowed_ = false;
    bool stopping_ = false;
    std::thread retrier_;
};
