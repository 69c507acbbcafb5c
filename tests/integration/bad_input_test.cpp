// WM_COPYDATA messages that carry no readable block are no announcement: the
// window answers 0, writes nothing and goes on taking announcements.
//
// Under Wine such a block cannot be sent from another process: a null lParam
// makes the sender's own SendMessageW fail (STATUS_ACCESS_VIOLATION as its
// result) before anything is delivered, and a null lpData arrives with its
// byte count set to 0. So the receiver window is made here, in this process,
// from the program's own class and procedure, where SendMessageW hands the
// block to the procedure as it is.
#include "drive.h"
#include "payload.h"
#include "receiver_window.h"
#include "shell_state.h"
#include "support/process.h"
#include "support/status_key.h"

#include <gtest/gtest.h>

#include <cwchar>

// The program-wide state that the program's main function owns.
HINSTANCE g_instance = nullptr;
wchar_t g_className[kMaxLoadString] = {};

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

void ExpectStillRelaying(HWND receiver)
{
    EXPECT_EQ(drive::SendAnnouncement(receiver, payload::Utf16(u"ZUNE|Music|1|{0}|T|Ar|Al|")), 0);
    EXPECT_STATUS(1, L"T", L"Ar", L"Al");
}

TEST(BadInput, BlocksWithoutDataInTheProgramsOwnWindow)
{
    g_instance = GetModuleHandleW(nullptr);
    wcscpy_s(g_className, kMaxLoadString, kReceiverClassName);
    RegisterReceiverClass(g_instance);
    const HWND receiver = CreateReceiverWindow(g_instance);
    ASSERT_NE(receiver, nullptr) << "error " << GetLastError();

    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        status_key::Delete();
        EXPECT_EQ(SendBadBlock(receiver, row), 0);
        EXPECT_FALSE(status_key::KeyExists()) << "the status key was created";
        ASSERT_TRUE(IsWindow(receiver));
        ExpectStillRelaying(receiver);
    }
    DestroyWindow(receiver);
    UnregisterClassW(kReceiverClassName, g_instance);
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
        ExpectStillRelaying(receiver);
    }
    status_key::Delete();
}

}  // namespace
