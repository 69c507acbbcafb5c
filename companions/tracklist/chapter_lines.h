// The tracklist in YouTube's chapter form: one line per track, "H:MM:SS"
// from a start time and the track's text. YouTube takes chapters only when
// the first one is at 0:00:00, so the first line always is.
#pragma once

#include "track_line.h"

#include <functional>
#include <string>
#include <vector>

// What lies between a chapter's time and its text.
inline constexpr wchar_t kChapterGap[] = L" ";

// "H:MM:SS"; the hours go on past 9 (10:00:00, 100:00:00).
std::wstring ChapterTime(std::chrono::seconds sinceStart);

// lines: oldest first. The lines from since on, each with its time from
// since; before them, when carryOver, the newest line that began before
// since (the track that still played then), at 0:00:00. The first line is
// at 0:00:00 even when its track began later: the time before it belongs
// to it. Each line ends with a newline.
std::wstring ChapterLines(const std::vector<TrackLine>& lines, UtcSeconds since, bool carryOver,
                          const std::function<std::wstring(const TrackLine&)>& text);
