#include "aimp_reader.h"

#include "aimp_remote_info.h"
#include "owned.h"
#include "player_answers.h"
#include "player_names.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr UINT kAimpCommand = WM_USER + 0x75;
constexpr UINT kAimpProperty = WM_USER + 0x77;
constexpr WPARAM kRegisterNotify = 11;
constexpr WPARAM kUnregisterNotify = 12;
constexpr WPARAM kPlayerState = 0x40;
constexpr WPARAM kGetProperty = 0;
constexpr LRESULT kPlaying = 2;  // 1 is paused, 0 stopped
// The mapping has the window's name.
constexpr const wchar_t* kMappingName = kAimpClass;

// A copy of the mapping's bytes, as far as the mapping reaches: AIMP
// rewrites it while it is read, and a short one is no reason to read past
// its end.
std::optional<BridgeTrack> ReadMapping()
{
    const UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, kMappingName));
    if (!mapping) {
        return std::nullopt;
    }
    const MappedView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    MEMORY_BASIC_INFORMATION region{};
    if (!view || VirtualQuery(view.get(), &region, sizeof(region)) == 0) {
        return std::nullopt;
    }
    std::array<unsigned char, aimp_info::kMappingBytes> bytes{};
    const std::size_t byteCount = std::min<std::size_t>(region.RegionSize, bytes.size());
    std::memcpy(bytes.data(), view.get(), byteCount);
    return ReadAimpRemoteInfo(bytes.data(), byteCount);
}

}  // namespace

std::optional<BridgeTrack> ReadAimp(HWND window, std::chrono::milliseconds answerBound)
{
    const std::optional<LRESULT> state = AskPlayer(window, kAimpProperty, kPlayerState | kGetProperty, 0, answerBound);
    if (!state) {
        return std::nullopt;
    }
    if (*state != kPlaying) {
        return BridgeTrack{};
    }
    return ReadMapping().value_or(BridgeTrack{});
}

bool FollowAimpNotices(HWND window, HWND notices, std::chrono::milliseconds answerBound)
{
    return AskPlayer(window, kAimpCommand, kRegisterNotify, reinterpret_cast<LPARAM>(notices), answerBound).has_value();
}

void LeaveAimpNotices(HWND window, HWND notices, std::chrono::milliseconds answerBound)
{
    AskPlayer(window, kAimpCommand, kUnregisterNotify, reinterpret_cast<LPARAM>(notices), answerBound);
}
