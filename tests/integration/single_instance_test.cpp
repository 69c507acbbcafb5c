// One copy at a time: a copy that finds another process whose file is named
// "TrackBeacon.exe" (any letter case) exits with -1 before it creates a
// window, and the copy already running goes on as before.
#include "drive.h"
#include "process_walk.h"
#include "support/exit_codes.h"
#include "support/process.h"
#include "support/relaying.h"
#include "support/status_key.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Where a copy's file comes from: the built exe itself, or a copy of it under
// another file name in a folder of its own.
struct Image {
    const wchar_t* fileName;  // nullptr: the built TrackBeacon.exe
};

constexpr Image kBuilt{nullptr};

struct Row {
    const char* name;
    Image first;
    Image second;
    bool secondRuns;  // else it must exit with -1
};

std::wstring PathOf(const Image& image, std::unique_ptr<process::ProgramCopy>& copy)
{
    if (image.fileName == nullptr) {
        return process::ProgramPath();
    }
    copy = std::make_unique<process::ProgramCopy>(image.fileName);
    return copy->path();
}

std::string Describe(const std::vector<std::wstring>& classes)
{
    std::string text;
    for (const auto& name : classes) {
        text += ' ';
        text += text::Narrow(name);
    }
    return text;
}

TEST(SingleInstance, ACopyFindsAnyTrackBeaconExeByFileName)
{
    const Row rows[] = {
        {"a second TrackBeacon.exe", kBuilt, kBuilt, false},
        {"TRACKBEACON.EXE while trackbeacon.exe runs", {L"trackbeacon.exe"}, {L"TRACKBEACON.EXE"}, false},
        {"TrackBeacon.exe while TRACKBEACON.EXE runs", {L"TRACKBEACON.EXE"}, kBuilt, false},
        {"a copy under another name while TrackBeacon.exe runs", kBuilt, {L"Beacon2.exe"}, false},
        {"TrackBeacon.exe while only a copy under another name runs", {L"Beacon2.exe"}, kBuilt, true},
        {"two copies under other names", {L"Beacon2.exe"}, {L"Beacon3.exe"}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<process::ProgramCopy> firstCopy;
        std::unique_ptr<process::ProgramCopy> secondCopy;
        const std::wstring firstPath = PathOf(row.first, firstCopy);
        const std::wstring secondPath = PathOf(row.second, secondCopy);

        process::Guard first = process::Start(firstPath);
        const HWND firstWindow = process::WaitForWindow(first);
        ASSERT_NE(firstWindow, nullptr);
        status_key::Delete();

        drive::WindowCreations second(secondPath);
        if (row.secondRuns) {
            EXPECT_NE(process::WaitForWindow(second.program()), nullptr);
            EXPECT_TRUE(second.program().Running()) << "the second copy ended";
        } else {
            EXPECT_EQ(process::WaitForExit(second.program()), std::optional<DWORD>(exit_code::kAnotherInstance));
            EXPECT_TRUE(second.Classes().empty()) << "the second copy created windows:" << Describe(second.Classes());
            EXPECT_FALSE(status_key::KeyExists()) << "the second copy touched the status key";
        }

        EXPECT_TRUE(first.Running()) << "the first copy ended";
        EXPECT_EQ(process::ReceiverWindowsOf(first.id()), std::vector<HWND>{firstWindow})
            << "the first copy's window changed";
        relaying::ExpectStillRelaying(firstWindow);
    }
    status_key::Delete();
}

// A copy created suspended: listed among the processes, not yet run.
class SuspendedCopy {
public:
    SuspendedCopy()
    {
        process::StartOptions options;
        options.suspended = true;
        program_ = process::Start(process::ProgramPath(), options, &mainThread_);
    }
    SuspendedCopy(const SuspendedCopy&) = delete;
    SuspendedCopy& operator=(const SuspendedCopy&) = delete;
    ~SuspendedCopy()
    {
        if (mainThread_ != nullptr) {
            CloseHandle(mainThread_);
        }
    }

    process::Guard& program() { return program_; }
    void Resume() { ResumeThread(mainThread_); }

private:
    process::Guard program_;
    HANDLE mainThread_ = nullptr;
};

// A process is listed from its creation on: a copy finds one that has not
// run a single instruction of its own yet, and ends without a window.
TEST(SingleInstance, ACopyFindsOneThatHasNotRunYet)
{
    status_key::Delete();
    SuspendedCopy waiting;
    ASSERT_TRUE(waiting.program());

    drive::WindowCreations starting(process::ProgramPath());
    EXPECT_EQ(process::WaitForExit(starting.program()), std::optional<DWORD>(exit_code::kAnotherInstance));
    EXPECT_TRUE(starting.Classes().empty()) << "the copy created windows:" << Describe(starting.Classes());
    EXPECT_FALSE(status_key::KeyExists()) << "the copy touched the status key";

    // Once the other has gone, the waiting copy finds nothing and runs.
    waiting.Resume();
    const HWND window = process::WaitForWindow(waiting.program());
    ASSERT_NE(window, nullptr);
    relaying::ExpectStillRelaying(window);
    status_key::Delete();
}

// Two copies created suspended and resumed one right after the other. The
// one whose check comes first always finds the other, which cannot have
// ended yet, and exits with -1; the other exits with -1 too if its check
// comes before the first has ended, else it finds nothing and runs. Under
// Wine both orders occur (both ended in about two rounds of five when
// measured), so either is accepted; never may both run.
TEST(SingleInstance, TwoCopiesStartedTogetherNeverBothRun)
{
    status_key::Delete();
    SuspendedCopy copies[2];
    ASSERT_TRUE(copies[0].program() && copies[1].program());
    copies[0].Resume();
    copies[1].Resume();

    // Each one either ends or shows its window.
    const auto settled = [&](SuspendedCopy& copy) {
        return !copy.program().Running() || !process::ReceiverWindowsOf(copy.program().id()).empty();
    };
    ASSERT_TRUE(process::PollFor([&] { return settled(copies[0]) && settled(copies[1]); },
                                 "the two copies neither ended nor showed a window"));

    int ended = 0;
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index == 0 ? "the copy resumed first" : "the copy resumed second");
        process::Guard& program = copies[index].program();
        if (program.Running()) {
            const auto windows = process::ReceiverWindowsOf(program.id());
            ASSERT_EQ(windows.size(), 1u);
            relaying::ExpectStillRelaying(windows.front());
            continue;
        }
        ++ended;
        EXPECT_EQ(process::WaitForExit(program), std::optional<DWORD>(exit_code::kAnotherInstance));
    }
    EXPECT_GE(ended, 1) << "both copies run";
    status_key::Delete();
}

// The process ids of a snapshot, in its order, walked the way the program's
// check walks it.
std::vector<DWORD> WalkedIds()
{
    std::vector<DWORD> ids;
    WalkProcesses(
        [](const PROCESSENTRY32W& entry, void* context) {
            static_cast<std::vector<DWORD>*>(context)->push_back(entry.th32ProcessID);
            return true;
        },
        &ids);
    return ids;
}

// The same, from Process32FirstW on.
std::vector<DWORD> ListedIds()
{
    std::vector<DWORD> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        ids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return ids;
}

// The check fetches entries with Process32NextW alone, from a fresh
// snapshot: that must hand it the first entry too, or a copy at the head of
// the list would go unseen. Under Wine the head is the first process of the
// Wine world (services.exe here), which a TrackBeacon.exe started in a world
// of its own would be. Two snapshots agree once no process comes or goes
// between them.
TEST(SingleInstance, TheProcessWalkLooksAtTheFirstEntryToo)
{
    std::vector<DWORD> walked;
    std::vector<DWORD> listed;
    process::PollFor(
        [&] {
            walked = WalkedIds();
            listed = ListedIds();
            return walked == listed;
        },
        "the walk and Process32FirstW never listed the same processes");
    ASSERT_FALSE(listed.empty()) << "the snapshot lists not even this process";
    ASSERT_FALSE(walked.empty());
    EXPECT_EQ(walked.front(), listed.front()) << "the walk skipped the snapshot's first entry";
    EXPECT_EQ(walked, listed);
    EXPECT_NE(std::find(walked.begin(), walked.end(), GetCurrentProcessId()), walked.end())
        << "the walk does not list this process";
}

// The watch that the tests above rely on for "created no window" does see
// the windows of a copy that starts normally.
TEST(SingleInstance, TheWindowWatchSeesACopyThatStarts)
{
    drive::WindowCreations copy(process::ProgramPath());
    ASSERT_NE(process::WaitForWindow(copy.program()), nullptr);
    const auto classes = process::PollFor(
        [&] {
            for (const auto& name : copy.Classes()) {
                if (name == kReceiverClassName) {
                    return true;
                }
            }
            return false;
        },
        "the watch saw no receiver window being created");
    EXPECT_TRUE(classes);
}

}  // namespace
