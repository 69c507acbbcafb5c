// Alt+? and Alt+/ through the program's own message loop: its accelerator
// table turns each into command 104, which opens the About box; the same
// characters without Alt do nothing, and no character gives command 105.
//
// The keys are posted to the receiver window as the keyboard delivers them to
// the focus window, with Alt held in the program's key state: this test
// attaches its input to the program's thread and sets that state there. Wine
// matches a character entry against the Alt key's state, not against the
// context bit of lParam: a posted WM_SYSCHAR with bit 29 set but Alt up
// matches nothing. And an accelerator of a disabled window gives no command,
// so the window is enabled first, as it would have to be to have the
// keyboard focus; one row shows that the window as the program leaves it
// opens nothing.
#include "drive.h"
#include "resource.h"
#include "support/exit_codes.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr LPARAM kOneKeyPress = 1;                   // repeat count 1
constexpr LPARAM kAltContext = LPARAM{1} << 29;      // the Alt key was down
constexpr BYTE kKeyDown = 0x80;

struct Key {
    UINT message;
    WPARAM character;
    LPARAM lParam;
};

// Holds Alt down in the key state of another thread's input, by sharing that
// input with this thread; lets go and detaches again when it goes.
class AltHeld {
public:
    explicit AltHeld(DWORD thread) : thread_(thread)
    {
        attached_ = AttachThreadInput(GetCurrentThreadId(), thread_, TRUE) != FALSE;
        SetAlt(kKeyDown);
    }
    AltHeld(const AltHeld&) = delete;
    AltHeld& operator=(const AltHeld&) = delete;
    ~AltHeld()
    {
        SetAlt(0);
        if (attached_) {
            AttachThreadInput(GetCurrentThreadId(), thread_, FALSE);
        }
    }

    bool attached() const { return attached_; }

private:
    static void SetAlt(BYTE state)
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_MENU] = state;
        keys[VK_LMENU] = state;
        SetKeyboardState(keys);
    }

    DWORD thread_;
    bool attached_ = false;
};

enum class Window { Enabled, AsTheProgramLeavesIt };
enum class Alt { Held, Up };

struct Row {
    const char* name;
    Window window;
    Alt alt;
    std::vector<Key> keys;
    size_t boxes;  // About boxes the keys open
};

std::vector<Key> Characters(UINT message, LPARAM lParam, const std::vector<WPARAM>& except)
{
    std::vector<Key> keys;
    for (WPARAM character = 1; character <= 0xFF; ++character) {
        if (std::find(except.begin(), except.end(), character) == except.end()) {
            keys.push_back({message, character, lParam});
        }
    }
    return keys;
}

size_t DialogsCreated(drive::WindowCreations& copy)
{
    size_t dialogs = 0;
    for (const auto& created : copy.Classes()) {
        dialogs += created == drive::kDialogClassName ? 1u : 0u;
    }
    return dialogs;
}

// Posts the row's keys to a copy of the program, then command 104 as the
// menu gives it. A thread handles what is posted to it in order, whichever
// loop runs, so the About boxes that the copy creates are those the keys
// opened and then the one of command 104. They are counted as they are
// created; the close request that ends the copy follows only once the boxes
// expected have been seen, as a box's class cannot be read once it is gone.
// The copy ends with 0 only if the close request reached a window that no
// key had destroyed. The count of boxes the keys opened, or nothing when the
// copy did not get that far.
std::optional<size_t> BoxesOpenedBy(const Row& row)
{
    drive::WindowCreations copy(process::ProgramPath());
    const HWND receiver = process::WaitForWindow(copy.program());
    if (receiver == nullptr) {
        return std::nullopt;
    }
    if (row.window == Window::Enabled) {
        EnableWindow(receiver, TRUE);
    }
    {
        std::optional<AltHeld> alt;
        if (row.alt == Alt::Held) {
            alt.emplace(GetWindowThreadProcessId(receiver, nullptr));
            EXPECT_TRUE(alt->attached()) << "could not share the program's input, error " << GetLastError();
        }
        for (const Key& key : row.keys) {
            PostMessageW(receiver, key.message, key.character, key.lParam);
        }
        PostMessageW(receiver, WM_COMMAND, MAKEWPARAM(ID_CMD_ABOUT, 0), 0);
        const size_t expected = row.boxes + 1;
        const bool seen = process::PollFor(
            [&] { return DialogsCreated(copy) >= expected && !drive::AboutBoxesOf(copy.program().id()).empty(); },
            std::to_string(expected) + " About boxes did not open (command 104 after the keys opens one)");
        if (!seen) {
            return DialogsCreated(copy) == 0 ? std::nullopt : std::optional<size_t>(DialogsCreated(copy) - 1);
        }
        PostMessageW(receiver, WM_CLOSE, 0, 0);
        if (process::WaitForExit(copy.program()) != std::optional<DWORD>(exit_code::kNormal)) {
            ADD_FAILURE() << "the copy did not end through the close request after the keys";
            return std::nullopt;
        }
    }
    return DialogsCreated(copy) - 1;
}

TEST(Accelerators, AltQuestionMarkAndAltSlashOpenTheAboutBox)
{
    const LPARAM withAlt = kOneKeyPress | kAltContext;
    const Row rows[] = {
        {"Alt+?", Window::Enabled, Alt::Held, {{WM_SYSCHAR, L'?', withAlt}}, 1},
        {"Alt+/", Window::Enabled, Alt::Held, {{WM_SYSCHAR, L'/', withAlt}}, 1},
        {"? without Alt", Window::Enabled, Alt::Up, {{WM_CHAR, L'?', kOneKeyPress}}, 0},
        {"/ without Alt", Window::Enabled, Alt::Up, {{WM_CHAR, L'/', kOneKeyPress}}, 0},
        {"Alt+? and Alt+/ to the window as the program leaves it, disabled", Window::AsTheProgramLeavesIt, Alt::Held,
         {{WM_SYSCHAR, L'?', withAlt}, {WM_SYSCHAR, L'/', withAlt}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BoxesOpenedBy(row), std::optional<size_t>(row.boxes)) << "About boxes opened by the keys";
    }
}

// Every other character, with Alt and without, gives neither command: no box
// opens and the program does not end. With Alt held they go as WM_CHAR,
// which Wine matches against the table just as WM_SYSCHAR, but which the
// default window procedure does not turn into menu keys (Alt+F, then x,
// would be File > Exit through the menu, not through the table).
TEST(Accelerators, NoOtherCharacterGivesACommand)
{
    const Row rows[] = {
        {"every other character with Alt", Window::Enabled, Alt::Held,
         Characters(WM_CHAR, kOneKeyPress | kAltContext, {L'?', L'/'}), 0},
        {"every character without Alt", Window::Enabled, Alt::Up, Characters(WM_CHAR, kOneKeyPress, {}), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BoxesOpenedBy(row), std::optional<size_t>(row.boxes)) << "About boxes opened by the keys";
    }
}

}  // namespace
