// Writing the status key directly, as TrackBeacon would, so that the reader
// can be shown any text, also text the program itself could never store.
#pragma once

#include "support/status_key.h"

#include <windows.h>

#include <string>

namespace status_values {

struct Values {
    DWORD playing = 0;
    std::wstring title;
    std::wstring artist;
    std::wstring album;
};

inline void WriteText(HKEY key, const wchar_t* name, const std::wstring& text)
{
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

inline void WriteFlag(HKEY key, DWORD playing)
{
    RegSetValueExW(key, kPlayingValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&playing),
                   sizeof(playing));
}

inline HKEY Create()
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, kStatusKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    return key;
}

// All four values, in the program's order for the kind of notice.
inline void Write(const Values& values)
{
    const HKEY key = Create();
    ASSERT_NE(key, nullptr) << "the status key could not be created";
    if (values.playing == 0) {
        WriteFlag(key, values.playing);
    }
    WriteText(key, kArtistValueName, values.artist);
    WriteText(key, kTitleValueName, values.title);
    WriteText(key, kAlbumValueName, values.album);
    if (values.playing != 0) {
        WriteFlag(key, values.playing);
    }
    RegCloseKey(key);
}

}  // namespace status_values
