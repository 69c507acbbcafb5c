#include "player_watch.h"

#include "aimp_reader.h"
#include "player_bounds.h"
#include "player_window.h"
#include "title_player_reader.h"
#include "winamp_reader.h"

#include <algorithm>

namespace {

// Events waiting to be handled; past this many, a flood is under way, and
// the windows are looked at once again afterwards instead.
constexpr std::size_t kMaxPendingEvents = 4096;
constexpr wchar_t kNoticeClassName[] = L"TrackBeacon.PlayerNotices";
constexpr std::size_t kMaxWaitHandles = MAXIMUM_WAIT_OBJECTS - 1;  // one more for the messages

// The one watch of the process that the hooks report to: hook procedures
// carry no context. Set and read on the watch's thread only.
PlayerWatch* g_watch = nullptr;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (object == OBJID_WINDOW && child == CHILDID_SELF && window != nullptr && g_watch != nullptr) {
        g_watch->Noticed(event, window);
    }
}

LRESULT CALLBACK NoticeWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kAimpNoticeMessage:
        // Any process can send this; all it does is have AIMP read again.
        if (g_watch != nullptr) {
            g_watch->AimpNoticed();
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND MakeNoticeWindow()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = NoticeWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kNoticeClassName;
    // Fails harmlessly when a watch of this process registered it before.
    RegisterClassExW(&windowClass);
    // Message-only: no list of windows, nor the hooks, ever sees it.
    return CreateWindowExW(0, kNoticeClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// The kind of player a window is of, if any.
std::optional<PlayerKind> KindOf(HWND window, DWORD processId)
{
    const std::wstring windowClass = ClassOf(window);
    if (windowClass == kWinampClass) {
        return PlayerKind::Winamp;
    }
    if (windowClass == kAimpClass) {
        return PlayerKind::Aimp;
    }
    const std::wstring image = ImageNameOf(processId);
    if (SameFileName(image, kVlcImage)) {
        return PlayerKind::Vlc;
    }
    if (SameFileName(image, kAudaciousImage)) {
        return PlayerKind::Audacious;
    }
    if (SameFileName(image, kKodiImage)) {
        return PlayerKind::Kodi;
    }
    return std::nullopt;
}

}  // namespace

void PlayerWatch::Start(std::chrono::milliseconds answerBound, Report report, KodiAppeared kodiAppeared)
{
    if (thread_.joinable()) {
        return;
    }
    answerBound_ = answerBound;
    report_ = std::move(report);
    kodiAppeared_ = std::move(kodiAppeared);
    stop_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_ = std::thread([this] { Run(); });
}

void PlayerWatch::Stop()
{
    if (stop_) {
        SetEvent(stop_.get());
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    stop_.Reset();
}

void PlayerWatch::Noticed(DWORD event, HWND window)
{
    const std::pair entry(event, window);
    if (!pending_.empty() && pending_.back() == entry) {
        return;  // a title that changes twice is read once
    }
    if (pending_.size() >= kMaxPendingEvents) {
        pending_.clear();
        lookAgain_ = true;
        return;
    }
    pending_.push_back(entry);
}

void PlayerWatch::Run()
{
    g_watch = this;
    notices_ = MakeNoticeWindow();
    {
        // Out of context: each event is queued to this thread, and no code
        // of ours runs in a player. Wine 8 raises the creation of every
        // window, but a title's change or a window's end only where the
        // program raises it with NotifyWinEvent: each player's process end is
        // waited on as well.
        const WinEventHook lifetimes(SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_DESTROY, nullptr, OnWinEvent,
                                                     0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
        const WinEventHook titles(SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                                                  OnWinEvent, 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
        for (const HWND window : TopLevelWindows()) {
            Look(window);
        }
        for (;;) {
            std::vector<HANDLE> waits{stop_.get()};
            for (const Followed& player : followed_) {
                if (waits.size() < kMaxWaitHandles) {
                    waits.push_back(player.process.get());
                }
            }
            // Events and notices that came while a player was asked are
            // already out of the queue: they are handled before any wait.
            const bool work = !pending_.empty() || aimpNoticed_ || lookAgain_;
            const DWORD woken = MsgWaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE,
                                                          work ? 0 : INFINITE, QS_ALLINPUT);
            if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) {
                break;
            }
            if (woken < WAIT_OBJECT_0 + waits.size()) {
                DropEnded();
            }
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
            HandlePending();
        }
        for (const Followed& player : followed_) {
            if (player.noticesFollowed && IsWindow(player.window)) {
                LeaveAimpNotices(player.window, notices_, answerBound_);
            }
        }
        followed_.clear();
        pending_.clear();
    }
    if (notices_ != nullptr) {
        DestroyWindow(notices_);
        notices_ = nullptr;
    }
    g_watch = nullptr;
}

void PlayerWatch::HandlePending()
{
    // A read may wait on a player, and the events that come meanwhile are
    // queued for the next round.
    const std::vector<std::pair<DWORD, HWND>> events = std::exchange(pending_, {});
    for (const auto& [event, window] : events) {
        const std::size_t index = Find(window);
        if (index == followed_.size()) {
            if (event != EVENT_OBJECT_DESTROY) {
                Look(window);
            }
        } else if (event == EVENT_OBJECT_DESTROY) {
            Drop(index);
        } else {
            Read(followed_[index]);
        }
    }
    if (std::exchange(lookAgain_, false)) {
        for (const HWND window : TopLevelWindows()) {
            if (Find(window) == followed_.size()) {
                Look(window);
            }
        }
        aimpNoticed_ = true;
        for (std::size_t index = followed_.size(); index-- > 0;) {
            Read(followed_[index]);
        }
    }
    if (std::exchange(aimpNoticed_, false)) {
        for (std::size_t index = followed_.size(); index-- > 0;) {
            if (followed_[index].kind == PlayerKind::Aimp) {
                Read(followed_[index]);
            }
        }
    }
}

void PlayerWatch::Look(HWND window)
{
    if (!IsTopLevel(window)) {
        return;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const std::optional<PlayerKind> kind = KindOf(window, processId);
    if (!kind) {
        return;
    }
    if (*kind == PlayerKind::Kodi) {
        kodiAppeared_(processId);
        return;
    }
    // Of a title player's windows, only the main one says what plays.
    if ((*kind == PlayerKind::Vlc || *kind == PlayerKind::Audacious) && !ReadTitlePlayer(*kind, window)) {
        return;
    }
    if (followed_.size() >= kMaxFollowedPlayers) {
        return;
    }
    constexpr DWORD kFollowAccess = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;
    UniqueHandle process(OpenProcess(kFollowAccess | (*kind == PlayerKind::Winamp ? PROCESS_VM_READ : 0), FALSE,
                                     processId));
    if (!process) {
        // Winamp's memory may be out of reach (it runs elevated); its state
        // is not, and its titles then read as unknown.
        process.Reset(OpenProcess(kFollowAccess, FALSE, processId));
    }
    if (!process) {
        return;
    }
    Followed player;
    player.key = ++lastKey_;
    player.kind = *kind;
    player.window = window;
    player.process = std::move(process);
    player.app = ImageNameOf(processId);
    followed_.push_back(std::move(player));
    Read(followed_.back());
}

void PlayerWatch::Read(Followed& player)
{
    if (!IsWindow(player.window)) {
        Drop(static_cast<std::size_t>(&player - followed_.data()));
        return;
    }
    std::optional<BridgeTrack> track;
    switch (player.kind) {
    case PlayerKind::Vlc:
    case PlayerKind::Audacious:
        // The main window's title gone strange says nothing any more.
        track = ReadTitlePlayer(player.kind, player.window).value_or(BridgeTrack{});
        break;
    case PlayerKind::Winamp:
        track = ReadWinamp(player.window, player.process.get(), answerBound_);
        break;
    case PlayerKind::Aimp:
        // Asked again at each event of its window until AIMP takes it.
        if (!player.noticesFollowed) {
            player.noticesFollowed = FollowAimpNotices(player.window, notices_, answerBound_);
        }
        track = ReadAimp(player.window, answerBound_);
        break;
    case PlayerKind::Kodi:
        break;
    }
    if (!track) {
        return;  // busy: what it plays stays what it was
    }
    track->app = player.app;
    if (player.told != track) {
        player.told = track;
        report_(player.key, *track);
    }
}

void PlayerWatch::Drop(std::size_t index)
{
    Followed& player = followed_[index];
    if (player.told && player.told->playing) {
        BridgeTrack stop;
        stop.app = player.app;
        report_(player.key, stop);
    }
    followed_.erase(followed_.begin() + static_cast<std::ptrdiff_t>(index));
}

void PlayerWatch::DropEnded()
{
    for (std::size_t index = followed_.size(); index-- > 0;) {
        if (WaitForSingleObject(followed_[index].process.get(), 0) == WAIT_OBJECT_0) {
            Drop(index);
        }
    }
}

std::size_t PlayerWatch::Find(HWND window) const
{
    const auto found =
        std::find_if(followed_.begin(), followed_.end(), [window](const Followed& player) { return player.window == window; });
    return static_cast<std::size_t>(found - followed_.begin());
}
