// The fake session manager from a test's side: its registration in the Wine
// prefix, and players that set their session's status and properties.
#pragma once

#include "bridge_track.h"
#include "fake_media_session.h"
#include "media_session_table.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace fake_media {

// Where Wine's combase looks an activatable class up (HKCU is not read).
inline constexpr wchar_t kClassesKey[] = L"Software\\Microsoft\\WindowsRuntime\\ActivatableClassId\\";
inline constexpr wchar_t kDllPathValue[] = L"DllPath";
inline constexpr wchar_t kFakeDll[] = L"fake_media_session.dll";
inline constexpr std::size_t kPathUnitCount = 32'768;

inline std::wstring ClassKey()
{
    const std::string name = media_table::manager::kClassName;
    return kClassesKey + std::wstring(name.begin(), name.end());
}

// The fake registered as the session manager's class while the guard lives.
class Registration {
public:
    Registration()
    {
        std::wstring path(kPathUnitCount, L'\0');
        const DWORD unitCount =
            GetModuleFileNameW(GetModuleHandleW(kFakeDll), path.data(), static_cast<DWORD>(path.size()));
        path.resize(unitCount);
        HKEY key = nullptr;
        LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ClassKey().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                         &key, nullptr);
        if (status == ERROR_SUCCESS) {
            status = RegSetValueExW(key, kDllPathValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                    static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
        EXPECT_TRUE(unitCount != 0 && status == ERROR_SUCCESS) << "the fake could not be registered: " << status;
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { Remove(); }

    static void Remove() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey().c_str()); }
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
