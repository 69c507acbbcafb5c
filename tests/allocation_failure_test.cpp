// An announcement whose memory cannot be had is dropped, and the next one is
// read as usual. This program replaces the global allocator with one that
// fails every request above a limit the test sets.
#include "notice_parser.h"
#include "support/payload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <new>
#include <string>

namespace {

std::size_t g_largestAllowedBytes = std::numeric_limits<std::size_t>::max();

}  // namespace

void* operator new(std::size_t byteCount)
{
    if (byteCount > g_largestAllowedBytes) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(byteCount == 0 ? 1 : byteCount)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

TEST(ParseNotice, DropsAnnouncementWhoseMemoryCannotBeHad)
{
    // A title of 64 KiB: its narrowed text is a little larger than 64 KiB, its
    // widened form four times that on this platform's wchar_t.
    const std::u16string title(64 * 1024, u'x');
    const std::string block = payload::Utf16(u"ZUNE|a|b|c|" + title + u"|Ar|Al|");
    const std::size_t narrowedBytes = block.size() / 2;

    struct Row {
        const char* name;
        std::size_t largestAllowedBytes;
    };
    const Row rows[] = {
        {"the narrowed text cannot be had", narrowedBytes - 1},
        {"the widened title cannot be had", narrowedBytes + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_largestAllowedBytes = row.largestAllowedBytes;
        const auto notice = ParseNotice(block.data(), static_cast<std::uint32_t>(block.size()));
        g_largestAllowedBytes = std::numeric_limits<std::size_t>::max();
        EXPECT_FALSE(notice.has_value());

        const auto next = ParseNotice(block.data(), static_cast<std::uint32_t>(block.size()));
        ASSERT_TRUE(next.has_value()) << "the announcement after the failed one";
        EXPECT_EQ(next->title.size(), title.size());
    }
}

}  // namespace
