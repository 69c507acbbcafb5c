/*
 * Sends one block of bytes to each of the program's windows in turn and sums up whether all of
 * them answered.
 */
#include "delivery.h"

#include "program_windows.h"

#include <windows.h>

namespace {

// TrackBeacon does not read dwData.
constexpr ULONG_PTR kDataKind = 0;

bool SendTo(HWND window, const std::string& bytes)
{
    COPYDATASTRUCT block{};
    block.dwData = kDataKind;
    block.cbData = static_cast<DWORD>(bytes.size());
    block.lpData = const_cast<char*>(bytes.data());
    DWORD_PTR answer = 0;
    // Zero means a timeout or a failed send. The answer's own value is ignored, so Delivered says
    // that a window replied, not what it replied.
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&block),
                               SMTO_BLOCK | SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer) != 0;
}

}  // namespace

DeliveryResult DeliverPayload(const std::string& bytes)
{
    const std::vector<HWND> windows = ProgramWindows();
    if (windows.empty()) {
        return DeliveryResult::NoWindow;
    }
    bool allAnswered = true;
    // Goes on after a failure, so that one hung window does not keep the block from the others.
    for (const HWND window : windows) {
        if (!SendTo(window, bytes)) {
            allAnswered = false;
        }
    }
    return allAnswered ? DeliveryResult::Delivered : DeliveryResult::NoAnswer;
}
