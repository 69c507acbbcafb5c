// Guards against a torn read of a key whose values a writer changes one
// after another: a read counts only when the read before it agrees with it
// and the key then stays quiet for a while, for two reads alone can agree
// while the writer is between two of its values.
#pragma once

#include <optional>

// read: one pass over the values. changedWhileQuiet: waits for the quiet
// time and tells whether the key changed since the reads began or since its
// last call. The first read that equals the one before it and is followed
// by a quiet key is the answer; none when maxReads reads went by without one.
template <typename Read, typename ReadOnce, typename ChangedWhileQuiet>
std::optional<Read> SettledValues(ReadOnce read, ChangedWhileQuiet changedWhileQuiet, int maxReads)
{
    std::optional<Read> previous;
    for (int readCount = 0; readCount < maxReads; ++readCount) {
        Read current = read();
        if (previous.has_value() && current == *previous && !changedWhileQuiet()) {
            return current;
        }
        previous = std::move(current);
    }
    return std::nullopt;
}
