// The payload parser, run from the shared table of announcements, beside the
// plain reading of the format that the fuzzer holds it to: both must give
// every row. Under Wine the widening is the real MultiByteToWideChar, pinned
// to code page 1252 by this test's registration; on the host the same table
// runs under AddressSanitizer and UBSan.
#include "notice_parser.h"
#include "parser_cases.h"
#include "reference_parser.h"
#include "support/code_page.h"
#include "support/payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace parser_cases;

namespace {

using ParseFunction = std::optional<PlaybackNotice> (*)(const void* data, std::uint32_t byteCount);

// The name goes into SCOPED_TRACE, so a failing row tells which of the two readings missed the
// table's answer.
struct Parser {
    const char* name;
    ParseFunction parse;
};

// The order matters: the one-argument Parse below takes the program's parser by its index, 0.
const Parser kParsers[] = {
    {"program's parser", ParseNotice},
    {"plain reading", reference::Parse},
};

std::optional<PlaybackNotice> Parse(const Parser& parser, std::string_view bytes)
{
    // A copy of exactly the block's size, so that AddressSanitizer sees any
    // read past its end.
    const std::vector<char> block(bytes.begin(), bytes.end());
    // For the "empty block" row the vector is empty, so data() may be null here, with a count of
    // 0.
    return parser.parse(block.data(), static_cast<std::uint32_t>(block.size()));
}

std::optional<PlaybackNotice> Parse(std::string_view bytes)
{
    return Parse(kParsers[0], bytes);
}

// Returns void because the ASSERT macros need it. They leave only this function, before an empty
// optional is dereferenced, and the caller goes on to its next row.
void ExpectNotice(const std::optional<PlaybackNotice>& notice, const Expected& expected)
{
    switch (expected.outcome) {
    case Outcome::NoNotice:
        EXPECT_FALSE(notice.has_value());
        // There is no notice to compare fields of, so this case must not reach the comparisons
        // below.
        return;
    case Outcome::Stopped:
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->kind, NoticeKind::Stopped);
        // A stop goes on to the comparisons too: its row leaves the three texts empty, so a stop
        // that carries any text fails.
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
    // A problem with the pin ends the test before any row is compared or skipped.
    ASSERT_EQ(code_page::PinProblem(), "");
    int skipped = 0;
    for (const TextCase& row : kTextCases) {
        // Looks at the low byte alone, since that is all the parser keeps of a unit: U+0141 gives
        // 0x41 and needs no code page, while U+00E9 gives 0xE9 and does.
        const bool highByte =
            std::any_of(row.text.begin(), row.text.end(), [](char16_t unit) { return (unit & 0xFF) > 0x7F; });
        EXPECT_TRUE(!highByte || row.codePage != code_page::kAny)
            << row.name << ": a row with a byte above 0x7F names the code page it is written for";
        if (!code_page::Holds(row.codePage)) {
            ++skipped;
            continue;
        }
        for (const Parser& parser : kParsers) {
            // The Utf16Only rows hold units above U+00FF, such as U+0141, which a single byte
            // cannot carry.
            if (row.forms == Forms::Both) {
                // Lives only to the end of this block, so the UTF-16 check below does not report
                // the 8-bit trace as well.
                SCOPED_TRACE(std::string(row.name) + " (8-bit, " + parser.name + ")");
                ExpectNotice(Parse(parser, payload::EightBit(row.text)), row.expected);
            }
            SCOPED_TRACE(std::string(row.name) + " (UTF-16LE, " + parser.name + ")");
            ExpectNotice(Parse(parser, payload::Utf16(row.text)), row.expected);
        }
    }
    // Comes after the loop so that the rows that do fit this code page have all been checked. A
    // failure among them still counts as a failure, not as a skip.
    if (skipped > 0) {
        GTEST_SKIP() << "skipped " << skipped << " of the rows: they are written for another ANSI code page than "
                     << code_page::Active() << ", this process's";
    }
}

// Needs no code page check: the one row with bytes above 0x7F expects no notice, so no widened
// text depends on the page.
TEST(ParseNotice, ByteCases)
{
    for (const ByteCase& row : kByteCases) {
        for (const Parser& parser : kParsers) {
            SCOPED_TRACE(std::string(row.name) + " (" + parser.name + ")");
            ExpectNotice(Parse(parser, row.bytes), row.expected);
        }
    }
}

TEST(ParseNotice, NullBlockIsNoAnnouncement)
{
    // The count is not 0, so the null pointer itself has to be noticed. Only the program's parser
    // is asked, because reference::Narrow reads the second byte of any block longer than two.
    EXPECT_FALSE(ParseNotice(nullptr, 64).has_value());
}

TEST(ParseNotice, LongFieldsAreKeptWhole)
{
    // 1,048,576 units, so more than 2 MiB as UTF-16. The album is checked as well as the title, to
    // show that the separators after the long field are still found.
    const std::u16string title(1u << 20, u'x');
    const auto notice = Parse(payload::Utf16(u"ZUNE|a|b|c|" + title + u"|Ar|Al|"));
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->title, std::wstring(title.size(), L'x'));
    EXPECT_EQ(notice->album, L"Al");
}

// More backslashes than a byte-wide counter holds.
constexpr std::size_t kManyBackslashes = 260;
// In an 8-bit counter 260 would wrap to 4, which is exactly the count that means a stop.
const std::string kBackslashRun(kManyBackslashes, '\\');

TEST(NarrowPayload, StrideAndBackslashCount)
{
    struct Row {
        const char* name;
        std::string_view bytes;
        std::string_view text;
        std::uint32_t backslashCount;
    };
    using namespace std::string_view_literals;
    // A named string, as are the two runs used beside it, because the rows hold only views and a
    // temporary would be gone before the loop. The payload ends in a NUL unit, which narrowing
    // keeps, hence the extra NUL in the expected text.
    const std::string backslashUnits = payload::Utf16(std::u16string(kManyBackslashes, u'\\'));
    const std::string backslashRunWithNul = kBackslashRun + std::string(1, '\0');
    // Stride 2 needs more than two bytes and a zero second byte: "A\0" stays two bytes, while
    // "A\0B" is read at offsets 0 and 2 and gives "AB". The sv suffix keeps the embedded NULs
    // within each literal's length.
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
        {"more backslashes than a byte counts", kBackslashRun, kBackslashRun, kManyBackslashes},
        {"more backslash units than a byte counts", backslashUnits, backslashRunWithNul, kManyBackslashes},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<char> block(row.bytes.begin(), row.bytes.end());
        const auto byteCount = static_cast<std::uint32_t>(block.size());
        const NarrowedText narrowed = NarrowPayload(block.data(), byteCount);
        EXPECT_EQ(narrowed.text, row.text) << "program's parser";
        EXPECT_EQ(narrowed.backslashCount, row.backslashCount) << "program's parser";
        const reference::Narrowed plain = reference::Narrow(block.data(), byteCount);
        EXPECT_EQ(plain.text, row.text) << "plain reading";
        EXPECT_EQ(plain.backslashCount, row.backslashCount) << "plain reading";
    }
}

}  // namespace
