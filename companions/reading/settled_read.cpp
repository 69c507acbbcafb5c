/*
 * Reads until two passes in a row agree and the wait after them reports no change; passes that
 * differ skip that wait and read again at once.
 */
#include "settled_read.h"

std::optional<StatusRead> ReadSettled(const std::function<StatusRead()>& read,
                                      const std::function<bool()>& changedWhileQuiet, int maxReads)
{
    std::optional<StatusRead> previous;
    for (int readCount = 0; readCount < maxReads; ++readCount) {
        StatusRead current = read();
        if (previous.has_value() && current == *previous && !changedWhileQuiet()) {
            return current;
        }
        previous = std::move(current);
    }
    return std::nullopt;
}
