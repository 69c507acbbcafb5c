/*
 * Loads the cover picture into memory and answers the questions of HTTP caching about it. A load
 * either yields the bytes together with their hash, or no picture and a text that says why. The
 * bytes are hashed after reading, so a file swapped or cut short meanwhile is not passed off as
 * the picture that was named. The hash in quotes is the ETag, which the If-None-Match check
 * compares with the client's list.
 */
#include "served_cover.h"

#include "console_text.h"
#include "cover_file.h"
#include "owned.h"

#include <windows.h>

#include <cstdint>
#include <span>

namespace {

constexpr char kNoCover[] =
    "no cover now: the track that plays has none (a messenger sender's, a paused player's, or a player that "
    "sends no picture)";
constexpr std::string_view kWeakPrefix = "W/";
constexpr std::string_view kAnyTag = "*";

// Text of nothing but blanks gives an empty view, so a stray comma in a header makes an empty tag
// that matches no quoted one.
std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The cover file's bytes, if they are those named by hash, or why they
// cannot be served.
ServedCover ReadPicture(const std::wstring& hash)
{
    ServedCover served;
    // The writer replaces the file by a move, which a reader that shares
    // deleting does not hold up.
    const UniqueHandle file(CreateFileW(CoverFilePath().c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) {
        served.problem = "the cover file cannot be read (error " + std::to_string(GetLastError()) + ")";
        return served;
    }
    // The sign is checked before the cast, which would turn a negative size into a huge one, and
    // the bound is checked before the buffer is allocated.
    if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > kMaxCoverByteCount) {
        served.problem = "the cover file is larger than " + std::to_string(kMaxCoverByteCount) +
                         " bytes, more than any cover of the bridge's: not served";
        return served;
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t readCount = 0;
    // ReadFile may deliver less than was asked for, so the loop goes on from readCount. The bound
    // above keeps the remaining count within a DWORD.
    while (readCount < bytes.size()) {
        DWORD pieceRead = 0;
        if (!ReadFile(file.get(), bytes.data() + readCount, static_cast<DWORD>(bytes.size() - readCount), &pieceRead,
                      nullptr)) {
            served.problem = "the cover file cannot be read (error " + std::to_string(GetLastError()) + ")";
            return served;
        }
        if (pieceRead == 0) {
            break;  // shorter than it was a moment ago: the hash tells
        }
        readCount += pieceRead;
    }
    // Drops the zeros left after a short read, so that the hash covers only bytes that came from
    // the file.
    bytes.resize(readCount);
    const std::span<const std::uint8_t> png(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (CoverHashOf(png) != hash) {
        served.problem = "the cover file is being replaced; ask again in a moment";
        return served;
    }
    // hash and png are set only here, together: a result with a png has passed the hash check, and
    // every failure leaves both empty.
    served.hash = hash;
    served.png = std::make_shared<const std::string>(std::move(bytes));
    return served;
}

}  // namespace

ServedCover LoadCover(const std::optional<ExtrasCover>& cover)
{
    // Whatever the key names, only the cover file goes out to the network.
    if (!cover || !IsCoverFilePath(cover->path)) {
        return ServedCover{{}, nullptr, kNoCover};
    }
    return ReadPicture(cover->hash);
}

std::string CoverEtag(const ServedCover& cover)
{
    // The quotes belong to the tag: hash ab12 gives "ab12" with them, the form in which clients
    // send it back.
    std::string etag(1, '"');
    etag += ToUtf8(cover.hash);
    etag += '"';
    return etag;
}

bool NoneMatchNames(std::string_view ifNoneMatch, std::string_view etag)
{
    while (!ifNoneMatch.empty()) {
        const std::size_t comma = ifNoneMatch.find(',');
        std::string_view tag = Trimmed(ifNoneMatch.substr(0, comma));
        ifNoneMatch = comma == std::string_view::npos ? std::string_view() : ifNoneMatch.substr(comma + 1);
        if (tag == kAnyTag) {
            return true;
        }
        // If-None-Match compares weakly, so W/"ab12" counts as "ab12". In the list "x", W/"ab12"
        // the second entry is trimmed, loses its prefix and matches.
        if (tag.starts_with(kWeakPrefix)) {
            tag.remove_prefix(kWeakPrefix.size());
        }
        if (tag == etag) {
            return true;
        }
    }
    return false;
}
