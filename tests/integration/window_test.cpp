// The hidden window as other programs find it: class "MsnMsgrUIManager", no
// title, disabled, never shown, whatever show-state and command line the
// program was started with.
#include "drive.h"
#include "support/copy_data.h"
#include "support/process.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Row {
    const char* name;
    process::StartOptions options;
};

TEST(ReceiverWindow, HiddenAndDisabledWhateverTheStart)
{
    const Row rows[] = {
        {"a plain start", {L"", std::nullopt, false}},
        {"a maximised show-state", {L"", SW_SHOWMAXIMIZED, false}},
        {"a normal show-state", {L"", SW_SHOWNORMAL, false}},
        {"a minimised show-state", {L"", SW_SHOWMINIMIZED, false}},
        {"a hidden show-state", {L"", SW_HIDE, false}},
        {"a command line", {L"/show --visible -title \"Now Playing\" C:\\music\\song.mp3", std::nullopt, false}},
        {"a command line and a maximised show-state", {L"/maximize extra words", SW_SHOWMAXIMIZED, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        drive::WindowCreations copy(process::ProgramPath(), row.options);
        const HWND window = process::WaitForWindow(copy.program());
        ASSERT_NE(window, nullptr);
        // The answer to a sent message means the program has got through its
        // start and waits in its message loop: any showing would be done.
        EXPECT_EQ(copy_data::Send(window, "not an announcement"), 0);

        wchar_t className[256] = {};
        GetClassNameW(window, className, 256);
        EXPECT_TRUE(std::wstring(className) == kReceiverClassName) << "class " << text::Narrow(className);
        EXPECT_EQ(GetWindowTextLengthW(window), 0) << "the window has a title";

        EXPECT_FALSE(IsWindowVisible(window)) << "the window is visible";
        EXPECT_FALSE(IsWindowEnabled(window)) << "the window is enabled";
        EXPECT_FALSE(IsIconic(window)) << "the window is minimised";
        EXPECT_FALSE(IsZoomed(window)) << "the window is maximised";
        const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
        EXPECT_EQ(style & (WS_VISIBLE | WS_DISABLED | WS_CHILD | WS_POPUP), static_cast<DWORD>(WS_DISABLED))
            << "style " << std::hex << style;
        EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & ~(WS_EX_WINDOWEDGE), 0) << "an extended style was set";
        EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow()) << "not a top-level window";
        EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr) << "the window has an owner";

        // The receiver is the program's only window of its own; whatever
        // else appears comes from the platform (such as an input method's).
        int receivers = 0;
        for (const auto& created : copy.Classes()) {
            receivers += created == kReceiverClassName ? 1 : 0;
        }
        EXPECT_EQ(receivers, 1) << "receiver windows created";
        EXPECT_EQ(process::ReceiverWindowsOf(copy.program().id()).size(), 1u);
        copy.program().Stop();
    }
}

}  // namespace
