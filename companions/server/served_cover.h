// The cover as the status server serves it at /cover: the cover file's
// bytes, read when a report names a new cover (on the thread that hands the
// server its reports, never on the one that serves), held until the next,
// and checked against the hash the extras name them by, which is their ETag.
#pragma once

#include "extras_contract.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A cover is at most 1024 px on a side; its PNG, even of pixels that do not
// compress at all, stays below this. A larger file is no cover of the
// bridge's, and is not read.
inline constexpr std::size_t kMaxCoverByteCount = 6 * 1024 * 1024;

// The server's route for the cover, and what /status.json names it by.
inline constexpr char kCoverRoutePath[] = "/cover";
inline constexpr wchar_t kCoverRouteName[] = L"/cover";

struct ServedCover {
    std::wstring hash;                   // the extras' CoverHash; empty with no picture
    std::shared_ptr<const std::string> png;  // none while there is no picture to serve
    std::string problem;                 // why there is none, as /cover's 404 says it
};

// The picture of cover: the file it names read whole, when it is at most
// kMaxCoverByteCount bytes and its bytes have the hash the extras give (else
// the file changed since: the extras that name the new picture come next).
// No cover: none, with the reason.
ServedCover LoadCover(const std::optional<ExtrasCover>& cover);

// The ETag of a picture: its hash, quoted.
std::string CoverEtag(const ServedCover& cover);

// True when an If-None-Match header's list names etag (weak or strong) or
// is "*".
bool NoneMatchNames(std::string_view ifNoneMatch, std::string_view etag);
