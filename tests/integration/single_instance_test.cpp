// One copy at a time: a copy that finds another process whose file is named
// "TrackBeacon.exe" (any letter case) exits with -1 before it creates a
// window, and the copy already running goes on as before.
#include "drive.h"
#include "support/process.h"
#include "support/relaying.h"
#include "support/status_key.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
            EXPECT_EQ(process::WaitForExit(second.program()), std::optional<DWORD>(process::kExitAnotherInstance));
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

// The watch that the test above relies on for "created no window" does see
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
