// Windows-1252 as a table of all 256 bytes, for the tests alone: the plain
// answer that the host build's chunked widening must give for every text.
// The Windows build checks the table itself against MultiByteToWideChar.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace reference {

inline constexpr std::size_t kByteValues = 256;

// The bytes of 1252 that do not stand for the code point of their own number.
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned and map to themselves, as
// MultiByteToWideChar maps them.
struct Remapped {
    unsigned char byte;
    wchar_t unit;
};

inline constexpr Remapped kRemapped1252[] = {
    {0x80, L'\u20AC'},  // euro sign
    {0x82, L'\u201A'},  // single low-9 quotation mark
    {0x83, L'\u0192'},  // f with hook
    {0x84, L'\u201E'},  // double low-9 quotation mark
    {0x85, L'\u2026'},  // horizontal ellipsis
    {0x86, L'\u2020'},  // dagger
    {0x87, L'\u2021'},  // double dagger
    {0x88, L'\u02C6'},  // modifier circumflex
    {0x89, L'\u2030'},  // per mille sign
    {0x8A, L'\u0160'},  // S with caron
    {0x8B, L'\u2039'},  // single left-pointing angle quotation mark
    {0x8C, L'\u0152'},  // ligature OE
    {0x8E, L'\u017D'},  // Z with caron
    {0x91, L'\u2018'},  // left single quotation mark
    {0x92, L'\u2019'},  // right single quotation mark
    {0x93, L'\u201C'},  // left double quotation mark
    {0x94, L'\u201D'},  // right double quotation mark
    {0x95, L'\u2022'},  // bullet
    {0x96, L'\u2013'},  // en dash
    {0x97, L'\u2014'},  // em dash
    {0x98, L'\u02DC'},  // small tilde
    {0x99, L'\u2122'},  // trade mark sign
    {0x9A, L'\u0161'},  // s with caron
    {0x9B, L'\u203A'},  // single right-pointing angle quotation mark
    {0x9C, L'\u0153'},  // ligature oe
    {0x9E, L'\u017E'},  // z with caron
    {0x9F, L'\u0178'},  // Y with diaeresis
};

inline constexpr std::array<wchar_t, kByteValues> kTable1252 = [] {
    std::array<wchar_t, kByteValues> table{};
    for (std::size_t byte = 0; byte < kByteValues; ++byte) {
        table[byte] = static_cast<wchar_t>(byte);
    }
    for (const Remapped& entry : kRemapped1252) {
        table[entry.byte] = entry.unit;
    }
    return table;
}();

// Every byte looked up on its own, NULs too.
inline std::wstring Widen1252(std::string_view bytes)
{
    std::wstring wide;
    for (const char byte : bytes) {
        wide += kTable1252[static_cast<unsigned char>(byte)];
    }
    return wide;
}

}  // namespace reference
