// The receiver window's class as the program registers it: redrawn on any
// resize, the program's window procedure, no extra bytes, the icons of
// groups 107 and 108, the arrow cursor, the system window colour as its
// background (brush value 6) and menu 109.
//
// From another process Wine shows only some of a class's fields (the style,
// the extra byte counts, the module, and the class menu through the window);
// the icons, cursor, background and menu name read as 0. So those are read
// here, in this process, from the class that the program's own
// RegisterReceiverClass registers for TrackBeacon.exe mapped as an image:
// the icons and the menu come from the exe's own resources.
#include "receiver_window.h"
#include "resource.h"
#include "support/in_process_receiver.h"
#include "support/process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <optional>

namespace {

constexpr UINT kClassStyle = CS_HREDRAW | CS_VREDRAW;
// COLOR_WINDOW + 1, given as the brush: the system paints the window colour.
constexpr INT_PTR kBackgroundBrush = 6;
static_assert(kBackgroundBrush == COLOR_WINDOW + 1);

// The base of TrackBeacon.exe in the process `processId`, which is what the
// program registers its class for.
std::optional<ULONG_PTR> ProgramModuleOf(DWORD processId)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    std::optional<ULONG_PTR> base;
    if (Module32FirstW(snapshot, &entry)) {
        base = reinterpret_cast<ULONG_PTR>(entry.hModule);
    }
    CloseHandle(snapshot);
    return base;
}

// The commands of the menu's two popups, first item each: File > Exit, Help > About.
void ExpectMainMenu(HMENU menu)
{
    ASSERT_NE(menu, nullptr) << "the window has no menu: the class names none";
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), static_cast<UINT>(ID_CMD_EXIT)) << "File's item";
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 1), 0), static_cast<UINT>(ID_CMD_ABOUT)) << "Help's item";
}

TEST(WindowClass, AsTheRunningProgramRegisteredIt)
{
    process::StartedProgram started = process::StartProgram();
    ASSERT_NE(started.receiver, nullptr);

    EXPECT_EQ(GetClassLongPtrW(started.receiver, GCL_STYLE), ULONG_PTR{kClassStyle});
    EXPECT_EQ(GetClassLongPtrW(started.receiver, GCL_CBCLSEXTRA), 0u);
    EXPECT_EQ(GetClassLongPtrW(started.receiver, GCL_CBWNDEXTRA), 0u);
    const auto module = ProgramModuleOf(started.program.id());
    ASSERT_TRUE(module.has_value()) << "no module list of the program, error " << GetLastError();
    EXPECT_EQ(GetClassLongPtrW(started.receiver, GCLP_HMODULE), *module) << "registered for another module";
    // The window is created without a menu of its own, so this is the class's.
    EXPECT_NE(GetMenu(started.receiver), nullptr) << "the class names no menu";
}

TEST(WindowClass, AsRegisterReceiverClassFillsIt)
{
    const HMODULE program = LoadLibraryExW(process::ProgramPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(program, nullptr) << "TrackBeacon.exe could not be mapped, error " << GetLastError();
    {
        const InProcessReceiver receiver(program);
        ASSERT_NE(receiver.window(), nullptr) << "no window of the registered class, error " << GetLastError();

        WNDCLASSEXW registered{};
        registered.cbSize = sizeof(registered);
        ASSERT_TRUE(GetClassInfoExW(program, kReceiverClassName, &registered)) << "error " << GetLastError();
        EXPECT_EQ(registered.style, kClassStyle);
        EXPECT_EQ(registered.lpfnWndProc, &ReceiverWndProc);
        EXPECT_EQ(registered.cbClsExtra, 0);
        EXPECT_EQ(registered.cbWndExtra, 0);
        EXPECT_EQ(registered.hInstance, program);
        // LoadIconW hands out one shared handle per module and resource, so
        // equal handles mean the same icon group.
        const HICON large = LoadIconW(program, MAKEINTRESOURCEW(ID_ICON_LARGE));
        const HICON small = LoadIconW(program, MAKEINTRESOURCEW(ID_ICON_SMALL));
        ASSERT_NE(large, nullptr);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, small) << "the two groups load as one icon: the test cannot tell them apart";
        EXPECT_EQ(registered.hIcon, large) << "hIcon is not icon group 107";
        EXPECT_EQ(registered.hIconSm, small) << "hIconSm is not icon group 108";
        EXPECT_EQ(registered.hCursor, LoadCursorW(nullptr, IDC_ARROW)) << "not the arrow";
        EXPECT_EQ(reinterpret_cast<INT_PTR>(registered.hbrBackground), kBackgroundBrush);
        EXPECT_TRUE(IS_INTRESOURCE(registered.lpszMenuName)) << "the menu is named by text, not by number";
        EXPECT_EQ(reinterpret_cast<ULONG_PTR>(registered.lpszMenuName), ULONG_PTR{ID_MAIN_MENU});

        ExpectMainMenu(GetMenu(receiver.window()));
    }
    FreeLibrary(program);
}

}  // namespace
