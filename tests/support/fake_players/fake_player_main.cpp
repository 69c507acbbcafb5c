// The players' stand-in: one window of the kind the command line names, in
// a process that the test has copied under the player's file name, driven by
// the test's commands until it is closed or ended.
#include "fake_player.h"

#include <cwchar>

namespace {

using namespace fake_players;

constexpr int kUsageExit = 2;
constexpr int kFailedExit = 3;

FakePlayer* g_player = nullptr;

std::vector<std::wstring> FieldsOf(const COPYDATASTRUCT& block)
{
    // An empty block may come without its pointer.
    const std::wstring text = block.lpData == nullptr
                                  ? std::wstring()
                                  : std::wstring(static_cast<const wchar_t*>(block.lpData), block.cbData / sizeof(wchar_t));
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(kFieldSeparator, start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::wstring::npos) {
            return fields;
        }
        start = end + 1;
    }
}

LRESULT CALLBACK FakeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT: {
        // Windows' default procedure raises the event itself; Wine 8's
        // changes the title without it.
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_WINDOW, CHILDID_SELF);
        return result;
    }
    case WM_COPYDATA: {
        const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (g_player != nullptr && block != nullptr) {
            g_player->Do(window, static_cast<Command>(block->dwData), FieldsOf(*block));
        }
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // Raised by Windows for every window that goes; by Wine 8 for none.
        NotifyWinEvent(EVENT_OBJECT_DESTROY, window, OBJID_WINDOW, CHILDID_SELF);
        PostQuitMessage(0);
        return 0;
    default:
        if (g_player != nullptr) {
            if (const std::optional<LRESULT> answer = g_player->Answer(window, message, wParam, lParam)) {
                return *answer;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::unique_ptr<FakePlayer> PlayerFor(int argc, wchar_t** argv)
{
    if (argc < 2) {
        return nullptr;
    }
    const std::wstring kind = argv[1];
    if (kind == kTitleArgument && argc == 3) {
        return MakeTitlePlayer(argv[2]);
    }
    if (kind == kWinampArgument) {
        return MakeWinamp();
    }
    if (kind == kAimpArgument) {
        return MakeAimp();
    }
    if (kind == kKodiArgument) {
        return MakeKodi(argc == 3 && std::wcscmp(argv[2], kListenLaterArgument) == 0);
    }
    return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::unique_ptr<FakePlayer> player = PlayerFor(argc, argv);
    if (!player) {
        return kUsageExit;
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = FakeWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = player->ClassName();
    if (RegisterClassExW(&windowClass) == 0) {
        return kFailedExit;
    }
    g_player = player.get();
    const std::wstring title = player->FirstTitle();
    const HWND window = CreateWindowExW(0, player->ClassName(), title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                        CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr || !player->Open(window)) {
        return kFailedExit;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    g_player = nullptr;
    return 0;
}
