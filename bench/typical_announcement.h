// One ordinary announcement, as a player sends it when a track starts, and
// the three strings it carries. The registry floor receiver writes these
// strings, so that it and TrackBeacon store exactly the same data.
#pragma once

inline constexpr wchar_t kTypicalTitle[] = L"Morning Light Over the Harbour";
inline constexpr wchar_t kTypicalArtist[] = L"The Example Ensemble";
inline constexpr wchar_t kTypicalAlbum[] = L"Songs for Quiet Rooms";

// UTF-16 with its terminating NUL counted in the byte count, as players send
// it. "\\0" is the field separator (backslash, digit zero). char16_t, so that
// the host build, whose wchar_t is 4 bytes, reads the same bytes.
inline constexpr char16_t kTypicalAnnouncement[] =
    u"ZUNE\\0Music\\01\\0{0} - {1}\\0Morning Light Over the Harbour\\0The Example Ensemble\\0"
    u"Songs for Quiet Rooms\\0";
inline constexpr unsigned kTypicalAnnouncementByteCount = sizeof(kTypicalAnnouncement);
