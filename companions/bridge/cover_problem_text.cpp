/*
 * Puts a failed cover into one sentence: the track's title, its app where one is known, and the
 * reason that Why picks for the problem.
 */
#include "cover_problem_text.h"

#include "cover_image.h"

namespace {

constexpr std::size_t kBytesPerMegabyte = 1024 * 1024;

std::wstring Why(CoverProblem problem)
{
    switch (problem) {
    case CoverProblem::TooLarge:
        // Both limits come from the constants MakeCover checks, so the text follows them; 8 * 1024
        // * 1024 / kBytesPerMegabyte gives 8.
        return L"its thumbnail is over " + std::to_wstring(kMaxThumbnailByteCount / kBytesPerMegabyte) +
               L" MB or " + std::to_wstring(kMaxDecodedSidePixels) + L" px on a side";
    case CoverProblem::NotAnImage:
        return L"its thumbnail is no picture that Windows decodes";
    case CoverProblem::NoImaging:
        return L"Windows' imaging component could not make it";
    case CoverProblem::Unreadable:
        return L"the player's thumbnail could not be read in time";
    }
    // Reached only by a value that has no case above.
    return L"its thumbnail could not be made into one";
}

}  // namespace

std::wstring CoverProblemText(const BridgeTrack& track, CoverProblem problem)
{
    std::wstring text = L"no cover for \"" + track.title + L"\"";
    if (!track.app.empty()) {
        text += L" from " + track.app;
    }
    return text + L": " + Why(problem);
}
