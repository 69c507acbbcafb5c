#include "clipboard.h"

#include <cstring>

namespace {

// Another program may hold the clipboard for a moment (a clipboard manager
// reading what was just copied): tried this often, this far apart.
constexpr int kOpenTryCount = 10;
constexpr DWORD kOpenRetryMs = 20;

bool OpenClipboardSoon(HWND owner)
{
    for (int attempt = 0; attempt < kOpenTryCount; ++attempt) {
        if (OpenClipboard(owner)) {
            return true;
        }
        Sleep(kOpenRetryMs);
    }
    return false;
}

}  // namespace

bool CopyToClipboard(HWND owner, const std::wstring& text)
{
    const std::size_t byteCount = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, byteCount);
    if (memory == nullptr) {
        return false;
    }
    void* bytes = GlobalLock(memory);
    if (bytes == nullptr) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(bytes, text.c_str(), byteCount);
    GlobalUnlock(memory);
    if (!OpenClipboardSoon(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // Once set, the memory is the clipboard's.
    const bool copied = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!copied) {
        GlobalFree(memory);
    }
    return copied;
}
