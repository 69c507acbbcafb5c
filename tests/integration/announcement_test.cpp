// Announcements sent to the running TrackBeacon.exe from this process, as a
// player sends them, read back from the registry as soon as SendMessageW
// returns: the program finishes every write before it answers.
#include "support/copy_data.h"
#include "support/payload.h"
#include "support/process.h"
#include "support/status_key.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Status {
    DWORD playing;
    std::wstring title, artist, album;
};

struct Row {
    const char* name;
    std::vector<std::string> payloads;  // sent in this order to a user without the key
    std::optional<Status> expected;     // nothing: the key must not exist afterwards
};

const std::string kPlayingUtf16 = payload::Utf16(u"ZUNE|Music|1|{0} - {1}|Caf\u00E9 Song|The Artist|Best Of|id|");
const std::string kPlayingEightBit = payload::EightBit(u"ZUNE|Music|1|{0} - {1}|Caf\u00E9 Song|The Artist|Best Of|id|");
const std::string kStopUtf16 = payload::Utf16(u"ZUNE|Music|0||");
const std::string kUntagged = payload::Utf16(u"MSNM|Music|1|{0} - {1}|Other|Other|Other|id|");
const Status kPlaying{1, L"Caf\u00E9 Song", L"The Artist", L"Best Of"};

TEST(Announcements, ReachTheStatusKeyBeforeTheSenderGoesOn)
{
    const Row rows[] = {
        {"a playing announcement as a player sends it (UTF-16LE, NUL counted)", {kPlayingUtf16}, kPlaying},
        {"a playing announcement as 8-bit text", {kPlayingEightBit}, kPlaying},
        {"a stop for a user who never had the key", {kStopUtf16}, Status{0, L"", L"", L""}},
        {"a stop after a playing announcement", {kPlayingUtf16, kStopUtf16}, Status{0, L"", L"", L""}},
        {"playing after a stop", {kStopUtf16, kPlayingEightBit}, kPlaying},
        {"a text without the tag creates no key", {kUntagged}, std::nullopt},
        {"a text without the tag leaves the last announcement", {kPlayingUtf16, kUntagged}, kPlaying},
        {"an empty block creates no key", {std::string()}, std::nullopt},
    };

    status_key::Delete();
    process::Guard program = process::Start(process::ProgramPath());
    const HWND receiver = process::WaitForWindow(program);
    ASSERT_NE(receiver, nullptr);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        for (const std::string& bytes : row.payloads) {
            EXPECT_EQ(copy_data::Send(receiver, bytes), 0);
        }
        if (row.expected) {
            EXPECT_STATUS(row.expected->playing, row.expected->title, row.expected->artist, row.expected->album);
        } else {
            EXPECT_FALSE(status_key::KeyExists()) << "the status key was created";
        }
        EXPECT_TRUE(program.Running()) << "TrackBeacon ended";
    }
    status_key::Delete();
}

}  // namespace
