// Parses the typical announcement once, inside a function of its own, for
// callgrind to count the instructions of exactly that call
// (--toggle-collect=MeasuredAnnouncement). A first call beforehand leaves
// lazy symbol binding and the allocator's set-up out of the count.
#include "notice_parser.h"
#include "typical_announcement.h"

#include <cstdio>

namespace {

[[gnu::noinline]] bool MeasuredAnnouncement()
{
    const auto notice = ParseNotice(kTypicalAnnouncement, kTypicalAnnouncementByteCount);
    return notice.has_value() && notice->kind == NoticeKind::Playing;
}

}  // namespace

int main()
{
    const bool warm = ParseNotice(kTypicalAnnouncement, kTypicalAnnouncementByteCount).has_value();
    const bool measured = MeasuredAnnouncement();
    if (!warm || !measured) {
        std::fprintf(stderr, "parse_once: the typical announcement gave no playing notice\n");
        return 1;
    }
    return 0;
}
