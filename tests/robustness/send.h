// Sending one announcement to a receiver window in another process, bounded in
// time: a sender that waited forever would hang the test instead of failing it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace robust_send {

inline constexpr UINT kAnswerTimeoutMs = 60'000;

// The window procedure's result, or nothing when no answer came in time (the
// receiver hung, died, or never got the message).
inline std::optional<LRESULT> Send(HWND receiver, const std::string& bytes, UINT timeoutMs = kAnswerTimeoutMs)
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

}  // namespace robust_send
