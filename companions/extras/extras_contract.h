// The bridge's extras: what Windows' media session adds to the track that
// TrackBeacon stores (the player's app, the timeline, the cover), kept in a
// key of their own beside TrackBeacon's, for every reader to join while the
// track is the same. Absent values are unknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Under HKEY_CURRENT_USER.
inline constexpr wchar_t kExtrasKeyPath[] = L"SOFTWARE\\TrackBeacon Bridge";

// The track these extras belong to (REG_SZ), exactly as TrackBeacon stores
// it from the bridge's announcement. Title is written last and deleted
// first: while it is missing, the extras belong to no track.
inline constexpr wchar_t kExtrasTitleValueName[] = L"Title";
inline constexpr wchar_t kExtrasArtistValueName[] = L"Artist";
inline constexpr wchar_t kExtrasAlbumValueName[] = L"Album";
// The media session's app id (REG_SZ), e.g. "Spotify.exe".
inline constexpr wchar_t kAppValueName[] = L"App";
// The timeline, all four or none (REG_QWORD but the rate, a REG_DWORD).
inline constexpr wchar_t kDurationValueName[] = L"DurationMs";
inline constexpr wchar_t kPositionValueName[] = L"PositionMs";
inline constexpr wchar_t kPositionAtValueName[] = L"PositionAtUnixMs";
inline constexpr wchar_t kRateValueName[] = L"RatePercent";
// The cover file's full path and the name of its PNG bytes (REG_SZ both).
inline constexpr wchar_t kCoverValueName[] = L"Cover";
inline constexpr wchar_t kCoverHashValueName[] = L"CoverHash";

inline constexpr wchar_t kCoverFileName[] = L"cover.png";

// The rate of a player at normal speed; 0 is a player that does not move.
inline constexpr std::uint32_t kNormalRatePercent = 100;
// Beyond these a timeline is nobody's: no track lasts 34 years, and no
// player plays a hundred times faster than normal.
inline constexpr std::uint64_t kMaxDurationMs = std::uint64_t{1} << 40;
inline constexpr std::uint32_t kMaxRatePercent = 100 * kNormalRatePercent;

// The cover's name: the first bytes of its PNG's SHA-256 in lower-case hex.
inline constexpr std::size_t kCoverHashByteCount = 8;
inline constexpr std::size_t kCoverHashDigitCount = 2 * kCoverHashByteCount;

// A text value longer than this is no reader's: it is taken as absent.
inline constexpr std::size_t kMaxExtrasTextByteCount = 1 << 20;

// The track the extras belong to.
struct ExtrasTrack {
    std::wstring title, artist, album;
    bool operator==(const ExtrasTrack&) const = default;
};

// Where the track stood at one moment: positionMs from its start at
// positionAtUnixMs (Unix time in ms, UTC), moving at ratePercent while it
// plays.
struct ExtrasTimeline {
    std::uint64_t durationMs = 0;
    std::uint64_t positionMs = 0;
    std::uint64_t positionAtUnixMs = 0;
    std::uint32_t ratePercent = kNormalRatePercent;
    bool operator==(const ExtrasTimeline&) const = default;
};

// The cover file as the key names it.
struct ExtrasCover {
    std::wstring path;
    std::wstring hash;
    bool operator==(const ExtrasCover&) const = default;
};

// A cover as the bridge made it, for the writer: its PNG's bytes, shared
// rather than copied along the way, and their hash. Two are the same cover
// when their hashes are.
struct CoverPicture {
    std::shared_ptr<const std::vector<std::uint8_t>> png;
    std::wstring hash;
    bool operator==(const CoverPicture& other) const { return hash == other.hash; }
};

// What the media session adds to a track beside its app id.
struct TrackExtras {
    std::optional<ExtrasTimeline> timeline;
    std::optional<CoverPicture> cover;
    bool operator==(const TrackExtras&) const = default;
};
