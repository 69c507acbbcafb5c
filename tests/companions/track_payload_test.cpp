// What the bridge sends TrackBeacon, read back by the real TrackBeacon.exe
// from its status key: 8-bit text in the ANSI code page when every character
// comes back whole, UTF-16 otherwise; no field shifts or ends early, and a
// play is never read as a stop, whatever the fields hold.
#include "notice_parser.h"
#include "delivery.h"
#include "track_payload.h"
#include "support/code_page.h"
#include "support/process.h"
#include "support/status_key.h"
#include "support/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

enum class Form { EightBit, Utf16 };

Form FormOf(const std::string& bytes)
{
    // TrackBeacon's own test: a NUL second byte in a block of more than two.
    return bytes.size() > 2 && bytes[1] == '\0' ? Form::Utf16 : Form::EightBit;
}

struct PayloadCase {
    const char* name;
    std::wstring title, artist, album;                      // as the player said them
    std::wstring storedTitle, storedArtist, storedAlbum;  // as TrackBeacon stores them
    Form form;
    std::uint32_t codePage = code_page::kAny;
};

const std::uint32_t kCyrillic = 1251;
const std::uint32_t kJapanese = 932;

TEST(TrackPayload, TrackBeaconStoresWhatThePlayerSaidAsCloseAsItCan)
{
    const PayloadCase cases[] = {
        {"plain text", L"Harbour Lights", L"The Lamplighters", L"Signals at Night", L"Harbour Lights",
         L"The Lamplighters", L"Signals at Night", Form::EightBit},
        {"\\0 in the fields goes, so that no field shifts", L"AC\\0DC", L"a\\0\\0b", L"x\\\\00y", L"ACDC", L"ab",
         L"xy", Form::EightBit},
        {"NUL in the fields goes, so that none ends early", std::wstring(L"Ti\0tle", 6), std::wstring(L"\0Ar", 3),
         L"Al", L"Title", L"Ar", L"Al", Form::EightBit},
        {"a backslash at a field's end stays", L"Back\\", L"\\Front", L"\\", L"Back\\", L"\\Front", L"\\",
         Form::EightBit},
        {"four backslashes in a title, artist and album empty: still a play", L"\\\\\\\\", L"", L"", L"\\\\\\\\",
         L"", L"", Form::EightBit},
        {"Latin text of code page 1252 whole", L"Caf\u00e9", L"Mot\u00f6rhead", L"\u00c6ther \u20ac",
         L"Caf\u00e9", L"Mot\u00f6rhead", L"\u00c6ther \u20ac", Form::EightBit, code_page::kWesternEuropean},
        // Outside the code page TrackBeacon keeps each unit's low byte: U+03A9
        // is 0xA9, the copyright sign in 1252; "Кино" is 1A 38 3D 3E.
        {"a character 1252 lacks: UTF-16", L"\u03a9mega", L"Band", L"\u041a\u0438\u043d\u043e", L"\u00a9mega",
         L"Band", L"\x1a" L"8=>", Form::Utf16, code_page::kWesternEuropean},
        // U+045C and U+0430 read as a backslash and a digit zero: a separator
        // to TrackBeacon, so both go; U+0100 reads as a NUL and goes.
        {"UTF-16 units TrackBeacon would read as a separator or a NUL go", L"x\u045c\u0430y", L"\u0100side",
         L"Al\u045c", L"xy", L"side", L"Al\\", Form::Utf16, code_page::kWesternEuropean},
        {"a lone surrogate: UTF-16", L"\xd800z", L"Ar", L"Al", L"z", L"Ar", L"Al", Form::Utf16},
        {"Cyrillic whole in code page 1251", L"\u041a\u0438\u043d\u043e", L"\u0413\u0440\u0443\u043f\u043f\u0430",
         L"\u045c\u0430", L"\u041a\u0438\u043d\u043e", L"\u0413\u0440\u0443\u043f\u043f\u0430", L"\u045c\u0430",
         Form::EightBit, kCyrillic},
        // "東京" is U+6771 U+4EAC: kept as 'q' and 0xAC, the not sign in 1251.
        {"Cyrillic beside a character 1251 lacks: UTF-16", L"\u041a\u0438\u043d\u043e \u6771\u4eac", L"Ar",
         L"Al", L"\x1a" L"8=> q\u00ac", L"Ar", L"Al", Form::Utf16, kCyrillic},
        {"Japanese whole in code page 932", L"\u6771\u4eac\u4e8b\u5909", L"Ar", L"Al",
         L"\u6771\u4eac\u4e8b\u5909", L"Ar", L"Al", Form::EightBit, kJapanese},
        // In 932 "ソ" is 83 5C: followed by '0' its second byte would be a
        // separator to TrackBeacon. As UTF-16 it is BD, half-width "ｽ" there.
        {"a double-byte character whose second byte is a backslash, before a 0", L"\u30bd0", L"Ar", L"Al",
         L"\uff7d0", L"Ar", L"Al", Form::Utf16, kJapanese},
    };

    ASSERT_EQ(code_page::PinProblem(), "");
    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);
    int skipped = 0;
    for (const PayloadCase& row : cases) {
        SCOPED_TRACE(row.name);
        if (!code_page::Holds(row.codePage)) {
            ++skipped;
            continue;
        }
        status_key::Delete();
        const std::string bytes = TrackPlayPayload(row.title, row.artist, row.album);
        EXPECT_EQ(FormOf(bytes), row.form) << "sent in the other form";
        EXPECT_EQ(DeliverPayload(bytes), DeliveryResult::Delivered);
        EXPECT_STATUS(1, row.storedTitle, row.storedArtist, row.storedAlbum);
    }

    status_key::Delete();
    EXPECT_EQ(DeliverPayload(TrackStopPayload()), DeliveryResult::Delivered);
    EXPECT_STATUS(0, L"", L"", L"");
    if (skipped > 0) {
        GTEST_SKIP() << "skipped " << skipped << " of the rows: they are written for another ANSI code page than "
                     << code_page::Active() << ", this process's";
    }
}

// Fields drawn from the units that trouble TrackBeacon's reading most: each
// beside two fixed ones, which TrackBeacon must read back exactly, wherever
// the drawn one stands and whichever form it is sent in.
TEST(TrackPayload, NoFieldShiftsAndNoPlayReadsAsAStop)
{
    const std::wstring units = std::wstring(L"\\0a\u00e9\u045c\u0430\u0100\u015c\u4e00\xd800 ", 11) + L'\0';
    constexpr int kRounds = 3000;
    constexpr std::size_t kMaxFieldUnits = 12;
    std::mt19937 random(20260114);
    std::uniform_int_distribution<std::size_t> length(0, kMaxFieldUnits);
    std::uniform_int_distribution<std::size_t> pick(0, units.size() - 1);
    const std::wstring fixed = L"Fixed";
    for (int round = 0; round < kRounds; ++round) {
        std::wstring drawn;
        for (std::size_t i = length(random); i > 0; --i) {
            drawn += units[pick(random)];
        }
        const int slot = round % 3;
        const std::string bytes = TrackPlayPayload(slot == 0 ? drawn : fixed, slot == 1 ? drawn : fixed,
                                                   slot == 2 ? drawn : fixed);
        const auto notice = ParseNotice(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        SCOPED_TRACE("field " + std::to_string(slot) + ": " + text::Narrow(drawn));
        ASSERT_TRUE(notice.has_value());
        ASSERT_EQ(notice->kind, NoticeKind::Playing);
        const std::wstring* const read[] = {&notice->title, &notice->artist, &notice->album};
        for (int other = 0; other < 3; ++other) {
            if (other != slot) {
                ASSERT_TRUE(*read[other] == fixed) << "field " << other << " read as " << text::Narrow(*read[other]);
            }
        }
        ASSERT_LE(read[slot]->size(), drawn.size());
    }
}

}  // namespace
