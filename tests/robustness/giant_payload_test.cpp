// Giant announcements: handled whole or dropped, never a crash, and the next
// ordinary announcement is written as usual. Up to 256 MiB go to a receiver
// window that this test creates with the program's own class and window
// procedure (Wine 8 delivers no cross-process WM_COPYDATA of 2 MiB or more);
// up to 2,000 KiB go to the running TrackBeacon.exe.
#include "giant_shapes.h"
#include "support/copy_data.h"
#include "support/in_process_receiver.h"
#include "support/process.h"
#include "support/status_key.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

const std::string kBefore = payload::Utf16(u"ZUNE|Music|1|{0}|Before|The|Giant|");
const std::string kAfter = payload::Utf16(u"ZUNE|Music|1|{0}|After|The|Giant|");

// After the giant one: either the status it carries, whole, or still the
// status of the announcement before it (dropped).
void ExpectWholeOrDropped(const giant::Expected& expected)
{
    const bool dropped = status_key::StoredString(kTitleValueName) == L"Before";
    if (expected.outcome == giant::Outcome::NoNotice || dropped) {
        SCOPED_TRACE(expected.outcome == giant::Outcome::NoNotice ? "no notice" : "dropped");
        std::printf(expected.outcome == giant::Outcome::NoNotice ? "no notice\n" : "dropped\n");
        EXPECT_STATUS(1, L"Before", L"The", L"Giant");
        return;
    }
    std::printf("handled whole\n");
    SCOPED_TRACE("handled whole");
    EXPECT_STATUS(expected.outcome == giant::Outcome::Playing ? 1u : 0u, expected.title, expected.artist,
                  expected.album);
}

// Runs every shape at byteCount through `send`, between two ordinary
// announcements.
void RunShapes(std::size_t byteCount, const std::function<std::optional<LRESULT>(const std::string&)>& send)
{
    for (const giant::Shape& shape : giant::kShapes) {
        const std::size_t shapeBytes = giant::SizeFor(shape, byteCount);
        SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(shapeBytes) + " bytes");
        std::printf("%s, %zu bytes: ", shape.name, shapeBytes);
        status_key::Delete();
        ASSERT_EQ(send(kBefore), std::optional<LRESULT>(0));
        {
            const std::string block = shape.make(shapeBytes);
            ASSERT_EQ(block.size(), shapeBytes);
            EXPECT_EQ(send(block), std::optional<LRESULT>(0)) << "the giant announcement";
        }
        ExpectWholeOrDropped(shape.expected(shapeBytes));
        EXPECT_EQ(send(kAfter), std::optional<LRESULT>(0)) << "the announcement after the giant one";
        EXPECT_STATUS(1, L"After", L"The", L"Giant");
    }
    status_key::Delete();
}

TEST(GiantPayloads, InProcessUpTo256MiB)
{
    const InProcessReceiver receiver;
    const HWND window = receiver.window();
    ASSERT_NE(window, nullptr) << "no receiver window of the program's class, error " << GetLastError();

    RunShapes(giant::kInProcessByteCount,
              [window](const std::string& bytes) -> std::optional<LRESULT> { return copy_data::Send(window, bytes); });
}

TEST(GiantPayloads, CrossProcessUpToWhatWineDelivers)
{
    process::Guard program = process::Start(process::ProgramPath());
    const HWND receiver = process::WaitForWindow(program);
    ASSERT_NE(receiver, nullptr);

    for (const std::size_t byteCount : {giant::kMiB, giant::kLargestDeliveredByteCount}) {
        RunShapes(byteCount, [receiver](const std::string& bytes) { return copy_data::SendWithin(receiver, bytes); });
        ASSERT_TRUE(program.Running()) << "TrackBeacon ended after the " << byteCount << "-byte announcements";
    }
}

}  // namespace
