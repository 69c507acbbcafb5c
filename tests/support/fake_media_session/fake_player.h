// The fake session manager from a test's side: its registration in the Wine
// prefix, and players that set their session's status and properties.
#pragma once

#include "bridge_track.h"
#include "fake_media_session.h"
#include "fake_registration.h"
#include "media_session_table.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fake_media {

// The fake registered as the session manager's class and the Buffer's
// while the guard lives.
class Registration {
public:
    Registration()
    {
        const LSTATUS status = RegisterFake();
        EXPECT_EQ(status, ERROR_SUCCESS) << "the fake could not be registered";
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { Remove(); }

    static void Remove() { UnregisterFake(); }
};

inline std::wstring Problems()
{
    const std::size_t unitCount = FakeMediaSession_Problems(nullptr, 0);
    std::wstring problems(unitCount + 1, L'\0');
    FakeMediaSession_Problems(problems.data(), problems.size());
    problems.resize(unitCount);
    return problems;
}

// A thumbnail as a player hands it out: its bytes, and how long its stream
// takes to open and to answer each read (below 0: never).
struct Picture {
    std::vector<std::uint8_t> bytes;
    int latencyMs = 0;
    bool sizeTold = true;  // false: the stream says its size is 0
};

inline constexpr int kNever = -1;

// A player with a session of its own. Every property it shows differs from
// every other, so that a getter in the wrong slot reads the wrong one.
class Player {
public:
    explicit Player(std::wstring app) : app_(std::move(app)), session_(FakeMediaSession_AddSession(app_.c_str())) {}

    const std::wstring& app() const { return app_; }

    // New texts; the thumbnail stays as it was.
    void Show(const std::wstring& title, const std::wstring& artist, const std::wstring& album)
    {
        const FakeMediaProperties properties = Properties(title, artist, album);
        FakeMediaSession_SetProperties(session_, &properties);
    }

    // A new track whole: its texts and its thumbnail (none: no thumbnail).
    void Show(const std::wstring& title, const std::wstring& artist, const std::wstring& album,
              const std::optional<Picture>& thumbnail)
    {
        const FakeMediaProperties properties = Properties(title, artist, album);
        const FakeThumbnail made = thumbnail ? Made(*thumbnail) : FakeThumbnail{};
        FakeMediaSession_SetTrack(session_, &properties, thumbnail ? &made : nullptr);
    }

    // A new thumbnail alone.
    void ShowThumbnail(const Picture& thumbnail)
    {
        const FakeThumbnail made = Made(thumbnail);
        FakeMediaSession_SetThumbnail(session_, &made);
    }
    void HideThumbnail() { FakeMediaSession_SetThumbnail(session_, nullptr); }
    void SetTimeline(const FakeTimeline& timeline) { FakeMediaSession_SetTimeline(session_, &timeline); }
    void SetRate(double rate) { FakeMediaSession_SetPlaybackRate(session_, rate, 1); }

    void Set(int status) { FakeMediaSession_SetPlayback(session_, status); }
    void Play() { Set(media_table::playback_info::kPlaying); }
    void Pause() { Set(media_table::playback_info::kPaused); }
    void MakeCurrent() { FakeMediaSession_SetCurrent(session_); }
    void GoAway() { FakeMediaSession_RemoveSession(session_); }

    // What the bridge should report while it plays what it shows, with the
    // extras given (none known unless the player set them).
    BridgeTrack Playing(TrackExtras extras = {}) const
    {
        return BridgeTrack{true, title_, artist_, album_, app_, std::move(extras)};
    }

private:
    FakeMediaProperties Properties(const std::wstring& title, const std::wstring& artist, const std::wstring& album)
    {
        title_ = title;
        artist_ = artist;
        album_ = album;
        subtitle_ = L"subtitle of " + title;
        albumArtist_ = L"album artist of " + album;
        return FakeMediaProperties{title_.c_str(), subtitle_.c_str(), artist_.c_str(), albumArtist_.c_str(),
                                   album_.c_str(), kTrackNumber,      kAlbumTrackCount};
    }

    static FakeThumbnail Made(const Picture& picture)
    {
        return FakeThumbnail{picture.bytes.data(), picture.bytes.size(), picture.latencyMs, picture.sizeTold ? 1 : 0};
    }

    static constexpr int kTrackNumber = 7;
    static constexpr int kAlbumTrackCount = 12;

    std::wstring app_;
    int session_;
    std::wstring title_, artist_, album_, subtitle_, albumArtist_;
};

inline const BridgeTrack kStop{};

}  // namespace fake_media
