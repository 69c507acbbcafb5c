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

wchar_t WidenByte(unsigned char byte)
{
    return (byte >= 0x80 && byte < 0xA0) ? static_cast<wchar_t>(kHighControlRange[byte - 0x80u])
                                         : static_cast<wchar_t>(byte);
}

// Text is read in chunks; a chunk without a byte of 0x80..0x9F, which is
// almost every chunk of real text, maps byte for byte to the same code
// point, a loop the compiler vectorises.
constexpr std::size_t kChunkBytes = 64;

bool HasHighControlByte(const unsigned char* bytes)
{
    bool found = false;
    for (std::size_t i = 0; i < kChunkBytes; ++i) {
        found |= (bytes[i] & 0xE0) == 0x80;
    }
    return found;
}

}  // namespace

std::wstring WidenAnsi(const char* bytes, std::size_t byteCount)
{
    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    std::wstring wide;
    wide.resize_and_overwrite(byteCount, [text, byteCount](wchar_t* units, std::size_t) {
        std::size_t i = 0;
        for (; i + kChunkBytes <= byteCount; i += kChunkBytes) {
            if (HasHighControlByte(text + i)) {
                for (std::size_t j = i; j < i + kChunkBytes; ++j) {
                    units[j] = WidenByte(text[j]);
                }
            } else {
                for (std::size_t j = i; j < i + kChunkBytes; ++j) {
                    units[j] = static_cast<wchar_t>(text[j]);
                }
            }
        }
        for (; i < byteCount; ++i) {
            units[i] = WidenByte(text[i]);
        }
        return byteCount;
    });
    return wide;
}
