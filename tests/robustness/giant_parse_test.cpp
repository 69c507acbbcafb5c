// Giant announcements straight to the parser on the host, under the
// sanitizers: read whole, within the block, or dropped.
#include "giant_shapes.h"
#include "notice_parser.h"

#include <gtest/gtest.h>

namespace {

TEST(GiantPayloads, ParsedWholeOnTheHost)
{
    for (const giant::Shape& shape : giant::kShapes) {
        const std::size_t byteCount = giant::SizeFor(shape, giant::kInProcessByteCount);
        SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(byteCount) + " bytes");
        const std::string block = shape.make(byteCount);
        // The expected result below is worked out from byteCount, so a block of another size would
        // be held to the wrong answer. A failed ASSERT ends the whole test, and the shapes after
        // it are not run.
        ASSERT_EQ(block.size(), byteCount);
        const auto notice = ParseNotice(block.data(), static_cast<std::uint32_t>(block.size()));
        const giant::Expected expected = shape.expected(byteCount);
        if (expected.outcome == giant::Outcome::NoNotice) {
            EXPECT_FALSE(notice.has_value());
            // The notice is empty here, so the checks below must not dereference it.
            continue;
        }
        ASSERT_TRUE(notice.has_value()) << "dropped: only a payload whose memory cannot be had may be";
        EXPECT_EQ(notice->kind,
                  expected.outcome == giant::Outcome::Stopped ? NoticeKind::Stopped : NoticeKind::Playing);
        // Lengths are compared with EXPECT_EQ, which prints two numbers. The texts below go
        // through EXPECT_TRUE, so that a mismatch does not print giant strings into the log.
        EXPECT_EQ(notice->title.size(), expected.title.size());
        EXPECT_TRUE(notice->title == expected.title) << "the title differs";
        EXPECT_TRUE(notice->artist == expected.artist) << "the artist differs";
        EXPECT_TRUE(notice->album == expected.album) << "the album differs";
    }
}

}  // namespace
