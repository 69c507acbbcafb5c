#include "error_words.h"

#include "owned.h"

std::wstring ErrorWords(DWORD error)
{
    LocalMemory<wchar_t*> text;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives the
    // text's address.
    const DWORD unitCount =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(text.Receive()), 0, nullptr);
    std::wstring words = unitCount != 0 ? std::wstring(text.get(), unitCount) : std::wstring();
    // The system's text ends with a line break.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ')) {
        words.pop_back();
    }
    return L"error " + std::to_wstring(error) + (words.empty() ? L"" : L": " + words);
}
