// The ways players hand an announcement to the windows of the receiver
// class: the first window only (FindWindow), or each in turn with a time
// limit, giving up at the first that fails (the Zune player, 300 ms each).
#pragma once

#include "program_contract.h"
#include "support/copy_data.h"

#include <windows.h>

#include <cstddef>
#include <string>

namespace messenger {

// The Zune player's patience with each window.
inline constexpr UINT kZuneWindowTimeoutMs = 300;

// True when the first window of the class took the block and answered 0.
inline bool SendToFirst(const std::string& bytes)
{
    const HWND first = FindWindowW(kReceiverClassName, nullptr);
    if (first == nullptr) {
        return false;
    }
    const auto answer = copy_data::SendWithin(first, bytes);
    return answer && *answer == 0;
}

// Walks the windows of the class in order, each given timeoutMs, and stops
// at the first that does not answer in time. How many answered.
inline std::size_t SendToEachUntilFailure(const std::string& bytes, UINT timeoutMs = kZuneWindowTimeoutMs)
{
    std::size_t answered = 0;
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, kReceiverClassName, nullptr)) != nullptr) {
        COPYDATASTRUCT block{};
        block.cbData = static_cast<DWORD>(bytes.size());
        block.lpData = const_cast<char*>(bytes.data());
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block), SMTO_ABORTIFHUNG,
                                timeoutMs, &result) == 0) {
            break;
        }
        ++answered;
    }
    return answered;
}

}  // namespace messenger
