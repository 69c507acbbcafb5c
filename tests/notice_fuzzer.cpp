// libFuzzer target: any block of bytes, parsed as an announcement by the
// program's parser and by the plain reading of the format beside it. Any
// difference in the narrowed text, the backslash count or the notice aborts,
// and so does any difference between the chunked widening and the per-byte
// table; the sanitizers catch reads outside the block.
#include "ansi_text.h"
#include "notice_parser.h"
#include "reference_parser.h"
#include "reference_widening.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

void Differ(const char* what)
{
    std::fprintf(stderr, "the program's parser and the plain reading differ: %s\n", what);
    std::abort();
}

const char* NoticeDifference(const std::optional<PlaybackNotice>& tuned, const std::optional<PlaybackNotice>& plain)
{
    if (tuned.has_value() != plain.has_value()) {
        return "one gives a notice, the other none";
    }
    if (!tuned) {
        return nullptr;
    }
    if (tuned->kind != plain->kind) {
        return "kind";
    }
    if (tuned->title != plain->title) {
        return "title";
    }
    if (tuned->artist != plain->artist) {
        return "artist";
    }
    if (tuned->album != plain->album) {
        return "album";
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto byteCount = static_cast<std::uint32_t>(std::min<std::size_t>(size, UINT32_MAX));

    const NarrowedText narrowed = NarrowPayload(data, byteCount);
    const reference::Narrowed plainNarrowed = reference::Narrow(data, byteCount);
    if (narrowed.text != plainNarrowed.text) {
        Differ("narrowed text");
    }
    if (narrowed.backslashCount != plainNarrowed.backslashCount) {
        Differ("backslash count");
    }

    if (const char* difference = NoticeDifference(ParseNotice(data, byteCount), reference::Parse(data, byteCount))) {
        Differ(difference);
    }

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (WidenAnsi(bytes.data(), bytes.size()) != reference::Widen1252(bytes)) {
        Differ("widening");
    }
    return 0;
}
