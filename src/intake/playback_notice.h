// What one announcement says: whether a track plays, and which one.
#pragma once

#include <string>

enum class NoticeKind {
    Stopped,  // stored as "Playing" = 0
    Playing,  // stored as "Playing" = 1
};

struct PlaybackNotice {
    NoticeKind kind = NoticeKind::Stopped;
    std::wstring title;   // all three are empty for a stop notice
    std::wstring artist;
    std::wstring album;
};
