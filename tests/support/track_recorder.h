// Every track a bridge source reports, in order, for a test to wait on: the
// source reports on a thread of its own.
#pragma once

#include "bridge_track.h"
#include "support/track_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

// How long a report may take to come; only a fault comes near it.
inline constexpr std::chrono::milliseconds kReportPatience{10'000};

class TrackRecorder {
public:
    TrackReport Report()
    {
        return [this](const BridgeTrack& track) {
            {
                const std::lock_guard lock(mutex_);
                tracks_.push_back(track);
            }
            arrived_.notify_all();
        };
    }

    std::vector<BridgeTrack> All() const
    {
        const std::lock_guard lock(mutex_);
        return tracks_;
    }

    // Waits until at least count reports have come, or fails at the caller.
    std::vector<BridgeTrack> WaitFor(std::size_t count, std::source_location where = std::source_location::current())
    {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, kReportPatience, [&] { return tracks_.size() >= count; })) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << count << " reports did not come within " << kReportPatience.count()
                << " ms; came:" << Describe(tracks_);
        }
        return tracks_;
    }

    // The reports so far are exactly expected, once as many have come.
    void Expect(const std::vector<BridgeTrack>& expected, std::source_location where = std::source_location::current())
    {
        const std::vector<BridgeTrack> came = WaitFor(expected.size(), where);
        if (came != expected) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "reports:" << Describe(came) << "\nexpected:" << Describe(expected);
        }
    }

    // No report beyond the count so far comes within quiet: for what must
    // change nothing. A slow machine can only let a fault pass, never fail a
    // right source.
    void ExpectQuietFor(std::chrono::milliseconds quiet, std::source_location where = std::source_location::current())
    {
        std::unique_lock lock(mutex_);
        const std::size_t count = tracks_.size();
        if (arrived_.wait_for(lock, quiet, [&] { return tracks_.size() > count; })) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "a report came where none should:" << Describe(tracks_);
        }
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<BridgeTrack> tracks_;
};
