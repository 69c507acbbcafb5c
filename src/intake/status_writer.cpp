#include "status_writer.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

// A whole string, not a view: the stored size counts the terminating NUL, so
// the unit after the text is read too, and only a string guarantees that it
// is there. By reference, as the sender waits until we return.
void SetStringValue(HKEY key, const wchar_t* name, const std::wstring& text)
{
    // An empty string is 2 bytes.
    const std::uint64_t byteCount = (std::uint64_t{text.size()} + 1) * sizeof(wchar_t);
    if (byteCount > MAXDWORD) {
        // Too long for any registry value. Writing a wrapped size would store a
        // cut string without its terminator, so this value fails like any
        // other value that cannot be written.
        return;
    }
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(byteCount));
}

void SetPlayingFlag(HKEY key, DWORD playing)
{
    RegSetValueExW(key, kPlayingValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&playing),
                   sizeof(playing));
}

}  // namespace

void WriteStatus(const PlaybackNotice& notice)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kStatusKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }

    // Readers poll the key without a lock, so the flag is what keeps them
    // from showing a half-written track: it is raised only once the new
    // strings are in place, and lowered before they are emptied.
    if (notice.kind == NoticeKind::Playing) {
        SetStringValue(key, kArtistValueName, notice.artist);
        SetStringValue(key, kTitleValueName, notice.title);
        SetStringValue(key, kAlbumValueName, notice.album);
        SetPlayingFlag(key, 1);
    } else {
        const std::wstring empty;
        SetPlayingFlag(key, 0);
        SetStringValue(key, kArtistValueName, empty);
        SetStringValue(key, kTitleValueName, empty);
        SetStringValue(key, kAlbumValueName, empty);
    }

    RegFlushKey(key);
    RegCloseKey(key);
}
