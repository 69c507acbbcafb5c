// Why a player's thumbnail is no cover. Free of the platform: every source's
// track may carry the word of it.
#pragma once

enum class CoverProblem {
    TooLarge,    // more than kMaxThumbnailByteCount, or a picture past kMaxDecodedSidePixels
    NotAnImage,  // nothing that decodes
    NoImaging,   // the imaging component cannot be had, or failed while encoding
    Unreadable,  // the thumbnail's stream failed, or did not come whole in time
};
