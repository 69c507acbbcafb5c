#include "remote_text.h"

#include <algorithm>
#include <vector>

namespace {

// Each read stays within one page, so that a text that ends just before a
// page that cannot be read is still read whole.
constexpr std::uintptr_t kPageBytes = 4096;
constexpr std::size_t kBytesPerUnit = sizeof(wchar_t);

}  // namespace

std::optional<std::wstring> ReadRemoteText(HANDLE process, std::uintptr_t address, std::size_t maxUnits)
{
    if (address == 0) {
        return std::nullopt;
    }
    const std::size_t maxBytes = maxUnits * kBytesPerUnit;
    std::vector<unsigned char> bytes;
    std::wstring text;
    std::uintptr_t at = address;
    while (bytes.size() < maxBytes) {
        const std::size_t pageLeft = static_cast<std::size_t>(kPageBytes - at % kPageBytes);
        const std::size_t want = std::min(pageLeft, maxBytes - bytes.size());
        const std::size_t had = bytes.size();
        bytes.resize(had + want);
        SIZE_T got = 0;
        if (!ReadProcessMemory(process, reinterpret_cast<LPCVOID>(at), bytes.data() + had, want, &got) ||
            got != want) {
            bytes.resize(had);
            break;
        }
        at += want;
        // Whole units only: one that straddles two pages is finished by the
        // next read.
        for (std::size_t unit = text.size() * kBytesPerUnit; unit + kBytesPerUnit <= bytes.size();
             unit += kBytesPerUnit) {
            const auto value = static_cast<wchar_t>(bytes[unit] | (bytes[unit + 1] << 8));
            if (value == L'\0') {
                return text;
            }
            text += value;
        }
    }
    if (text.empty() && bytes.size() < kBytesPerUnit) {
        return std::nullopt;
    }
    return text;
}
