// Announcements and what the parser must make of them, shared by the parser
// tests of both builds and by the fuzzer's seed corpus. '|' is the separator.
#pragma once

#include "support/code_page.h"

#include <cstdint>
#include <string_view>

namespace parser_cases {

using namespace std::string_view_literals;

enum class Outcome { NoNotice, Stopped, Playing };

struct Expected {
    Outcome outcome;
    std::wstring_view title = {};
    std::wstring_view artist = {};
    std::wstring_view album = {};
};

// Which forms of the text a row is sent in.
enum class Forms { Both, Utf16Only };

struct TextCase {
    const char* name;
    std::u16string_view text;
    Forms forms;
    Expected expected;
    // The ANSI code page the expected text is written for, where a byte
    // above 0x7F makes it depend on one.
    std::uint32_t codePage = code_page::kAny;
};

inline constexpr TextCase kTextCases[] = {
    {"ordinary announcement", u"ZUNE|a|b|c|T|Ar|Al|"sv, Forms::Both, {Outcome::Playing, L"T", L"Ar", L"Al"}},
    {"fields after the album are ignored", u"ZUNE|a|b|c|T|Ar|Al|x|y\\z"sv, Forms::Both,
     {Outcome::Playing, L"T", L"Ar", L"Al"}},
    {"album runs to the end of the text", u"ZUNE|a|b|c|T|Ar|Al"sv, Forms::Both, {Outcome::Playing, L"T", L"Ar", L"Al"}},
    {"tag in lower case", u"zune|a|b|c|T|Ar|Al|"sv, Forms::Both, {Outcome::NoNotice}},
    {"text shorter than the tag", u"ZUN"sv, Forms::Both, {Outcome::NoNotice}},
    {"only the first four bytes are the tag", u"ZUNEX|a|b|c|T|Ar|Al|"sv, Forms::Both,
     {Outcome::Playing, L"T", L"Ar", L"Al"}},
    {"four separators are a stop", u"ZUNE|a|b|c|T"sv, Forms::Both, {Outcome::Stopped}},
    {"a backslash inside a field counts towards a stop", u"ZUNE|a\\b|c|d"sv, Forms::Both, {Outcome::Stopped}},
    {"a stop is told by its backslashes alone", u"ZUNE\\\\\\\\"sv, Forms::Both, {Outcome::Stopped}},
    {"a backslash not followed by 0 stays in the title", u"ZUNE|a|b|c|T\\x|Ar|Al|"sv, Forms::Both,
     {Outcome::Playing, L"T\\x", L"Ar", L"Al"}},
    {"a backslash before the separator ends the title", u"ZUNE|a|b|c|T\\|Ar|Al|"sv, Forms::Both,
     {Outcome::Playing, L"T\\", L"Ar", L"Al"}},
    {"adjacent separators give empty fields", u"ZUNE|||||||"sv, Forms::Both, {Outcome::Playing, L"", L"", L""}},
    {"a NUL cuts the field", u"ZUNE|a|b|c|T\0x|Ar\0|\0Al|"sv, Forms::Both, {Outcome::Playing, L"T", L"Ar", L""}},
    {"code page 1252 widens 0x80 to the euro sign", u"ZUNE|a|b|c|\x80|\xE9t\xE9|\xFF|"sv, Forms::Both,
     {Outcome::Playing, L"\u20AC", L"\u00E9t\u00E9", L"\u00FF"}, code_page::kWesternEuropean},
    // Fewer separators than a playing announcement: positions wrap to index 1.
    {"bare tag", u"ZUNE"sv, Forms::Both, {Outcome::Playing, L"UNE", L"UNE", L"UNE"}},
    {"two separators", u"ZUNE|a|b"sv, Forms::Both, {Outcome::Playing, L"UNE", L"a", L"b"}},
    {"five separators", u"ZUNE|a|b|c|T|Ar"sv, Forms::Both, {Outcome::Playing, L"T", L"Ar", L"UNE"}},
    {"four separators and one more backslash", u"ZUNE|a\\b|c|d|T"sv, Forms::Both,
     {Outcome::Playing, L"T", L"UNE", L"a\\b"}},
    // UTF-16 text: only the low byte of each code unit is kept.
    {"a unit above U+00FF keeps its low byte", u"ZUNE|a|b|c|T|\u0141r|Al|"sv, Forms::Utf16Only,
     {Outcome::Playing, L"T", L"Ar", L"Al"}},
    {"a unit with a NUL low byte ends the title", u"ZUNE|a|b|c|T\u0100x|Ar|Al|"sv, Forms::Utf16Only,
     {Outcome::Playing, L"T", L"Ar", L"Al"}},
    {"a unit with low byte 0x5C counts towards a stop", u"ZUNE|a|b|c\u015Cd"sv, Forms::Utf16Only, {Outcome::Stopped}},
    {"a unit with low byte 0x5C and a 0 is a separator", u"ZUNE|a|b|c|T\u015C0Ar|Al|"sv, Forms::Utf16Only,
     {Outcome::Playing, L"T", L"Ar", L"Al"}},
};

// Blocks that are not the plain 8-bit or UTF-16 form of a text.
struct ByteCase {
    const char* name;
    std::string_view bytes;
    Expected expected;
};

inline constexpr ByteCase kByteCases[] = {
    {"empty block", ""sv, {Outcome::NoNotice}},
    {"a byte-order mark makes the second byte non-zero", "\xFF\xFEZ\0U\0N\0E\0"sv, {Outcome::NoNotice}},
    {"an odd byte count ends with a final low byte",
     "Z\0U\0N\0E\0\\\0000\0a\0\\\0000\0b\0\\\0000\0c\0\\\0000\0T\0\\\0000\0A\0r\0\\\0000\0A\0l"sv,
     {Outcome::Playing, L"T", L"Ar", L"Al"}},
    {"units after the terminating NUL are still counted",
     "Z\0U\0N\0E\0\\\0000\0a\0\\\0000\0b\0\0\0\\\0000\0c\0\\\0000\0"sv, {Outcome::Stopped}},
    {"units after the terminating NUL are still narrowed",
     "Z\0U\0N\0E\0\\\0000\0a\0\\\0000\0b\0\\\0000\0c\0\\\0000\0T\0\\\0000\0A\0r\0\0\0\\\0000\0A\0l\0\0\0"sv,
     {Outcome::Playing, L"T", L"Ar", L"Al"}},
};

}  // namespace parser_cases
