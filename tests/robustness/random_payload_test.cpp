// A few thousand random and damaged announcements through the real window of
// TrackBeacon.exe: every one is answered with 0, the program keeps running,
// and the ordinary announcement after them is written as usual.
#include "payload_mix.h"
#include "support/copy_data.h"
#include "support/process.h"
#include "support/status_key.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Split evenly between the rows of the test, so 2,000 payloads for each of the two.
constexpr int kPayloadCount = 4000;
constexpr int kAliveCheckEvery = 250;
constexpr unsigned kSeed = 20261218;

struct Row {
    const char* name;
    std::string (*make)(payload_mix::Random&);
};

TEST(RandomPayloads, KeepTheProgramRunning)
{
    const Row rows[] = {
        {"random bytes", payload_mix::RandomBytes},
        {"damaged announcements", payload_mix::Mutated},
    };
    // A failed ASSERT leaves the test before the closing Delete, so a status left by such a run
    // could otherwise satisfy the final check.
    status_key::Delete();
    process::Guard program = process::Start(process::ProgramPath());
    const HWND receiver = process::WaitForWindow(program);
    ASSERT_NE(receiver, nullptr);

    // Both rows draw from this one generator, so changing the count or order of the first row also
    // changes every damaged announcement of the second.
    payload_mix::Random random(kSeed);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ", seed " + std::to_string(kSeed));
        int wrongAnswers = 0;
        for (int i = 0; i < kPayloadCount / 2; ++i) {
            const std::string bytes = row.make(random);
            const auto answer = copy_data::SendWithin(receiver, bytes);
            // A missing answer also differs from 0 and is counted. Every wrong answer counts, but
            // only the first five of a row are printed.
            if (answer != std::optional<LRESULT>(0) && ++wrongAnswers <= 5) {
                ADD_FAILURE() << "payload " << i << (answer ? " answered other than 0" : " got no answer") << " ("
                              << payload_mix::Describe(bytes) << ")";
            }
            // With 2,000 payloads this checks at 0, 250 and so on up to 1750, and at once after a
            // missing answer, so that a dead program doesn't cost a wait for each remaining
            // payload.
            if (i % kAliveCheckEvery == 0 || !answer) {
                ASSERT_TRUE(program.Running())
                    << "TrackBeacon ended by payload " << i << " (" << payload_mix::Describe(bytes) << ")";
            }
        }
        EXPECT_EQ(wrongAnswers, 0);
    }
    // Covers the payloads after 1750 of the last row, which no periodic check follows.
    ASSERT_TRUE(program.Running());
    ASSERT_TRUE(IsWindow(receiver));

    EXPECT_EQ(copy_data::SendWithin(receiver, payload::Utf16(u"ZUNE|Music|1|{0}|After|Random|Payloads|")),
              std::optional<LRESULT>(0));
    EXPECT_STATUS(1, L"After", L"Random", L"Payloads");
    status_key::Delete();
}

}  // namespace
