// WM_COPYDATA messages that carry no readable block are no announcement: the
// window answers 0, writes nothing and goes on taking announcements.
//
// Under Wine such a block cannot be sent from another process: a null lParam
// makes the sender's own SendMessageW fail (STATUS_ACCESS_VIOLATION as its
// result) before anything is delivered, and a null lpData arrives with its
// byte count set to 0. So the receiver window is made here, in this process,
// from the program's own class and procedure, where SendMessageW hands the
// block to the procedure as it is.
#include "support/in_process_receiver.h"
#include "support/process.h"
#include "support/relaying.h"
#include "support/status_key.h"

#include <gtest/gtest.h>


namespace {

struct Row {
    const char* name;
    bool withBlock;  // false: lParam is null
    DWORD byteCount;
};

const Row kRows[] = {
    {"a null lParam", false, 0},
    {"a null lpData with 16 bytes", true, 16},
    {"a null lpData with the largest byte count", true, 0xFFFFFFFF},
    {"a null lpData with no bytes", true, 0},
};

LRESULT SendBadBlock(HWND receiver, const Row& row)
{
    COPYDATASTRUCT block{};
    block.cbData = row.byteCount;
    block.lpData = nullptr;
    return SendMessageW(receiver, WM_COPYDATA, 0, row.withBlock ? reinterpret_cast<LPARAM>(&block) : 0);
}

TEST(BadInput, BlocksWithoutDataInTheProgramsOwnWindow)
{
    const InProcessReceiver inProcess;
    const HWND receiver = inProcess.window();
    ASSERT_NE(receiver, nullptr) << "error " << GetLastError();

    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        EXPECT_EQ(SendBadBlock(receiver, row), 0);
        EXPECT_FALSE(status_key::KeyExists()) << "the status key was created";
        ASSERT_TRUE(IsWindow(receiver));
        relaying::ExpectStillRelaying(receiver);
    }
    status_key::Delete();
}

// What of it can be sent to the running program from here reaches it as a
// block without data, or not at all; either way it keeps running.
TEST(BadInput, BlocksWithoutDataFromAnotherProcess)
{
    process::Guard program = process::Start(process::ProgramPath());
    const HWND receiver = process::WaitForWindow(program);
    ASSERT_NE(receiver, nullptr);
    for (const Row& row : kRows) {
        if (!row.withBlock) {
            continue;  // would fail in this process, see above
        }
        SCOPED_TRACE(row.name);
        status_key::Delete();
        EXPECT_EQ(SendBadBlock(receiver, row), 0);
        EXPECT_FALSE(status_key::KeyExists()) << "the status key was created";
        ASSERT_TRUE(program.Running()) << "TrackBeacon ended";
        relaying::ExpectStillRelaying(receiver);
    }
    status_key::Delete();
}

}  // namespace
