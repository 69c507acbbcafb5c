// AIMP's remote-control window and mapping: the state on request, the track
// in the mapping as AIMP lays it out, and notices to each window that asked
// for them. Told to, it fills the mapping with garbage.
#include "fake_player.h"
#include "owned.h"
#include "players_table.h"

#include <algorithm>
#include <cstring>

namespace fake_players {
namespace {

namespace aimp = players_table::aimp;

constexpr std::uint32_t kActive = 1;
constexpr std::uint32_t kDurationSeconds = 215;
constexpr std::uint32_t kTrackNumber = 7;
constexpr std::uint64_t kFileSize = 6'400'000;
constexpr wchar_t kDate[] = L"2021";
constexpr wchar_t kFileName[] = L"C:\\Music\\track.flac";
constexpr wchar_t kGenre[] = L"Folk";
// A fixed seed: the same garbage each run.
constexpr std::uint32_t kGarbageSeed = 0x2545F491;

// Open has to succeed before Do runs, since the writes use the view unchecked; wmain ends the
// process when Open fails. Answer and Do both come from the window procedure, so the state and the
// list need no lock.
class Aimp final : public FakePlayer {
public:
    const wchar_t* ClassName() const override { return aimp::kClassName; }
    std::wstring FirstTitle() const override { return aimp::kClassName; }

    bool Open(HWND) override
    {
        // Backed by the paging file, so it starts as zeros and the active field reads 0 until the
        // first play or garbage.
        mapping_.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          static_cast<DWORD>(aimp::kMappingBytes), aimp::kMappingName));
        if (mapping_) {
            view_.Reset(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, 0));
        }
        // Without a mapping the view stays empty as well, so this one check covers both failures.
        return static_cast<bool>(view_);
    }

    std::optional<LRESULT> Answer(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case aimp::kProperty:
            return wParam == aimp::kPlayerState ? state_ : 0;
        case aimp::kCommand: {
            const auto window = reinterpret_cast<HWND>(lParam);
            // A window already listed matches neither branch, so registering twice still brings it
            // one copy of each notice and counts once for kAskRegistered.
            if (wParam == aimp::kRegisterNotify && std::find(notified_.begin(), notified_.end(), window) == notified_.end()) {
                notified_.push_back(window);
            } else if (wParam == aimp::kUnregisterNotify) {
                std::erase(notified_, window);
            }
            return 0;
        }
        case kAskRegistered:
            return static_cast<LRESULT>(notified_.size());
        default:
            // The window procedure then falls back to DefWindowProcW.
            return std::nullopt;
        }
    }

    void Do(HWND, Command command, const std::vector<std::wstring>& fields) override
    {
        switch (command) {
        case kPlay:
            // The play command needs three fields, as at() throws on fewer. The track and the
            // state are set before the notices are posted, so a window that looks on being
            // notified finds the new ones.
            WriteTrack(fields.at(0), fields.at(1), fields.at(2));
            state_ = aimp::kPlaying;
            Notify(aimp::kNotifyTrackInfo);
            Notify(aimp::kNotifyTrackStart);
            break;
        case kPause:
            state_ = aimp::kPaused;
            Notify(aimp::kNotifyProperty);
            break;
        case kResume:
            state_ = aimp::kPlaying;
            Notify(aimp::kNotifyProperty);
            break;
        case kStop:
            // As with pause and resume, the mapping keeps the last track.
            state_ = aimp::kStopped;
            Notify(aimp::kNotifyProperty);
            break;
        case kGarbage:
            WriteGarbage();
            Notify(aimp::kNotifyTrackInfo);
            break;
        default:
            break;
        }
    }

private:
    // Within the mapping only: what does not fit is left out.
    void Put(std::size_t offset, const void* value, std::size_t byteCount)
    {
        // Checked before the subtraction, which is unsigned and would wrap to a huge count for an
        // offset past the end.
        if (offset < aimp::kMappingBytes) {
            std::memcpy(Bytes() + offset, value, std::min(byteCount, aimp::kMappingBytes - offset));
        }
    }
    unsigned char* Bytes() const { return static_cast<unsigned char*>(view_.get()); }
    void Put32(std::size_t offset, std::uint32_t value) { Put(offset, &value, sizeof(value)); }

    void WriteTrack(const std::wstring& album, const std::wstring& artist, const std::wstring& title)
    {
        // Clears what a longer track or garbage left behind.
        std::memset(Bytes(), 0, aimp::kMappingBytes);
        Put32(aimp::kActiveOffset, kActive);
        Put32(aimp::kDurationOffset, kDurationSeconds);
        Put(aimp::kFileSizeOffset, &kFileSize, sizeof(kFileSize));
        Put32(aimp::kTrackNumberOffset, kTrackNumber);
        const std::wstring strings[aimp::kStringCount] = {album, artist, kDate, kFileName, kGenre, title};
        std::size_t at = aimp::kHeaderBytes;
        for (std::size_t i = 0; i < aimp::kStringCount; ++i) {
            // Counted in UTF-16 units, not bytes: "Folk" is stored as 4 and takes 8 bytes. The
            // full length is stored even where Put cuts the text.
            Put32(aimp::kFirstLengthOffset + i * sizeof(std::uint32_t), static_cast<std::uint32_t>(strings[i].size()));
            Put(at, strings[i].data(), strings[i].size() * sizeof(wchar_t));
            // The strings follow each other without terminators, so a reader finds each start by
            // adding up the lengths before it.
            at += strings[i].size() * sizeof(wchar_t);
        }
    }

    void WriteGarbage()
    {
        std::uint32_t value = kGarbageSeed;
        for (std::size_t at = 0; at + sizeof(value) <= aimp::kMappingBytes; at += sizeof(value)) {
            value ^= value << 13;
            value ^= value >> 17;
            value ^= value << 5;
            Put32(at, value);
        }
        // Set after the fill, which overwrote it, so the garbage still passes for an active track.
        Put32(aimp::kActiveOffset, kActive);
    }

    void Notify(WPARAM what) const
    {
        for (const HWND window : notified_) {
            PostMessageW(window, aimp::kNotify, what, 0);
        }
    }

    // Declared before the view, so it is destroyed after it.
    UniqueHandle mapping_;
    MappedView view_;
    LRESULT state_ = aimp::kStopped;
    std::vector<HWND> notified_;
};

}  // namespace

std::unique_ptr<FakePlayer> MakeAimp() { return std::make_unique<Aimp>(); }

}  // namespace fake_players
