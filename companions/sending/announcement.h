// The announcements a player sends: a tag, fields between separators.
#pragma once

#include <string>
#include <string_view>

// A track starts or goes on playing: title, artist and album in the fifth,
// sixth and seventh field, the album closed by a seventh separator.
std::wstring PlayingAnnouncement(std::wstring_view title, std::wstring_view artist, std::wstring_view album);

// The player stopped: a text with exactly four separators and no other
// backslash.
std::wstring StoppedAnnouncement();

// True when the text holds the separator, which would split a field in two.
bool HoldsSeparator(std::wstring_view field);

// The data block of the message: UTF-16LE units with a terminating NUL.
std::string Utf16Payload(std::wstring_view text);

// The data block of an 8-bit player: the text in the ANSI code page
// (characters it lacks become '?'), with a terminating NUL.
std::string EightBitPayload(std::wstring_view text);
