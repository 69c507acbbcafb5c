// Winamp's window: its state and its current playlist entry's title, which
// it hands out as a pointer into its own memory, and a title that follows
// them as Winamp's does. Told to, it hangs when next asked, gives a pointer
// that cannot be read, or holds a title of any length.
#include "fake_player.h"
#include "owned.h"
#include "players_table.h"

namespace fake_players {
namespace {

namespace winamp = players_table::winamp;

// How long a hang lasts at most, should the test never end it.
constexpr DWORD kLongestHangMs = 60'000;
constexpr wchar_t kIdleTitle[] = L"Winamp 5.9 Build 9999";
constexpr wchar_t kEntryPrefix[] = L"1. ";
constexpr wchar_t kTitleSuffix[] = L" - Winamp";
constexpr wchar_t kPausedSuffix[] = L" [Paused]";

class Winamp final : public FakePlayer {
public:
    ~Winamp() override
    {
        if (unreadable_ != nullptr) {
            VirtualFree(unreadable_, 0, MEM_RELEASE);
        }
    }

    const wchar_t* ClassName() const override { return winamp::kClassName; }
    std::wstring FirstTitle() const override { return kIdleTitle; }

    bool Open(HWND) override
    {
        // Reserved, never committed: no process can read it.
        unreadable_ = VirtualAlloc(nullptr, 1, MEM_RESERVE, PAGE_NOACCESS);
        return unreadable_ != nullptr;
    }

    std::optional<LRESULT> Answer(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != winamp::kIpcMessage) {
            return std::nullopt;
        }
        switch (lParam) {
        case winamp::kIsPlaying:
            if (asked_) {
                SetEvent(asked_.get());
                WaitForSingleObject(release_.get(), kLongestHangMs);
                asked_.Reset();
                release_.Reset();
            }
            return state_;
        case winamp::kGetListPos:
            return 0;
        case winamp::kGetPlaylistTitleW:
            if (wParam != 0) {
                return 0;
            }
            return reinterpret_cast<LRESULT>(badPointer_ ? unreadable_ : entry_.c_str());
        default:
            return 0;
        }
    }

    void Do(HWND window, Command command, const std::vector<std::wstring>& fields) override
    {
        switch (command) {
        case kPlay:
            entry_ = fields.at(0);
            state_ = winamp::kPlaying;
            break;
        case kPause:
            state_ = winamp::kPaused;
            break;
        case kResume:
            state_ = winamp::kPlaying;
            break;
        case kStop:
            state_ = winamp::kStopped;
            break;
        case kHang:
            asked_.Reset(OpenEventW(EVENT_MODIFY_STATE, FALSE, fields.at(0).c_str()));
            release_.Reset(OpenEventW(SYNCHRONIZE, FALSE, fields.at(1).c_str()));
            return;
        case kBadPointer:
            badPointer_ = true;
            return;
        default:
            return;
        }
        ShowState(window);
    }

private:
    void ShowState(HWND window) const
    {
        if (state_ == winamp::kStopped) {
            SetTitle(window, kIdleTitle);
            return;
        }
        SetTitle(window, kEntryPrefix + entry_ + kTitleSuffix + (state_ == winamp::kPaused ? kPausedSuffix : L""));
    }

    LRESULT state_ = winamp::kStopped;
    std::wstring entry_;
    void* unreadable_ = nullptr;
    bool badPointer_ = false;
    UniqueHandle asked_, release_;
};

}  // namespace

std::unique_ptr<FakePlayer> MakeWinamp() { return std::make_unique<Winamp>(); }

}  // namespace fake_players
