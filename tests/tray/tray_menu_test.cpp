// The icon's menu: opened by the icon's callback message as the shell sends
// it, each command run by WM_COMMAND as the menu sends it, and the choices
// kept across a restart: Open the overlay (through the prefix's handler of
// http addresses), both Copy commands (through the clipboard), the three
// bridge choices, Start with Windows (exactly the one Run value), About and
// Quit.
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"
#include "tray/tray_drive.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using tray::State;

// The About box is searched for by this title among the top-level windows of the whole session, so
// it has to match the caption of the dialog.
constexpr wchar_t kAboutTitle[] = L"About TrackBeacon Tray";
// Relative to HKEY_CLASSES_ROOT. The key's unnamed default value holds the command line that opens
// an http address.
constexpr wchar_t kUrlHandlerKey[] = L"http\\shell\\open\\command";
// Carries the record file's path to the recorder through the environment, since the handler's
// command line has room for nothing but the address.
constexpr wchar_t kRecordVariable[] = L"TRACKBEACON_URL_RECORD";
// A bystander in the Run key: the autostart test writes it first and then checks that switching
// the tray's own value leaves it as it was.
constexpr wchar_t kOtherRunValue[] = L"Another Program";
constexpr wchar_t kOtherRunCommand[] = L"\"C:\\Other\\other.exe\" --quiet";

// Gives nullopt both when the clipboard can't be opened, as while another process holds it, and
// when it holds no Unicode text. A caller that polls can treat either as "not yet" and try again.
std::optional<std::wstring> ClipboardText()
{
    if (!OpenClipboard(nullptr)) {
        return std::nullopt;
    }
    std::optional<std::wstring> text;
    // The handle still belongs to the clipboard, so it is locked, copied from and unlocked, but
    // not freed. The copy has to be made before CloseClipboard, after which the handle may no
    // longer be used.
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The tests call it to
// plant a known text, so that a later match can't come from what an earlier step or run left on
// the clipboard.
void PutOnClipboard(const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // SetClipboardData wants movable memory, and the size is in bytes with the terminator counted:
    // "before" has 6 units, so 7 * 2 = 14 bytes.
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
    GlobalUnlock(memory);
    // Once the clipboard accepts the memory the system owns it, which is why there is no
    // GlobalFree here.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// Reads a string value of the current user's Run key. A missing value, one of another type and one
// that doesn't fit the buffer all give nullopt, while a value that exists but is empty gives an
// empty string; the autostart test relies on that difference.
std::optional<std::wstring> RunValue(const wchar_t* name)
{
    wchar_t value[1024] = {};
    DWORD byteCount = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKeyPath, name, RRF_RT_REG_SZ, nullptr, value, &byteCount) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value);
}

// Names come back in the order the registry enumerates them, and the callers compare whole
// vectors, so that order counts as well. A key that can't be opened gives an empty list.
std::vector<std::wstring> RunValueNames()
{
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256] = {};
        // In and out: the buffer's capacity goes in, the name's length without its terminator
        // comes out. It must be set anew for each value, or a short name would shrink the room for
        // the next one.
        DWORD unitCount = 256;
        if (RegEnumValueW(key, index, name, &unitCount, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name);
    }
    RegCloseKey(key);
    return names;
}

// Who opens http addresses in the test's prefix: the recorder, for as long
// as the object lives; what was there before comes back after.
class UrlHandler {
public:
    // The old command is read before the new one is written, since the destructor can restore no
    // more than what was saved here. Construct this before starting the tray: a child process gets
    // a copy of its parent's environment at its start, and a variable set later would not reach
    // it.
    explicit UrlHandler(const std::wstring& recordPath)
    {
        wchar_t value[1024] = {};
        DWORD byteCount = sizeof(value);
        if (RegGetValueW(HKEY_CLASSES_ROOT, kUrlHandlerKey, nullptr, RRF_RT_REG_SZ, nullptr, value, &byteCount) ==
            ERROR_SUCCESS) {
            previous_ = value;
        }
        // The quotes keep a path with spaces in one piece, and %1 is where the shell puts the
        // address being opened.
        const std::wstring command = L"\"" + process::BinFolder() + L"url_recorder.exe\" \"%1\"";
        RegSetKeyValueW(HKEY_CLASSES_ROOT, kUrlHandlerKey, nullptr, REG_SZ, command.c_str(),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        SetEnvironmentVariableW(kRecordVariable, recordPath.c_str());
    }
    // A copy would restore the handler a second time, and while the other object still counts on
    // the recorder being in place.
    UrlHandler(const UrlHandler&) = delete;
    UrlHandler& operator=(const UrlHandler&) = delete;
    ~UrlHandler()
    {
        SetEnvironmentVariableW(kRecordVariable, nullptr);
        if (previous_.has_value()) {
            RegSetKeyValueW(HKEY_CLASSES_ROOT, kUrlHandlerKey, nullptr, REG_SZ, previous_->c_str(),
                            static_cast<DWORD>((previous_->size() + 1) * sizeof(wchar_t)));
        } else {
            // There was no command to go back to, so the default value is deleted instead of being
            // left pointing at the recorder. The key itself stays.
            RegDeleteKeyValueW(HKEY_CLASSES_ROOT, kUrlHandlerKey, nullptr);
        }
    }

private:
    // Empty when the constructor could read no earlier command; the destructor then deletes the
    // value instead of writing one back.
    std::optional<std::wstring> previous_;
};

// The record is taken as raw UTF-16 units without a terminator, so the length comes from the
// file's size: 44 bytes give 22 units. An empty file counts as no record yet, which covers the
// moment between its creation and the first write.
std::optional<std::wstring> ReadRecord(const std::wstring& path)
{
    const auto bytes = files::ReadWholeFile(path);
    if (!bytes.has_value() || bytes->empty()) {
        return std::nullopt;
    }
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes->data()), bytes->size() / sizeof(wchar_t));
}

// Menus of different processes share one window class, so a search by class could return a menu
// that isn't the tray's. Each search resumes after the window found last, until one is both
// visible and owned by the process, or none is left.
HWND VisibleMenuOf(DWORD processId)
{
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, tray::kMenuClass, nullptr)) != nullptr) {
        if (IsWindowVisible(window) && process::OwnerOf(window) == processId) {
            return window;
        }
    }
    return nullptr;
}

// The dialog belongs to another process, where GetWindowText can't read a control's text, so
// WM_GETTEXT is sent instead; the system carries the buffer across. The timeout keeps a hung tray
// from hanging the test, and on failure the zeroed buffer yields an empty string.
std::wstring DialogItemText(HWND dialog, int id)
{
    wchar_t text[512] = {};
    const HWND item = GetDlgItem(dialog, id);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(item, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        tray::kSendTimeoutMs, &ignored);
    return text;
}

// Locals are destroyed in reverse order, so the running tray goes first, then the copy of the
// program it runs from, then the registry guard. The other tests in this file declare theirs in
// the same order for the same reason.
TEST(TrayMenu, OpensFromTheIconAndTakesAKey)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    tray::RunningTray running(copy.path(), L"--port 0 --no-media --no-relay");
    const std::wstring overlay = running.WaitForOverlay();
    PutOnClipboard(L"before");
    // Each event by which the shell asks for the menu: a right click, a left
    // click and the keyboard.
    for (const UINT event : {UINT{WM_CONTEXTMENU}, UINT{NIN_SELECT}, UINT{NIN_KEYSELECT}}) {
        SCOPED_TRACE("icon event " + std::to_string(event));
        running.IconEvent(event);
        // The icon's event is handled in the other process, so the menu shows up some time later
        // and has to be polled for.
        const HWND menu = process::PollFor([&] { return VisibleMenuOf(running.process().id()); },
                                           "no menu of the tray appeared");
        ASSERT_NE(menu, nullptr);
        PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        // Waiting for the menu to go also protects the next round, which could otherwise find this
        // one still open and take it for its own.
        EXPECT_TRUE(process::PollFor([&] { return VisibleMenuOf(running.process().id()) == nullptr; },
                                     "the menu stayed open after Escape"));
    }
    // A key in the open menu chooses as a click would: C, the copy of the
    // overlay's address.
    running.IconEvent(WM_CONTEXTMENU);
    const HWND menu = process::PollFor([&] { return VisibleMenuOf(running.process().id()); }, "no menu appeared");
    ASSERT_NE(menu, nullptr);
    // Posted to the menu's own window as a character, the form in which a menu matches its items'
    // access keys.
    PostMessageW(menu, WM_CHAR, L'c', 0);
    EXPECT_TRUE(process::PollFor([&] { return ClipboardText() == overlay; },
                                 "the menu's key did not copy the overlay's address"));
    // Checked once, without polling: by the time the command has changed the clipboard, the menu
    // must already be closed.
    EXPECT_EQ(VisibleMenuOf(running.process().id()), nullptr);
}

TEST(TrayMenu, EachCommandDoesWhatItSays)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    // The folder and the handler come before the tray, so the tray starts with the record variable
    // set and ends before either is taken away.
    files::TempFolder scratch(L"tray-menu");
    const std::wstring record = scratch.path() + L"\\opened.txt";
    UrlHandler handler(record);
    tray::RunningTray running(copy.path(), L"--port 0 --no-media --no-relay");
    const std::wstring overlay = running.WaitForOverlay();
    // Fatal, because the steps below compare against this text and would mean nothing with a wrong
    // one.
    ASSERT_TRUE(overlay.starts_with(L"http://127.0.0.1:"));

    {
        SCOPED_TRACE("Open the overlay");
        running.Command(ID_TRAY_OPEN_OVERLAY);
        // The address travels from the tray through the shell to the recorder, a process of its
        // own, so the file is polled for rather than read once.
        EXPECT_EQ(process::PollFor([&] { return ReadRecord(record); }, "the default browser was not started"),
                  overlay);
    }
    // The chat-bot address is the overlay's with the file name added directly, so the overlay's
    // text has to end in a slash: one ending in ":8080/" gives ":8080/status.txt".
    const struct {
        const char* name;
        UINT command;
        std::wstring copied;
    } copies[] = {
        {"Copy the overlay's address", ID_TRAY_COPY_OVERLAY, overlay},
        {"Copy the chat-bot address", ID_TRAY_COPY_CHAT_BOT, overlay + L"status.txt"},
    };
    for (const auto& row : copies) {
        SCOPED_TRACE(row.name);
        // Planted anew for each row, so a command that copies nothing leaves "before" and fails.
        PutOnClipboard(L"before");
        running.Command(row.command);
        EXPECT_TRUE(process::PollFor([&] { return ClipboardText() == row.copied; }, "the clipboard did not get it"))
            << text::Narrow(ClipboardText().value_or(L"(nothing)"));
    }
    {
        SCOPED_TRACE("About");
        running.Command(ID_TRAY_ABOUT);
        // Shown once its texts are filled in.
        const HWND about = process::PollFor(
            [] {
                const HWND box = FindWindowW(nullptr, kAboutTitle);
                return box != nullptr && IsWindowVisible(box) ? box : nullptr;
            },
            "no About box");
        ASSERT_NE(about, nullptr);
        // The search by title looked at windows of every process, so it still has to be shown that
        // this box is the tray's.
        EXPECT_EQ(process::OwnerOf(about), running.process().id());
        EXPECT_EQ(DialogItemText(about, ID_TRAY_ABOUT_VERSION), L"TrackBeacon Tray, version " TRACKBEACON_VERSION);
        EXPECT_EQ(DialogItemText(about, ID_TRAY_ABOUT_OVERLAY), overlay);
        EXPECT_EQ(DialogItemText(about, ID_TRAY_ABOUT_CHAT_BOT), overlay + L"status.txt");
        // A second About brings the same box to the front.
        running.Command(ID_TRAY_ABOUT);
        // The predicate accepts whatever state comes back, so this waits for an answer from the
        // tray and not for a change.
        running.WaitFor([](const State&) { return true; }, "the tray did not answer");
        HWND second = nullptr;
        int boxes = 0;
        // Each search starts after the window found before, so every top-level window with the
        // title is counted once, hidden ones included; the loop ends with second back at null.
        while ((second = FindWindowExW(nullptr, second, nullptr, kAboutTitle)) != nullptr) {
            ++boxes;
        }
        EXPECT_EQ(boxes, 1);
        PostMessageW(about, WM_COMMAND, IDOK, 0);
        // IsWindow stays true for a hidden window, so the box has to be destroyed to pass.
        EXPECT_TRUE(process::PollFor([&] { return !IsWindow(about); }, "OK did not close the About box"));
    }
    {
        SCOPED_TRACE("Quit");
        // Last, since the blocks above need the tray alive.
        EXPECT_EQ(running.Quit(), 0u);
    }
}

// Three runs share one registry, and each relies on what the one before stored. The first turns
// the choices off, the second finds them off and turns them on, the third overrides them by
// options. The values read at the end must therefore be 1. Moving or dropping a block changes what
// the later ones should expect.
TEST(TrayMenu, BridgeChoicesToggleAndLastAcrossARestart)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    const struct {
        std::wstring item;
        UINT command;
        const wchar_t* value;   // where the tray keeps it
        const wchar_t* option;  // what sets it aside for a run
    } choices[] = {
        {L"Follow Windows' media", ID_TRAY_FOLLOW_MEDIA, kFollowMediaValue, L"--no-media"},
        {L"Pass on other players' announcements", ID_TRAY_PASS_ON, kPassOnValue, L"--no-relay"},
        {L"Read other players (VLC, Winamp, AIMP, Kodi)", ID_TRAY_READ_PLAYERS, kReadPlayersValue, L"--no-players"},
    };
    // Returns the state in which the icon was first seen as added. It is a snapshot: commands sent
    // afterwards don't show in it.
    const auto waitForIcon = [](const tray::RunningTray& running) {
        return running.WaitFor([](const State& s) { return s.One(L"icon") == L"added"; }, "no icon");
    };
    {
        // Started without the three options, which would grey the items tested here.
        tray::RunningTray running(copy.path(), L"--port 0");
        const State state = waitForIcon(running);
        for (const auto& choice : choices) {
            SCOPED_TRACE(text::Narrow(choice.item));
            EXPECT_EQ(state.MenuItem(choice.item), choice.item + L" [checked]") << "on by default";
            // Off, on and off again, each command taken in its turn.
            for (int toggle = 0; toggle < 3; ++toggle) {
                running.Command(choice.command);
            }
            // The state marks a checked item with a suffix, so equality with the bare label means
            // unchecked.
            running.WaitFor([&](const State& s) { return s.MenuItem(choice.item) == choice.item; },
                            "it did not turn off");
        }
    }
    {
        SCOPED_TRACE("after a restart");
        tray::RunningTray running(copy.path(), L"--port 0");
        const State state = waitForIcon(running);
        for (const auto& choice : choices) {
            SCOPED_TRACE(text::Narrow(choice.item));
            EXPECT_EQ(state.MenuItem(choice.item), choice.item);
            // Turned back on so that the third run starts from stored choices that are on; what it
            // then shows as off can come from the options alone.
            running.Command(choice.command);
            running.WaitFor([&](const State& s) { return s.MenuItem(choice.item) == choice.item + L" [checked]"; },
                            "it did not turn on again");
        }
    }
    {
        SCOPED_TRACE("options set the choices aside for one run");
        std::wstring arguments = L"--port 0";
        // Builds "--port 0 --no-media --no-relay --no-players".
        for (const auto& choice : choices) {
            arguments += std::wstring(L" ") + choice.option;
        }
        tray::RunningTray running(copy.path(), arguments);
        const State state = waitForIcon(running);
        for (const auto& choice : choices) {
            // For the first row this expects "Follow Windows' media (off: --no-media) [greyed]":
            // the item names the option that overrides it.
            EXPECT_EQ(state.MenuItem(choice.item), choice.item + L" (off: " + choice.option + L") [greyed]");
        }
    }
    // The choices live under the tray's own key, never under the status key.
    HKEY status = nullptr;
    // If the status key doesn't exist, nothing can have been stored under it, and the check is
    // skipped.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\TrackBeacon", 0, KEY_QUERY_VALUE, &status) == ERROR_SUCCESS) {
        for (const auto& choice : choices) {
            // With no type, data or size asked for, the call tells just whether the value exists.
            EXPECT_NE(RegQueryValueExW(status, choice.value, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS)
                << text::Narrow(choice.value) << " under the status key";
        }
        RegCloseKey(status);
    }
    for (const auto& choice : choices) {
        SCOPED_TRACE(text::Narrow(choice.value));
        // Neither 0 nor 1, so a read that fails can't pass for a stored choice.
        DWORD value = 7;
        DWORD byteCount = sizeof(value);
        EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kTraySettingsKeyPath, choice.value, RRF_RT_REG_DWORD, nullptr,
                               &value, &byteCount),
                  ERROR_SUCCESS);
        // Still 1 after the run with the options, which shows that setting a choice aside doesn't
        // overwrite it.
        EXPECT_EQ(value, 1u) << "the last choice, on";
    }
}

// Skip browsers is off by default (a browser's video is what some stream),
// kept across a restart, and set aside with the media session by --no-media.
TEST(TrayMenu, SkipBrowsersIsOffByDefaultAndKept)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    const std::wstring item = L"Skip browsers";
    const auto waitForIcon = [](const tray::RunningTray& running) {
        return running.WaitFor([](const State& s) { return s.One(L"icon") == L"added"; }, "no icon");
    };
    {
        tray::RunningTray running(copy.path(), L"--port 0");
        // The bare label, without the checked suffix, means off. The text after it is what gets
        // printed if the item turns out to be on.
        EXPECT_EQ(waitForIcon(running).MenuItem(item), item) << "on by default";
        running.Command(ID_TRAY_SKIP_BROWSERS);
        running.WaitFor([&](const State& s) { return s.MenuItem(item) == item + L" [checked]"; },
                        "it did not turn on");
    }
    {
        SCOPED_TRACE("after a restart");
        tray::RunningTray running(copy.path(), L"--port 0");
        EXPECT_EQ(waitForIcon(running).MenuItem(item), item + L" [checked]");
    }
    {
        SCOPED_TRACE("--no-media");
        tray::RunningTray running(copy.path(), L"--port 0 --no-media");
        // The ending alone is compared, which leaves open what the label says in between.
        EXPECT_TRUE(waitForIcon(running).MenuItem(item).ends_with(L"[greyed]"));
    }
    DWORD value = 7;
    DWORD byteCount = sizeof(value);
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kTraySettingsKeyPath, kSkipBrowsersValue, RRF_RT_REG_DWORD, nullptr,
                           &value, &byteCount),
              ERROR_SUCCESS);
    // The run with --no-media came after the choice was stored, so this also shows that the option
    // left the stored value alone.
    EXPECT_EQ(value, 1u);
}

TEST(TrayMenu, StartWithWindowsWritesAndRemovesExactlyTheRunValue)
{
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    // sizeof of the array is already in bytes and includes the terminator, as REG_SZ data needs.
    RegSetKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, kOtherRunValue, REG_SZ, kOtherRunCommand,
                    static_cast<DWORD>(sizeof(kOtherRunCommand)));
    // Taken after the bystander is written and before the tray starts, so it is the state that
    // switching on and off again must return to.
    const std::vector<std::wstring> before = RunValueNames();
    const std::wstring arguments = L"--port 0 --listen 127.0.0.1 --no-media";
    // The program's path in quotes, then the arguments this run was started with, unchanged and in
    // the same order.
    const std::wstring expected = L"\"" + copy.path() + L"\" " + arguments;
    const wchar_t* kItem = L"Start with Windows";
    {
        tray::RunningTray running(copy.path(), arguments);
        State state = running.WaitFor([](const State& s) { return s.One(L"icon") == L"added"; }, "no icon");
        EXPECT_EQ(state.MenuItem(kItem), kItem);
        running.Command(ID_TRAY_START_WITH_WINDOWS);
        running.WaitFor([&](const State& s) { return s.MenuItem(kItem) == std::wstring(kItem) + L" [checked]"; },
                        "Start with Windows did not check");
        EXPECT_EQ(RunValue(kAutostartValueName), expected);
        std::vector<std::wstring> after = RunValueNames();
        // With the tray's own name removed, the rest must equal the earlier list, order included.
        std::erase(after, std::wstring(kAutostartValueName));
        EXPECT_EQ(after, before) << "another Run value changed";
        // The lists compare names alone; a change to the bystander's data would show up here.
        EXPECT_EQ(RunValue(kOtherRunValue), kOtherRunCommand);

        running.Command(ID_TRAY_START_WITH_WINDOWS);
        running.WaitFor([&](const State& s) { return s.MenuItem(kItem) == kItem; }, "Start with Windows stayed on");
        // nullopt means the value is gone; one merely emptied would come back as an empty string
        // and fail.
        EXPECT_EQ(RunValue(kAutostartValueName), std::nullopt);
        EXPECT_EQ(RunValueNames(), before);
    }
    {
        SCOPED_TRACE("a value that names a moved copy");
        // Names a path other than this copy's and carries fewer arguments, so the renewal below
        // has to replace both parts.
        const std::wstring old = L"\"C:\\Old Place\\trackbeacon-tray.exe\" --port 0";
        RegSetKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, kAutostartValueName, REG_SZ, old.c_str(),
                        static_cast<DWORD>((old.size() + 1) * sizeof(wchar_t)));
        tray::RunningTray running(copy.path(), arguments);
        State state = running.WaitFor([](const State& s) { return s.One(L"icon") == L"added"; }, "no icon");
        EXPECT_EQ(state.MenuItem(kItem), L"Start with Windows (it names a moved copy: renew)");
        // In this state one click rewrites the value and leaves the item checked, where a click on
        // a checked item would have removed it.
        running.Command(ID_TRAY_START_WITH_WINDOWS);
        running.WaitFor([&](const State& s) { return s.MenuItem(kItem) == std::wstring(kItem) + L" [checked]"; },
                        "the click did not renew the value");
        EXPECT_EQ(RunValue(kAutostartValueName), expected);
    }
    // Written by this test directly, so it is also removed here.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKeyPath, kOtherRunValue);
}

}  // namespace
