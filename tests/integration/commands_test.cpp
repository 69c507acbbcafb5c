// Commands from another process: a close request and command 105 end the
// program with 0; command 104 opens the About box, owned by the hidden
// window, which closes again without ending anything.
#include "drive.h"
#include "resource.h"
#include "support/copy_data.h"
#include "support/exit_codes.h"
#include "support/payload.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Message {
    const char* name;
    UINT id;
    WPARAM wParam;
};

const Message kEnders[] = {
    {"WM_CLOSE", WM_CLOSE, 0},
    {"command 105 (File > Exit)", WM_COMMAND, MAKEWPARAM(ID_CMD_EXIT, 0)},
    {"command 105 with high word 1", WM_COMMAND, MAKEWPARAM(ID_CMD_EXIT, drive::kAcceleratorNotification)},
};

const Message kOpeners[] = {
    {"command 104 (Help > About)", WM_COMMAND, MAKEWPARAM(ID_CMD_ABOUT, 0)},
    {"command 104 with high word 1, as from an accelerator", WM_COMMAND,
     MAKEWPARAM(ID_CMD_ABOUT, drive::kAcceleratorNotification)},
};

// What closes the box: its buttons' commands, the caption's close button,
// and Enter and Escape typed into it, which the dialog manager of the box's
// modal loop turns into IDOK (the default button) and IDCANCEL.
enum class To { Box, Focus };

struct Closer {
    const char* name;
    UINT id;
    WPARAM wParam;
    To to;
};

const Closer kClosers[] = {
    {"IDOK (the OK button)", WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), To::Box},
    {"IDCANCEL", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), To::Box},
    {"WM_CLOSE (the caption's close button)", WM_CLOSE, 0, To::Box},
    {"Enter", WM_KEYDOWN, VK_RETURN, To::Focus},
    {"Escape", WM_KEYDOWN, VK_ESCAPE, To::Focus},
};

// The window that has the keyboard focus in the box's thread, where typed
// keys go; nothing when the focus is not inside the box.
HWND FocusIn(HWND box)
{
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &thread)) {
        return nullptr;
    }
    const HWND focus = thread.hwndFocus;
    return focus != nullptr && (focus == box || IsChild(box, focus)) ? focus : nullptr;
}

// ---- the About box as the user would see it ----

// How a control's text is checked.
enum class Text {
    Exact,     // as given
    AnyLine,   // the implementer's own line: any text but the empty one
    Resource,  // names a resource; the template's test reads it
};

struct Control {
    const char* name;
    const wchar_t* className;
    int id;
    DWORD style;
    RECT dialogUnits;  // left, top, width, height
    const wchar_t* text;
    Text textCheck = Text::Exact;
};

const Control kControls[] = {
    {"the icon", L"Static", -1, WS_CHILD | WS_VISIBLE | SS_ICON, {14, 14, 21, 20}, nullptr, Text::Resource},
    {"the name line", L"Static", -1, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP, {42, 14, 114, 8},
     L"TrackBeacon, Version 1.0"},
    {"the second line", L"Static", -1, WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP, {42, 26, 114, 8}, nullptr,
     Text::AnyLine},
    {"the OK button", L"Button", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP,
     {113, 41, 50, 14}, L"OK"},
};
constexpr int kDialogWidthUnits = 170;
constexpr int kDialogHeightUnits = 62;

std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// The dialog base units that turn the box's 170 x 62 units into its client
// area's pixels: a dialog unit is a quarter of the base width and an eighth
// of the base height.
std::optional<POINT> BaseUnitsOf(HWND box)
{
    RECT client{};
    GetClientRect(box, &client);
    std::optional<POINT> base;
    for (int x = 1; x < 100 && !base; ++x) {
        for (int y = 1; y < 100 && !base; ++y) {
            if (MulDiv(kDialogWidthUnits, x, 4) == client.right && MulDiv(kDialogHeightUnits, y, 8) == client.bottom) {
                base = POINT{x, y};
            }
        }
    }
    return base;
}

void ExpectControl(HWND box, HWND control, const Control& expected, POINT base)
{
    SCOPED_TRACE(expected.name);
    EXPECT_TRUE(ClassOf(control) == expected.className) << "class " << text::Narrow(ClassOf(control));
    EXPECT_EQ(GetDlgCtrlID(control), expected.id);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)), expected.style);
    EXPECT_EQ(GetWindowLongW(control, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
    const std::wstring text = TextOf(control);
    switch (expected.textCheck) {
    case Text::Exact:
        EXPECT_TRUE(text == expected.text) << "text \"" << text::Narrow(text) << "\"";
        break;
    case Text::AnyLine:
        EXPECT_FALSE(text.empty()) << "the line is empty";
        break;
    case Text::Resource:
        break;
    }

    RECT pixels{};
    GetWindowRect(control, &pixels);
    MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&pixels), 2);
    const RECT& units = expected.dialogUnits;
    EXPECT_EQ(pixels.left, MulDiv(units.left, base.x, 4));
    EXPECT_EQ(pixels.top, MulDiv(units.top, base.y, 8));
    EXPECT_EQ(pixels.right - pixels.left, MulDiv(units.right, base.x, 4));
    EXPECT_EQ(pixels.bottom - pixels.top, MulDiv(units.bottom, base.y, 8));
}

void ExpectAboutBox(HWND box, HWND receiver)
{
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), receiver) << "the box is not owned by the hidden window";
    EXPECT_TRUE(TextOf(box) == drive::kAboutCaption);
    EXPECT_TRUE(IsWindowVisible(box)) << "the box is not shown";
    const DWORD style = static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE));
    constexpr DWORD kFrame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    EXPECT_EQ(style & kFrame, kFrame) << "style " << std::hex << style;

    const auto base = BaseUnitsOf(box);
    ASSERT_TRUE(base.has_value()) << "the client area is not 170 x 62 dialog units";

    std::vector<HWND> controls;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        controls.push_back(child);
    }
    ASSERT_EQ(controls.size(), std::size(kControls));
    for (size_t i = 0; i < controls.size(); ++i) {
        ExpectControl(box, controls[i], kControls[i], *base);
    }
    // Icon 128, which the control names, is not among the program's resources.
    EXPECT_EQ(SendMessageW(controls[0], STM_GETICON, 0, 0), 0) << "the icon control shows an icon";
}

// ---- tests ----

TEST(Commands, CloseAndExitEndTheProgramWithZero)
{
    for (const Message& ender : kEnders) {
        SCOPED_TRACE(ender.name);
        process::StartedProgram started = process::StartProgram();
        ASSERT_NE(started.receiver, nullptr);
        EXPECT_EQ(SendMessageW(started.receiver, ender.id, ender.wParam, 0), 0);
        EXPECT_EQ(process::WaitForExit(started.program), std::optional<DWORD>(exit_code::kNormal));
    }
}

TEST(Commands, OtherCommandsChangeNothing)
{
    process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);
    constexpr WORD kUnknownCommands[] = {0, IDOK, IDCANCEL, 103, 106, 107, 109, 0xFFFF};
    for (const WORD command : kUnknownCommands) {
        SCOPED_TRACE(testing::Message() << "command " << command);
        SendMessageW(started.receiver, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        EXPECT_TRUE(drive::AboutBoxesOf(started.program.id()).empty()) << "a box opened";
        EXPECT_TRUE(IsWindow(started.receiver)) << "the window is gone";
    }
    EXPECT_TRUE(started.program.Running()) << "TrackBeacon ended";
}

TEST(AboutBox, OpensOnCommand104AndClosesWithTheWindowStaying)
{
    process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);
    for (const Message& opener : kOpeners) {
        for (const Closer& closer : kClosers) {
            SCOPED_TRACE(testing::Message() << opener.name << ", closed by " << closer.name);
            // Posted: the window's procedure stays inside the box's modal loop
            // until the box closes, so a sent message would not return.
            ASSERT_TRUE(PostMessageW(started.receiver, opener.id, opener.wParam, 0));
            const HWND box = drive::WaitForAboutBox(started.program);
            ExpectAboutBox(box, started.receiver);
            ASSERT_NE(box, nullptr);

            const HWND target = closer.to == To::Box ? box : FocusIn(box);
            ASSERT_NE(target, nullptr) << "the keyboard focus is not in the box";
            ASSERT_TRUE(PostMessageW(target, closer.id, closer.wParam, 0));
            drive::WaitUntilGone(box, "the About box");
            EXPECT_TRUE(started.program.Running()) << "TrackBeacon ended";
            EXPECT_TRUE(IsWindow(started.receiver)) << "the hidden window is gone";
            EXPECT_FALSE(IsWindowVisible(started.receiver)) << "the hidden window became visible";
        }
    }
}

TEST(AboutBox, AnnouncementsArriveWhileItIsOpen)
{
    status_key::Delete();
    process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);
    ASSERT_TRUE(PostMessageW(started.receiver, WM_COMMAND, MAKEWPARAM(ID_CMD_ABOUT, 0), 0));
    const HWND box = drive::WaitForAboutBox(started.program);
    ASSERT_NE(box, nullptr);

    EXPECT_EQ(copy_data::Send(started.receiver, payload::Utf16(u"ZUNE|Music|1|{0}|T|Ar|Al|")), 0);
    EXPECT_STATUS(1, L"T", L"Ar", L"Al");
    EXPECT_EQ(copy_data::Send(started.receiver, payload::EightBit(u"ZUNE|Music|0||")), 0);
    EXPECT_STATUS(0, L"", L"", L"");
    EXPECT_TRUE(IsWindow(box)) << "the announcement closed the box";

    // A second command 104 opens a second box from within the first one.
    ASSERT_TRUE(PostMessageW(started.receiver, WM_COMMAND, MAKEWPARAM(ID_CMD_ABOUT, 0), 0));
    const HWND inner = drive::WaitForAboutBoxes(started.program, 2);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetWindow(inner, GW_OWNER), started.receiver);
    ASSERT_TRUE(PostMessageW(inner, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0));
    drive::WaitUntilGone(inner, "the second About box");
    EXPECT_TRUE(IsWindow(box)) << "the first box closed with the second";
    EXPECT_EQ(copy_data::Send(started.receiver, payload::Utf16(u"ZUNE|Music|1|{0}|T2|Ar2|Al2|")), 0);
    EXPECT_STATUS(1, L"T2", L"Ar2", L"Al2");
    status_key::Delete();
}

TEST(AboutBox, CloseOrExitWhileItIsOpenEndsTheProgramWithZero)
{
    for (const Message& ender : kEnders) {
        SCOPED_TRACE(ender.name);
        process::StartedProgram started = process::StartProgram();
        ASSERT_NE(started.receiver, nullptr);
        ASSERT_TRUE(PostMessageW(started.receiver, WM_COMMAND, MAKEWPARAM(ID_CMD_ABOUT, 0), 0));
        const HWND box = drive::WaitForAboutBox(started.program);
        ASSERT_NE(box, nullptr);

        ASSERT_TRUE(PostMessageW(started.receiver, ender.id, ender.wParam, 0));
        EXPECT_EQ(process::WaitForExit(started.program), std::optional<DWORD>(exit_code::kNormal));
        EXPECT_FALSE(IsWindow(box)) << "the box outlived the program";
    }
}

}  // namespace
