/*
 * Decodes the block in three steps: the lengths come from the header, the start of each string is
 * summed from them, and only then are title, artist and album turned into text. Date, file name
 * and genre are never decoded, but their lengths still count, since they shift whatever follows
 * them.
 */
#include "aimp_remote_info.h"

#include <array>
#include <string>

using namespace aimp_info;

namespace {

// In the order the strings follow the header.
constexpr std::array kLengthOffsets = {kAlbumLengthOffset,    kArtistLengthOffset, kDateLengthOffset,
                                       kFileNameLengthOffset, kGenreLengthOffset,  kTitleLengthOffset};
// Indexes into kLengthOffsets, and so into unitCounts and starts: a change in that list's order
// has to be made here too.
constexpr std::size_t kAlbum = 0;
constexpr std::size_t kArtist = 1;
constexpr std::size_t kTitle = 5;
constexpr std::size_t kBytesPerUnit = 2;

// Puts the value together lowest byte first, so neither the block's alignment nor the machine's
// byte order matters. The caller makes sure that four bytes lie at the offset.
std::uint32_t FieldAt(const unsigned char* bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < sizeof(value); ++i) {
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

std::wstring TextAt(const unsigned char* bytes, std::size_t offset, std::size_t unitCount)
{
    std::wstring text(unitCount, L'\0');
    for (std::size_t i = 0; i < unitCount; ++i) {
        const std::size_t at = offset + i * kBytesPerUnit;
        text[i] = static_cast<wchar_t>(bytes[at] | (bytes[at + 1] << 8));
    }
    return text;
}

}  // namespace

std::optional<BridgeTrack> ReadAimpRemoteInfo(const void* block, std::size_t byteCount)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (block == nullptr || byteCount < kHeaderBytes || FieldAt(bytes, kActiveOffset) == 0) {
        return std::nullopt;
    }
    // Every length is checked against what is left before any text is read,
    // in units of the block's own size, so that no sum can overflow.
    const std::size_t unitsAfterHeader = (byteCount - kHeaderBytes) / kBytesPerUnit;
    std::array<std::size_t, kLengthOffsets.size()> unitCounts{};
    std::size_t unitsLeft = unitsAfterHeader;
    for (std::size_t i = 0; i < kLengthOffsets.size(); ++i) {
        const std::uint32_t unitCount = FieldAt(bytes, kLengthOffsets[i]);
        // A full block of 2048 bytes starts with (2048 - 88) / 2 = 980 units; an album of 10
        // leaves 970 for the other five.
        if (unitCount > unitsLeft) {
            return std::nullopt;
        }
        unitCounts[i] = unitCount;
        unitsLeft -= unitCount;
    }
    std::array<std::size_t, kLengthOffsets.size()> starts{};
    std::size_t offset = kHeaderBytes;
    for (std::size_t i = 0; i < kLengthOffsets.size(); ++i) {
        // With an album of 10 units and an artist of 5, the starts run 88, 108, 118.
        starts[i] = offset;
        offset += unitCounts[i] * kBytesPerUnit;
    }
    std::wstring title = TextAt(bytes, starts[kTitle], unitCounts[kTitle]);
    if (title.empty()) {
        return BridgeTrack{};
    }
    return BridgeTrack{true, std::move(title), TextAt(bytes, starts[kArtist], unitCounts[kArtist]),
                       TextAt(bytes, starts[kAlbum], unitCounts[kAlbum]), {}};
}
