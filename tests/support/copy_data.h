// Sending bytes to a receiver window as one WM_COPYDATA block, the way a
// player announces a track.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace copy_data {

inline constexpr UINT kAnswerTimeoutMs = 60'000;

// The window procedure's result. The call returns only once the receiver has
// handled the block.
inline LRESULT Send(HWND receiver, const std::string& bytes)
{
    COPYDATASTRUCT block{};
    block.cbData = static_cast<DWORD>(bytes.size());
    block.lpData = const_cast<char*>(bytes.data());
    return SendMessageW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block));
}

// Bounded in time, for a receiver in another process that may hang or die:
// the window procedure's result, or nothing when no answer came in time.
inline std::optional<LRESULT> SendWithin(HWND receiver, const std::string& bytes, UINT timeoutMs = kAnswerTimeoutMs)
{
    COPYDATASTRUCT block{};
    block.cbData = static_cast<DWORD>(bytes.size());
    block.lpData = const_cast<char*>(bytes.data());
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block), SMTO_NORMAL, timeoutMs,
                            &result) == 0) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(result);
}

}  // namespace copy_data
