/*
 * Calls read until two results in a row are equal: with A, B, B it makes three calls and returns
 * the last.
 */
#include "settled_read.h"

std::optional<StatusRead> ReadSettled(const std::function<StatusRead()>& read, int maxReads)
{
    // A single read has nothing to agree with.
    if (maxReads < 2) {
        return std::nullopt;
    }
    StatusRead previous = read();
    for (int readCount = 1; readCount < maxReads; ++readCount) {
        StatusRead current = read();
        if (current == previous) {
            return current;
        }
        previous = std::move(current);
    }
    return std::nullopt;
}
