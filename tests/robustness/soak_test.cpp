// Four players at once: four sender processes, 25,000 mixed announcements
// each, to the running TrackBeacon.exe. The program must answer every one
// with 0, stay alive, and afterwards the status key must hold the last
// announcement it accepted. Each sender ends with a playing announcement of
// its own; the one accepted last overall is the last of some sender, so the
// key must hold one of those four, whole and unmixed.
#include "payload_mix.h"
#include "soak_final.h"
#include "support/copy_data.h"
#include "support/exit_codes.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr unsigned kSenderCount = 4;
constexpr long kAnnouncementsPerSender = 25'000;
constexpr unsigned kFirstSeed = 1001;
// Generous: the whole soak takes well under a minute on the development
// machine; a sender still running after this is hung.
constexpr DWORD kSoakPatienceMs = 15 * 60 * 1000;
constexpr wchar_t kSenderFileName[] = L"soak_sender.exe";

TEST(Soak, FourSendersAtOnceLeaveTheLastAcceptedAnnouncement)
{
    status_key::Delete();
    process::Guard program = process::Start(process::ProgramPath());
    const HWND receiver = process::WaitForWindow(program);
    ASSERT_NE(receiver, nullptr);

    std::vector<process::Guard> senders;
    std::vector<HANDLE> handles;
    for (unsigned s = 0; s < kSenderCount; ++s) {
        process::StartOptions options;
        options.arguments = std::to_wstring(reinterpret_cast<std::uintptr_t>(receiver)) + L" " +
                            std::to_wstring(kFirstSeed + s) + L" " + std::to_wstring(kAnnouncementsPerSender);
        senders.push_back(process::Start(process::BinFolder() + kSenderFileName, options));
        ASSERT_TRUE(senders.back()) << "sender " << s << " did not start";
        handles.push_back(senders.back().handle());
    }
    ASSERT_EQ(WaitForMultipleObjects(kSenderCount, handles.data(), TRUE, kSoakPatienceMs), WAIT_OBJECT_0)
        << "the senders did not finish within " << kSoakPatienceMs / 60000 << " min";

    for (unsigned s = 0; s < kSenderCount; ++s) {
        DWORD exitCode = 0;
        GetExitCodeProcess(senders[s].handle(), &exitCode);
        EXPECT_EQ(exitCode, exit_code::kAllAnswered) << "sender " << kFirstSeed + s
                                << " saw an answer other than 0 or none (its output has the details)";
    }
    ASSERT_TRUE(program.Running()) << "TrackBeacon ended during the soak";
    ASSERT_TRUE(IsWindow(receiver)) << "TrackBeacon's window is gone";

    const std::wstring title = status_key::StoredString(kTitleValueName);
    bool matched = false;
    for (unsigned s = 0; s < kSenderCount; ++s) {
        const unsigned seed = kFirstSeed + s;
        if (title == soak_final::Wide(soak_final::Title(seed))) {
            SCOPED_TRACE("the last announcement of sender " + std::to_string(seed));
            EXPECT_STATUS(1, soak_final::Wide(soak_final::Title(seed)), soak_final::Wide(soak_final::Artist(seed)),
                          soak_final::Wide(soak_final::Album(seed)));
            matched = true;
        }
    }
    EXPECT_TRUE(matched) << "the title \"" << text::Narrow(title)
                         << "\" is not the last announcement of any sender";

    // And the program goes on as before.
    EXPECT_EQ(copy_data::SendWithin(receiver, payload::Utf16(u"ZUNE|Music|1|{0}|After|The|Soak|")),
              std::optional<LRESULT>(0));
    EXPECT_STATUS(1, L"After", L"The", L"Soak");
    EXPECT_EQ(copy_data::SendWithin(receiver, payload::Utf16(u"ZUNE|Music|0||")), std::optional<LRESULT>(0));
    EXPECT_STATUS(0, L"", L"", L"");
    status_key::Delete();
}

}  // namespace
