/*
 * Turns status reports into lines of the tracklist file and holds in memory those not yet written.
 * Take passes a report's play state through rule_ and queues the resulting line in waiting_; Round
 * then appends the queue to the file and drops what is done. A second thread repeats Round while
 * lines remain. Both threads share waiting_ and the flags under mutex_, which Round needs its
 * caller to hold; the notices it gathers go out through Say after unlocking. Newest and Since
 * merge the queue into what they read from the file.
 */
#include "tracklist_keeper.h"

#include "ascii_text.h"
#include "error_words.h"
#include "report_play_state.h"
#include "tracklist_format.h"

#include <algorithm>

namespace {

UtcSeconds Now()
{
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// A waiting line that goes after the lines: newer than their newest, and
// not among them (a round may have written it since it was copied).
bool NewerThan(const TrackLine& line, const std::vector<TrackLine>& lines)
{
    if (lines.empty()) {
        return true;
    }
    if (line.started < lines.back().started) {
        return false;
    }
    // Several lines can share one second. With the lines oldest first, the walk back covers just
    // those: for a line at 16:30:05 it stops at the first one from 16:30:04 or earlier.
    for (auto newer = lines.rbegin(); newer != lines.rend() && newer->started >= line.started; ++newer) {
        if (*newer == line) {
            return false;
        }
    }
    return true;
}

// The lines read, and after them those of waiting that are newer.
std::vector<TrackLine> WithWaiting(const std::vector<TrackLine>& lines, const std::vector<TrackLine>& waiting)
{
    std::vector<TrackLine> merged = lines;
    for (const TrackLine& line : waiting) {
        // Compared with merged rather than lines, so a waiting line is also checked against those
        // added just before it.
        if (NewerThan(line, merged)) {
            merged.push_back(line);
        }
    }
    return merged;
}

}  // namespace

TracklistKeeper::TracklistKeeper(TracklistKeeperOptions options) : options_(std::move(options))
{
    std::vector<TracklistNotice> notices;
    {
        const std::lock_guard lock(mutex_);
        // Nothing waits yet, so this round has no lines to append; it is run for the newest line
        // of the file, from which the rule goes on after a restart.
        rule_ = TrackStartRule(Round(notices).newest);
    }
    Say(notices);
    // Started last, when rule_ is set and the first notices are out, since from here on the
    // members are shared between threads.
    retrier_ = std::thread([this] { RetryWhileWaiting(); });
}

TracklistKeeper::~TracklistKeeper()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so that the retrier cannot test stopping_, miss the change and then
        // fall asleep after the notification has passed.
        stopping_ = true;
    }
    changed_.notify_one();
    // The thread uses the members, so it has to end before they do; destroying a std::thread that
    // is still joinable would end the process.
    retrier_.join();
    // A last try for lines that still wait; what fails now is lost with
    // the process.
    std::vector<TracklistNotice> notices;
    {
        const std::lock_guard lock(mutex_);
        if (!waiting_.empty()) {
            Round(notices);
        }
    }
    Say(notices);
}

void TracklistKeeper::Take(const StatusReport& report)
{
    const std::optional<PlayState> state = PlayStateOf(report, Now());
    std::optional<TrackLine> added;
    std::vector<TracklistNotice> notices;
    {
        const std::lock_guard lock(mutex_);
        if (state.has_value()) {
            added = rule_.Take(*state);
        }
        if (added.has_value()) {
            waiting_.push_back(*added);
        }
        // Runs even when this report added nothing, which makes each report a new try for lines
        // left from earlier.
        if (!waiting_.empty()) {
            Round(notices);
        }
        // Trimmed only after the round, so that a file writable again takes
        // the newest line with all the others.
        if (waiting_.size() > kMaxWaitingLines) {
            // Dropping one is enough: a call adds at most one line, so the queue holds at most
            // 1001 here.
            waiting_.pop_front();
            if (!overflowed_) {
                overflowed_ = true;
                notices.push_back({TracklistNoticeKind::WaitFull,
                                   L"more than " + std::to_wstring(kMaxWaitingLines) + L" lines of " + options_.path +
                                       L" wait to be written; the oldest of them are dropped",
                                   ERROR_SUCCESS, kMaxWaitingLines});
            }
        }
    }
    changed_.notify_one();
    Say(notices);
    // Called without the lock, because the callback may read the list again and mutex_ is not
    // recursive. The line may still be waiting at this point.
    if (added.has_value() && options_.added) {
        options_.added(*added);
    }
}

AppendResult TracklistKeeper::Round(std::vector<TracklistNotice>& notices)
{
    const std::vector<TrackLine> lines(waiting_.begin(), waiting_.end());
    AppendResult result = AppendLines(options_.path, lines, options_.makeFolder);
    // Done lines leave from the front even when the result also carries an error: with 5 waiting
    // and a doneCount of 3, the newest 2 stay in order.
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(result.doneCount));
    if (waiting_.empty()) {
        // Only an empty queue rearms the WaitFull notice, so one long failure gives it once and
        // not for each dropped line.
        overflowed_ = false;
    }
    if (result.cutByteCount != 0) {
        notices.push_back({TracklistNoticeKind::HalfLineCut,
                           options_.path + L" ended in half a line (a write cut short); " +
                               std::to_wstring(result.cutByteCount) + L" bytes were cut",
                           ERROR_SUCCESS, result.cutByteCount});
    }
    if (result.error == ERROR_SUCCESS) {
        // failing_ remembers the outcome of the round before, so a run of failures gives one
        // notice at its start and one at its end, however many tries lie between.
        if (failing_) {
            failing_ = false;
            notices.push_back({TracklistNoticeKind::WrittenAgain, options_.path + L" is written again"});
        }
        return result;
    }
    if (!failing_) {
        failing_ = true;
        const std::wstring retry = L"; new lines wait and are tried again at each change and every " +
                                   std::to_wstring(kRetryInterval.count()) + L" s";
        if (result.foreign) {
            notices.push_back({TracklistNoticeKind::NotATracklist,
                               options_.path + L" is not a tracklist (its first line is not " +
                                   AsciiWidened(kHeaderFields) +
                                   L"), so nothing is written to it" + retry,
                               result.error});
        } else {
            notices.push_back({TracklistNoticeKind::CannotWrite,
                               L"cannot write " + options_.path + L" (" + ErrorWords(result.error) + L")" + retry,
                               result.error});
        }
    }
    return result;
}

void TracklistKeeper::Say(const std::vector<TracklistNotice>& notices) const
{
    if (!options_.notify) {
        return;
    }
    for (const TracklistNotice& notice : notices) {
        options_.notify(notice);
    }
}

void TracklistKeeper::RetryWhileWaiting()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (waiting_.empty()) {
            changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            continue;
        }
        // The predicate looks at stopping_ alone, so a notification from Take does not cut the
        // interval short; Take has already tried the file itself.
        if (changed_.wait_for(lock, kRetryInterval, [this] { return stopping_; })) {
            return;
        }
        // A Take during the wait may have written everything, as the wait releases the lock.
        if (waiting_.empty()) {
            continue;
        }
        std::vector<TracklistNotice> notices;
        Round(notices);
        lock.unlock();
        Say(notices);
        // Taken again before the loop tests stopping_ and waiting_, which other threads change.
        lock.lock();
    }
}

std::vector<TrackLine> TracklistKeeper::WaitingCopy()
{
    const std::lock_guard lock(mutex_);
    return std::vector<TrackLine>(waiting_.begin(), waiting_.end());
}

// Read without the keeper's lock, which a round holds while it writes,
// flushes and waits for the file's lock: the waiting lines are copied first,
// then the file is read. A round in between writes some of them, and the
// file then ends with what the copy holds too, which the merge takes once.
TracklistRead TracklistKeeper::Newest(std::size_t count)
{
    const std::vector<TrackLine> waiting = WaitingCopy();
    TracklistRead read = ReadNewestLines(options_.path, count);
    read.lines = WithWaiting(read.lines, waiting);
    // The merge can exceed count: 10 lines read and 2 waiting make 12, and the 2 oldest go.
    if (read.lines.size() > count) {
        read.lines.erase(read.lines.begin(), read.lines.end() - static_cast<std::ptrdiff_t>(count));
    }
    return read;
}

TracklistRead TracklistKeeper::Since(UtcSeconds since, std::size_t maxCount)
{
    const std::vector<TrackLine> waiting = WaitingCopy();
    TracklistRead read = ReadLinesSince(options_.path, since, maxCount);
    // When the file alone has too many lines, waiting ones cannot change the answer. Otherwise
    // they count towards maxCount too, so the limit is applied again after the merge.
    if (!read.more) {
        read.lines = WithWaiting(read.lines, waiting);
        KeepLinesSince(read, since, maxCount);
    }
    return read;
}

std::size_t TracklistKeeper::WaitingCount()
{
    const std::lock_guard lock(mutex_);
    return waiting_.size();
}
