// The fields are widened through the code page that is active in the
// receiving process, not a fixed one. CTest runs this program once per
// locale; TRACKBEACON_TEST_ACP names the code page that locale must give.
#include "notice_parser.h"
#include "support/code_page.h"
#include "support/payload.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Row {
    UINT codePage;
    const char* name;
    std::u16string_view title;  // 8-bit bytes, one per unit
    std::wstring_view expected;
};

const Row kRows[] = {
    {1252, "euro sign", u"\x80", L"\u20AC"},
    {1252, "e acute", u"\xE9", L"\u00E9"},
    {1252, "capital A grave", u"\xC0", L"\u00C0"},
    {1251, "capital A", u"\xC0", L"\u0410"},
    {1251, "small short i", u"\xE9", L"\u0439"},
    {932, "half-width katakana", u"\xB1", L"\uFF71"},
    {932, "double-byte hiragana", u"\x82\xA0", L"\u3042"},
};

TEST(AnsiWidening, FollowsActiveCodePage)
{
    ASSERT_TRUE(code_page::Pinned().has_value()) << code_page::kPinVariable << " is not set";
    ASSERT_EQ(code_page::PinProblem(), "");
    const UINT codePage = code_page::Active();

    int checked = 0;
    for (const Row& row : kRows) {
        if (row.codePage != codePage) {
            continue;
        }
        SCOPED_TRACE(row.name);
        const std::string bytes = payload::EightBit(u"ZUNE|a|b|c|" + std::u16string(row.title) + u"|Ar|Al|");
        const auto notice = ParseNotice(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->title, row.expected);
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no rows for code page " << codePage;
}

}  // namespace
