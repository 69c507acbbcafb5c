// The payload parser, run from the shared table of announcements. Under Wine
// the widening is the real MultiByteToWideChar with code page 1252; on the
// host the same table runs under AddressSanitizer and UBSan.
#include "notice_parser.h"
#include "parser_cases.h"
#include "support/payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace parser_cases;

namespace {

std::optional<PlaybackNotice> Parse(std::string_view bytes)
{
    // A copy of exactly the block's size, so that AddressSanitizer sees any
    // read past its end.
    const std::vector<char> block(bytes.begin(), bytes.end());
    return ParseNotice(block.data(), static_cast<std::uint32_t>(block.size()));
}

void ExpectNotice(const std::optional<PlaybackNotice>& notice, const Expected& expected)
{
    switch (expected.outcome) {
    case Outcome::NoNotice:
        EXPECT_FALSE(notice.has_value());
        return;
    case Outcome::Stopped:
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->kind, NoticeKind::Stopped);
        break;
    case Outcome::Playing:
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->kind, NoticeKind::Playing);
        break;
    }
    EXPECT_EQ(notice->title, expected.title);
    EXPECT_EQ(notice->artist, expected.artist);
    EXPECT_EQ(notice->album, expected.album);
}

TEST(ParseNotice, TextCasesInBothForms)
{
    for (const TextCase& row : kTextCases) {
        if (row.forms == Forms::Both) {
            SCOPED_TRACE(std::string(row.name) + " (8-bit)");
            ExpectNotice(Parse(payload::EightBit(row.text)), row.expected);
        }
        SCOPED_TRACE(std::string(row.name) + " (UTF-16LE)");
        ExpectNotice(Parse(payload::Utf16(row.text)), row.expected);
    }
}

TEST(ParseNotice, ByteCases)
{
    for (const ByteCase& row : kByteCases) {
        SCOPED_TRACE(row.name);
        ExpectNotice(Parse(row.bytes), row.expected);
    }
}

TEST(ParseNotice, NullBlockIsNoAnnouncement)
{
    EXPECT_FALSE(ParseNotice(nullptr, 64).has_value());
}

TEST(ParseNotice, LongFieldsAreKeptWhole)
{
    const std::u16string title(1u << 20, u'x');
    const auto notice = Parse(payload::Utf16(u"ZUNE|a|b|c|" + title + u"|Ar|Al|"));
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->title, std::wstring(title.size(), L'x'));
    EXPECT_EQ(notice->album, L"Al");
}

TEST(NarrowPayload, StrideAndBackslashCount)
{
    struct Row {
        const char* name;
        std::string_view bytes;
        std::string_view text;
        std::uint32_t backslashCount;
    };
    using namespace std::string_view_literals;
    const Row rows[] = {
        {"empty block", ""sv, ""sv, 0},
        {"one byte", "\\"sv, "\\"sv, 1},
        {"two bytes are read with stride 1", "A\0"sv, "A\0"sv, 0},
        {"three bytes with a zero second byte", "A\0B"sv, "AB"sv, 0},
        {"only the second byte decides", "AB\0\0"sv, "AB\0\0"sv, 0},
        {"high bytes are dropped", "A\0\\\x01\\\0"sv, "A\\\\"sv, 2},
        {"an odd count ends with a low byte", "A\0B\0\\"sv, "AB\\"sv, 1},
        {"a terminating NUL is kept", "A\0\\\0\0\0"sv, "A\\\0"sv, 1},
        {"bytes that are 0x5C count wherever they stand", "\\\\0\\0"sv, "\\\\0\\0"sv, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<char> block(row.bytes.begin(), row.bytes.end());
        const NarrowedText narrowed = NarrowPayload(block.data(), static_cast<std::uint32_t>(block.size()));
        EXPECT_EQ(narrowed.text, row.text);
        EXPECT_EQ(narrowed.backslashCount, row.backslashCount);
    }
}

}  // namespace
