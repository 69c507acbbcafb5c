#include "messenger_source.h"

#include "messenger_reading.h"
#include "program_contract.h"

#include <algorithm>
#include <new>

namespace {

// What one block may hold that is read: a title of half a million
// characters still arrives whole; a larger block is read as far as this.
constexpr DWORD kMaxBlockBytes = 1 << 20;
// Blocks waiting to be read. A sender can only get ahead of the reader in a
// flood; the oldest give way, the newest say what plays.
constexpr std::size_t kMaxWaitingBlocks = 256;
constexpr DWORD kOrderCount = 2;

// Hidden, disabled, and topmost: a new window of TrackBeacon, which is not,
// goes behind it in the order that FindWindow walks. A tool window, so that
// it never shows in a list of programs.
constexpr DWORD kWindowExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
constexpr DWORD kWindowStyle = WS_DISABLED;

LRESULT CALLBACK MessengerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_COPYDATA: {
        // The sender waits until this returns, and some give up on every
        // later window of the class when one is slow: copy, answer, go.
        auto* source = reinterpret_cast<MessengerSource*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (source != nullptr && block != nullptr) {
            source->Keep(*block);
        }
        return 0;
    }
    case WM_CLOSE:
        // Meant for TrackBeacon by whoever closes the first window of the
        // class; the bridge's window ends only with the bridge.
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RegisterMessengerClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = MessengerWndProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kReceiverClassName;
    // Fails harmlessly when a bridge of this process registered it before.
    RegisterClassExW(&windowClass);
}

void PutAhead(HWND window)
{
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

}  // namespace

bool MessengerSource::Start(TrackReport report)
{
    if (windowThread_.joinable()) {
        return true;
    }
    report_ = std::move(report);
    stopping_ = false;
    closeWindow_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    keepAhead_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!closeWindow_ || !keepAhead_) {
        Stop();
        return false;
    }
    readerThread_ = std::thread([this] { ReadBlocks(); });
    std::promise<bool> opened;
    std::future<bool> isOpen = opened.get_future();
    windowThread_ = std::thread([this, &opened] { RunWindow(opened); });
    if (!isOpen.get()) {
        Stop();
        return false;
    }
    return true;
}

void MessengerSource::RunWindow(std::promise<bool>& opened)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterMessengerClass(instance);
    const HWND window = CreateWindowExW(kWindowExStyle, kReceiverClassName, L"", kWindowStyle, CW_USEDEFAULT, 0,
                                        CW_USEDEFAULT, 0, nullptr, nullptr, instance, this);
    opened.set_value(window != nullptr);
    if (window == nullptr) {
        return;
    }
    const HANDLE orders[kOrderCount] = {closeWindow_.get(), keepAhead_.get()};
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(kOrderCount, orders, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0) {
            break;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            PutAhead(window);
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        // Each sender has its answer by now: waking the reader costs it
        // nothing here.
        if (kept_.exchange(false)) {
            blocksArrived_.notify_one();
        }
    }
    DestroyWindow(window);
}

void MessengerSource::Keep(const COPYDATASTRUCT& block)
{
    if (block.lpData == nullptr) {
        return;
    }
    try {
        std::string bytes(static_cast<const char*>(block.lpData), std::min(block.cbData, kMaxBlockBytes));
        const std::lock_guard lock(mutex_);
        if (blocks_.size() >= kMaxWaitingBlocks) {
            blocks_.pop_front();
        }
        blocks_.push_back(std::move(bytes));
        kept_ = true;
    } catch (const std::bad_alloc&) {
        // Memory for the copy cannot be had: this announcement is lost, the
        // window goes on answering.
    }
}

void MessengerSource::ReadBlocks()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        blocksArrived_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
        if (stopping_) {
            return;
        }
        const std::string bytes = std::move(blocks_.front());
        blocks_.pop_front();
        lock.unlock();
        if (const auto track = ReadMessengerAnnouncement(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) {
            report_(*track);
        }
        lock.lock();
    }
}

void MessengerSource::KeepAhead()
{
    if (keepAhead_) {
        SetEvent(keepAhead_.get());
    }
}

void MessengerSource::Stop()
{
    if (closeWindow_) {
        SetEvent(closeWindow_.get());
    }
    if (windowThread_.joinable()) {
        windowThread_.join();
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        blocks_.clear();
    }
    blocksArrived_.notify_all();
    if (readerThread_.joinable()) {
        readerThread_.join();
    }
    closeWindow_.Reset();
    keepAhead_.Reset();
}
