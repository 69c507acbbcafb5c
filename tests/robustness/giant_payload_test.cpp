// Giant announcements: handled whole, never a crash, and the next ordinary
// announcement is written as usual. Up to 256 MiB go to a receiver window that
// this test creates with the program's own class and window procedure (Wine 8
// delivers no cross-process WM_COPYDATA of 2 MiB or more); up to 2,000 KiB go
// to the running TrackBeacon.exe. Only where this machine really lacks the
// memory for a 256 MiB announcement may it be dropped (the allocation-failure
// test shows that dropping is safe).
#include "giant_shapes.h"
#include "support/copy_data.h"
#include "support/in_process_receiver.h"
#include "support/process.h"
#include "support/status_key.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const std::string kBefore = payload::Utf16(u"ZUNE|Music|1|{0}|Before|The|Giant|");
const std::string kAfter = payload::Utf16(u"ZUNE|Music|1|{0}|After|The|Giant|");

// What handling one giant announcement whole may hold at once, in multiples of
// its byte count: the block, its narrowed text, the widened fields, the
// registry's copy of the value and this test's expected and read-back strings.
constexpr DWORDLONG kWholeHandlingFactor = 8;

// Whether this machine really lacks the memory to handle `byteCount` bytes
// whole. On the 24 GiB machines the tests are made for it never does.
bool MemoryIsShort(std::size_t byteCount)
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) {
        return false;
    }
    const DWORDLONG needed = kWholeHandlingFactor * byteCount;
    return status.ullAvailPhys < needed || status.ullAvailVirtual < needed;
}

// After the giant one: the status it carries, whole; or, where no notice is
// in it or memory is really short, still the status of the one before.
void ExpectHandledWhole(const giant::Expected& expected, bool memoryIsShort)
{
    if (expected.outcome == giant::Outcome::NoNotice) {
        SCOPED_TRACE("no notice");
        EXPECT_STATUS(1, L"Before", L"The", L"Giant");
        return;
    }
    if (memoryIsShort && status_key::StoredString(kTitleValueName) == L"Before") {
        SCOPED_TRACE("dropped, as this machine lacks the memory to handle it whole");
        EXPECT_STATUS(1, L"Before", L"The", L"Giant");
        return;
    }
    SCOPED_TRACE("to be handled whole");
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
        status_key::Delete();
        ASSERT_EQ(send(kBefore), std::optional<LRESULT>(0));
        const bool memoryIsShort = MemoryIsShort(shapeBytes);
        {
            const std::string block = shape.make(shapeBytes);
            ASSERT_EQ(block.size(), shapeBytes);
            EXPECT_EQ(send(block), std::optional<LRESULT>(0)) << "the giant announcement";
        }
        ExpectHandledWhole(shape.expected(shapeBytes), memoryIsShort);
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
