// A player that says what plays only in its title (VLC, Audacious): the test
// sets the title itself.
#include "fake_player.h"

namespace fake_players {
namespace {

class TitlePlayer final : public FakePlayer {
public:
    explicit TitlePlayer(std::wstring firstTitle) : firstTitle_(std::move(firstTitle)) {}

    const wchar_t* ClassName() const override { return kTitlePlayerClass; }
    std::wstring FirstTitle() const override { return firstTitle_; }
    bool Open(HWND) override { return true; }
    std::optional<LRESULT> Answer(HWND, UINT, WPARAM, LPARAM) override { return std::nullopt; }
    void Do(HWND, Command, const std::vector<std::wstring>&) override {}

private:
    std::wstring firstTitle_;
};

}  // namespace

std::unique_ptr<FakePlayer> MakeTitlePlayer(std::wstring firstTitle)
{
    return std::make_unique<TitlePlayer>(std::move(firstTitle));
}

}  // namespace fake_players
