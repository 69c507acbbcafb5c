// The desktop of a Wine world is the world's own from its start. Wine starts
// explorer.exe for the desktop when the first program connects to it, hands
// it a copy of that program's standard error handle, and ends the desktop a
// second after its last user has gone. Were the first program a tool whose
// error output goes to a pipe of its test, explorer.exe would hold the pipe
// open as long as the test uses the desktop, and the test would wait for its
// end for ever.
#include "companions/tool_run.h"
#include "receiver_window.h"
#include "support/process.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// How long Wine keeps a desktop that no program uses; three times that,
// and a world without a desktop of its own would have none.
constexpr DWORD kDesktopEndMs = 1000;

TEST(WineWorld, TheFirstProgramWithAWindowLeavesNoPipeOpen)
{
    // The behaviour under test: the world has been quiet for a while.
    Sleep(3 * kDesktopEndMs);
    tool::Running bridge(tool::kSendFileName, {L"--follow", L"--from", L"messenger"});
    ASSERT_TRUE(bridge.guard());
    // From here on this test uses the desktop too, as every test that
    // looks for a window does.
    ASSERT_TRUE(process::PollFor([&] { return !process::ReceiverWindowsOf(bridge.guard().id()).empty(); },
                                 "the bridge's window did not appear; stderr: " + bridge.Error()));
    // Fails the test if the pipes do not end with the bridge.
    bridge.Stop();
}

}  // namespace
