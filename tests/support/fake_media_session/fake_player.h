// The fake session manager from a test's side: its registration in the Wine
// prefix, and players that set their session's status and properties.
#pragma once

#include "bridge_track.h"
#include "fake_media_session.h"
#include "fake_registration.h"
#include "media_session_table.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace fake_media {

// The fake registered as the session manager's class while the guard lives.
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

// A player with a session of its own. Every property it shows differs from
// every other, so that a getter in the wrong slot reads the wrong one.
class Player {
public:
    explicit Player(std::wstring app) : app_(std::move(app)), session_(FakeMediaSession_AddSession(app_.c_str())) {}

    const std::wstring& app() const { return app_; }

    void Show(const std::wstring& title, const std::wstring& artist, const std::wstring& album)
    {
        title_ = title;
        artist_ = artist;
        album_ = album;
        subtitle_ = L"subtitle of " + title;
        albumArtist_ = L"album artist of " + album;
        const FakeMediaProperties properties{title_.c_str(), subtitle_.c_str(), artist_.c_str(), albumArtist_.c_str(),
                                             album_.c_str(), kTrackNumber,      kAlbumTrackCount};
        FakeMediaSession_SetProperties(session_, &properties);
    }

    void Set(int status) { FakeMediaSession_SetPlayback(session_, status); }
    void Play() { Set(media_table::playback_info::kPlaying); }
    void Pause() { Set(media_table::playback_info::kPaused); }
    void MakeCurrent() { FakeMediaSession_SetCurrent(session_); }
    void GoAway() { FakeMediaSession_RemoveSession(session_); }

    // What the bridge should report while it plays what it shows.
    BridgeTrack Playing() const { return BridgeTrack{true, title_, artist_, album_, app_}; }

private:
    static constexpr int kTrackNumber = 7;
    static constexpr int kAlbumTrackCount = 12;

    std::wstring app_;
    int session_;
    std::wstring title_, artist_, album_, subtitle_, albumArtist_;
};

inline const BridgeTrack kStop{};

}  // namespace fake_media
