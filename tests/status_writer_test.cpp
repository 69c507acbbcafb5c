// The status writer against Wine's real registry: what a reader finds after
// a sequence of notices.
#include "status_writer.h"
#include "support/status_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

PlaybackNotice Playing(std::wstring title, std::wstring artist, std::wstring album)
{
    return {NoticeKind::Playing, std::move(title), std::move(artist), std::move(album)};
}

// A stop carries empty strings, and the rows that end with it expect empty values with the flag at
// 0.
const PlaybackNotice kStop{NoticeKind::Stopped, {}, {}, {}};

struct Row {
    const char* name;
    std::vector<PlaybackNotice> notices;
    // The state expected after the last notice of the row; what the key holds between notices is
    // not checked.
    DWORD playing;
    std::wstring title, artist, album;
};

TEST(WriteStatus, SequencesOfNotices)
{
    // 1u << 20 is 1,048,576 characters of two bytes each on Windows, so this value takes 2 MiB
    // before its terminator.
    const std::wstring longTitle(1u << 20, L't');
    const Row rows[] = {
        {"a stop for a user who never had the key", {kStop}, 0, L"", L"", L""},
        {"a playing notice", {Playing(L"Title \u00E9", L"Artist", L"Album \u20AC")}, 1, L"Title \u00E9", L"Artist",
         L"Album \u20AC"},
        {"a playing notice after a stop", {kStop, Playing(L"T", L"Ar", L"Al")}, 1, L"T", L"Ar", L"Al"},
        {"a stop after a playing notice empties the strings", {Playing(L"T", L"Ar", L"Al"), kStop}, 0, L"", L"",
         L""},
        {"an empty album replaces the old one", {Playing(L"T1", L"Ar1", L"Al1"), Playing(L"T2", L"Ar2", L"")}, 1,
         L"T2", L"Ar2", L""},
        {"two playing notices in a row", {Playing(L"T1", L"Ar1", L"Al1"), Playing(L"T2", L"Ar2", L"Al2")}, 1, L"T2",
         L"Ar2", L"Al2"},
        {"a 1 MiB title is written whole", {Playing(longTitle, L"Ar", L"Al")}, 1, longTitle, L"Ar", L"Al"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts without the values of the row before. Otherwise the row that sends two
        // playing notices would leave its state behind, and a write that did nothing could pass on
        // old values.
        status_key::Delete();
        for (const PlaybackNotice& notice : row.notices) {
            WriteStatus(notice);
        }
        EXPECT_STATUS(row.playing, row.title, row.artist, row.album);
    }
    status_key::Delete();
}

}  // namespace
