// When to try Discord again after a connection failed or ended, and when to
// say so: one line for each spell of trouble, however many tries it takes.
// Times are milliseconds of a steady clock.
#pragma once

#include <array>
#include <cstdint>

// Each failed try waits for the next step; the last repeats.
inline constexpr std::array<std::int64_t, 5> kRetryStepsMs{1'000, 2'000, 4'000, 8'000, 15'000};
inline constexpr std::int64_t kRetryLongestMs = kRetryStepsMs.back();
// A connection that was ready this long was sound: its end starts a new
// spell, from the first step. One that ends sooner (a server that answers the
// handshake and then sends garbage) goes on climbing the steps.
inline constexpr std::int64_t kSoundConnectionMs = 15'000;

struct RetryPlan {
    std::int64_t delayMs = 0;
    bool tell = false;  // the spell's first line is to be said
};

class ReconnectPolicy {
public:
    // The connection got its READY.
    void Ready(std::int64_t nowMs);
    // A try failed or a connection ended. A refusal of the application id
    // waits the longest step, as it will not change by itself, and is said
    // once for good, even within a spell whose line was said already.
    RetryPlan Ended(std::int64_t nowMs, bool refused);

private:
    std::size_t step_ = 0;
    bool told_ = false;  // this spell's line was said
    bool refusalTold_ = false;
    bool ready_ = false;
    std::int64_t readyAtMs_ = 0;
};
