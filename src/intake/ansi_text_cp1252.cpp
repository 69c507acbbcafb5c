// The host build has no Windows code pages; Windows-1252, the code page of
// Western-European Windows, stands in for the active one.
#include "ansi_text.h"

#include <array>

namespace {

// 0x80..0x9F are the only bytes that 1252 does not map to the code point of
// the same number. The five unassigned ones map to themselves, as
// MultiByteToWideChar maps them.
constexpr std::array<char16_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::wstring WidenAnsi(const char* bytes, std::size_t byteCount)
{
    std::wstring wide;
    wide.resize_and_overwrite(byteCount, [bytes, byteCount](wchar_t* units, std::size_t) {
        for (std::size_t i = 0; i < byteCount; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            units[i] = (byte >= 0x80 && byte < 0xA0) ? static_cast<wchar_t>(kHighControlRange[byte - 0x80u])
                                                     : static_cast<wchar_t>(byte);
        }
        return byteCount;
    });
    return wide;
}
