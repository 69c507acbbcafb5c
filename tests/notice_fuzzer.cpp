// libFuzzer target: any block of bytes, parsed as an announcement. The
// sanitizers catch reads outside the block; the checks below catch results
// that no input may produce.
#include "notice_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto byteCount = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));

    const NarrowedText narrowed = NarrowPayload(data, byteCount);
    const auto counted = static_cast<std::uint32_t>(std::count(narrowed.text.begin(), narrowed.text.end(), '\\'));
    if (counted != narrowed.backslashCount) {
        std::abort();
    }

    const auto notice = ParseNotice(data, byteCount);
    if (notice && notice->kind == NoticeKind::Stopped &&
        (!notice->title.empty() || !notice->artist.empty() || !notice->album.empty())) {
        std::abort();
    }
    if (notice && notice->title.size() + notice->artist.size() + notice->album.size() > 3 * narrowed.text.size()) {
        std::abort();
    }
    return 0;
}
