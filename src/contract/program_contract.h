// What other programs rely on, one text for TrackBeacon.exe and for every
// companion: the window class that players send to, how an announcement
// begins and where its fields end, the status key with its values, and the
// file name by which a running copy is known.
//
// TrackBeacon's resource script (res/trackbeacon.rc) reads this header too,
// for the class name in its string table. The resource compiler does not
// read C++, so it sees only the macro.
#pragma once

// The receiver window's class, as players look for it. The class is
// registered under the text of string ID_CLASS_STRING and the window created
// with kReceiverClassName; both come from here, for a window of a class
// registered under another name could not be created.
#define TB_RECEIVER_CLASS_NAME "MsnMsgrUIManager"

#ifndef RC_INVOKED

#include <string_view>

inline constexpr wchar_t kReceiverClassName[] = L"" TB_RECEIVER_CLASS_NAME;

// The first four characters of every announcement taken.
inline constexpr std::string_view kNoticeTag = "ZUNE";
// Separates an announcement's fields: a backslash followed by the digit zero.
inline constexpr std::string_view kFieldSeparator = "\\0";

// The status key under HKEY_CURRENT_USER, and its four values.
inline constexpr wchar_t kStatusKeyPath[] = L"SOFTWARE\\TrackBeacon";
inline constexpr wchar_t kPlayingValueName[] = L"Playing";  // REG_DWORD, 1 or 0
inline constexpr wchar_t kTitleValueName[] = L"Title";      // REG_SZ
inline constexpr wchar_t kArtistValueName[] = L"Artist";    // REG_SZ
inline constexpr wchar_t kAlbumValueName[] = L"Album";      // REG_SZ

// The executable file name that identifies a copy, whatever name a process
// was started under.
inline constexpr wchar_t kImageName[] = L"TrackBeacon.exe";

// True when a process's executable file name (without its folder) is
// kImageName, letter case ignored: the one rule by which a copy is known,
// to TrackBeacon's own single-instance check and to every tool that tells
// whether TrackBeacon runs. (program_processes, Windows only.)
bool IsImageName(const wchar_t* exeFile);

#endif  // RC_INVOKED
