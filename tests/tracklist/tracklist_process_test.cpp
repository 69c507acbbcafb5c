// The tracklist file between processes: a writer killed at random points in
// its appends, and a reader that holds the file open while lines are added.
#include "support/files.h"
#include "support/process.h"
#include "tracklist/tracklist_lines.h"

#include "tracklist_append.h"
#include "tracklist_format.h"
#include "tracklist_keeper.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

using tracklist_lines::Numbered;

constexpr wchar_t kChildFileName[] = L"tracklist_child.exe";
constexpr int kKillRoundCount = 30;
// After the writer's first new line, it is killed within this.
constexpr DWORD kMaxKillDelayMs = 25;

std::wstring ChildPath()
{
    return process::BinFolder() + kChildFileName;
}

process::Guard StartChild(std::wstring arguments)
{
    process::StartOptions options;
    options.arguments = std::move(arguments);
    return process::Start(ChildPath(), options);
}

std::string RecordsUpTo(std::size_t count)
{
    std::string bytes = FileStart();
    for (std::size_t index = 0; index < count; ++index) {
        bytes += LineRecord(Numbered(index));
    }
    return bytes;
}

// All rounds share one file, each writer going on where the last was killed, so damage left by an
// early kill would still show in the later comparisons.
TEST(TracklistProcesses, EveryWholeLineSurvivesAWriterKilledAtRandomPoints)
{
    files::TempFolder folder(L"tracklist-crash");
    const std::wstring path = folder.path() + L"\\tracklist.csv";
    // A fixed seed gives the same delays in every run, though where in an append a kill lands
    // still depends on timing.
    std::mt19937 random(20261219);
    std::size_t lineCount = 0;
    std::uint64_t cutByteCount = 0;
    for (int round = 0; round < kKillRoundCount; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", after line " + std::to_string(lineCount));
        // Lines count from 0, so the number of lines in the file is also the index of the next one
        // to write.
        process::Guard writer = StartChild(L"append \"" + path + L"\" " + std::to_wstring(lineCount));
        ASSERT_TRUE(writer);
        // Also ends when the writer has exited, so a failed start is seen at once; the check after
        // it tells the two cases apart.
        const bool writing = process::PollFor(
            [&] { return ReadAllLines(path).lines.size() > lineCount || !writer.Running(); },
            "the writer wrote no line");
        ASSERT_TRUE(writing && writer.Running()) << "the writer ended by itself";
        // Waits 0 to 25 ms on the process rather than sleeping, so a writer that ends early is not
        // waited for.
        WaitForSingleObject(writer.handle(), random() % (kMaxKillDelayMs + 1));
        writer.Stop();

        // With no lines to add, this only mends the end of the file, cutting off a half line. It
        // has to come before the reading and the byte comparison below, which allow no remains.
        const AppendResult mended = AppendLines(path, {});
        ASSERT_EQ(mended.error, DWORD{ERROR_SUCCESS});
        cutByteCount += mended.cutByteCount;
        const TracklistRead read = ReadAllLines(path);
        ASSERT_GT(read.lines.size(), lineCount);
        EXPECT_EQ(read.unreadableCount, 0u);
        lineCount = read.lines.size();
        ASSERT_EQ(files::ReadWholeFile(path), RecordsUpTo(lineCount))
            << "every whole line in order, and no half line";
    }
    const TrackLine next = Numbered(lineCount);
    ASSERT_EQ(AppendLines(path, std::span(&next, 1)).error, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(files::ReadWholeFile(path), RecordsUpTo(lineCount + 1)) << "the next line appends cleanly";
    // Printed, not checked: a kill between two appends cuts nothing.
    std::cout << lineCount << " lines over " << kKillRoundCount << " kills; " << cutByteCount
              << " bytes of half lines cut\n";
}

// Two events keep the processes in step: the child sets ready once it has the file open, and the
// test sets done once the lines are in. Only then does the child's copy have to be complete.
TEST(TracklistProcesses, AReaderProcessHoldingTheFileSeesTheLinesAddedMeanwhile)
{
    files::TempFolder folder(L"tracklist-reader");
    const std::wstring path = folder.path() + L"\\tracklist.csv";
    const std::wstring out = folder.path() + L"\\seen.bin";
    const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
    // The process id keeps test runs side by side from setting each other's events.
    const std::wstring readyName = L"Local\\trackbeacon-tracklist-ready-" + suffix;
    const std::wstring doneName = L"Local\\trackbeacon-tracklist-done-" + suffix;
    const HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, doneName.c_str());
    ASSERT_TRUE(ready != nullptr && done != nullptr);

    TracklistKeeperOptions options;
    options.path = path;
    // Made before the reader starts, so that there is a file for it to open.
    TracklistKeeper keeper(options);
    process::Guard reader = StartChild(L"hold \"" + path + L"\" \"" + out + L"\" " + readyName + L" " + doneName);
    ASSERT_EQ(WaitForSingleObject(ready, process::kPatienceMs), WAIT_OBJECT_0) << "the reader did not open the file";

    // Three times through the four kinds of title that Numbered makes.
    constexpr std::size_t kLineCount = 12;
    for (std::size_t index = 0; index < kLineCount; ++index) {
        keeper.Take(tracklist_lines::Playing(Numbered(index)));
        EXPECT_EQ(keeper.WaitingCount(), 0u) << "line " << index << " waits while the reader holds the file";
    }
    SetEvent(done);
    // The child has to be gone before its output is read, or the copy might still be growing.
    const std::optional<DWORD> exitCode = process::WaitForExit(reader);
    EXPECT_EQ(exitCode, DWORD{0});
    EXPECT_EQ(files::ReadWholeFile(out), RecordsUpTo(kLineCount));
    CloseHandle(ready);
    CloseHandle(done);
}

}  // namespace
