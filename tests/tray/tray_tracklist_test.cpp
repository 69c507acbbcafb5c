// The tracklist the tray keeps: on by default, in the local application
// data folder, a line for each track start, served by its server
// (/history.json), set aside by Keep the tracklist (a choice that lasts
// across a restart), and opened by Open the tracklist in the program that
// opens CSV files.
#include "announcement.h"
#include "delivery.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"
#include "tray/tray_drive.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using tray::State;

// A checked entry carries the suffix " [checked]" in the state, so a match with the bare text also
// proves that the entry is unchecked.
constexpr wchar_t kKeep[] = L"Keep the tracklist";
constexpr wchar_t kOpen[] = L"Open the tracklist";
constexpr wchar_t kCsvKey[] = L".csv";
constexpr wchar_t kCsvClass[] = L"TrackBeacon.TestCsv";
constexpr wchar_t kCsvCommandKey[] = L"TrackBeacon.TestCsv\\shell\\open\\command";
constexpr wchar_t kRecordVariable[] = L"TRACKBEACON_URL_RECORD";

// A result other than Delivered fails the test without stopping it. Artist and album are fixed, so
// the title alone tells the tracks apart.
void Announce(const std::wstring& title)
{
    EXPECT_EQ(DeliverPayload(Utf16Payload(PlayingAnnouncement(title, L"The Lamplighters", L"Signals"))),
              DeliveryResult::Delivered);
}

// Searches again one place after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa", at 0 and at 1.
std::size_t CountOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// CSV files open in the recorder while the object lives; the prefix's own
// association comes back after.
class CsvHandler {
public:
    // Must be constructed before the tray starts: the tray, and the recorder it opens, take the
    // record path from the environment they inherit from this process.
    explicit CsvHandler(const std::wstring& recordPath)
    {
        wchar_t value[256] = {};
        DWORD byteCount = sizeof(value);
        if (RegGetValueW(HKEY_CLASSES_ROOT, kCsvKey, nullptr, RRF_RT_REG_SZ, nullptr, value, &byteCount) ==
            ERROR_SUCCESS) {
            previous_ = value;
        }
        Set(kCsvKey, kCsvClass);
        // The quotes keep a program folder or a CSV path with spaces in one piece; the recorder
        // records only its first argument.
        Set(kCsvCommandKey, L"\"" + process::BinFolder() + L"url_recorder.exe\" \"%1\"");
        SetEnvironmentVariableW(kRecordVariable, recordPath.c_str());
    }
    CsvHandler(const CsvHandler&) = delete;
    CsvHandler& operator=(const CsvHandler&) = delete;
    // Puts back the .csv class that the constructor found, or removes the value when it found
    // none. The class tree is the test's own and goes whole, command included.
    ~CsvHandler()
    {
        SetEnvironmentVariableW(kRecordVariable, nullptr);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kCsvClass);
        if (previous_.has_value()) {
            Set(kCsvKey, *previous_);
        } else {
            RegDeleteKeyValueW(HKEY_CLASSES_ROOT, kCsvKey, nullptr);
        }
    }

private:
    static void Set(const wchar_t* key, const std::wstring& value)
    {
        // The size of a REG_SZ is in bytes and counts the closing NUL: a value of five letters is
        // stored as (5 + 1) * 2 = 12 bytes.
        RegSetKeyValueW(HKEY_CLASSES_ROOT, key, nullptr, REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    std::optional<std::wstring> previous_;
};

TEST(TrayTracklist, KeepsEachTrackServesItAndSetsItAsideWhenAsked)
{
    // These are destroyed in reverse order, so the handler gives the association back before the
    // registry object goes, and the record's folder outlives the handler.
    tray::CleanRegistry registry;
    tray::TrayCopy copy;
    files::TempFolder scratch(L"tray-tracklist");
    const std::wstring record = scratch.path() + L"\\opened.txt";
    CsvHandler handler(record);
    const process::StartedProgram program = process::StartProgram();
    ASSERT_NE(program.receiver, nullptr);
    std::wstring path;
    {
        // Port 0 lets the server take any free port, so the test learns the real one from the
        // overlay address.
        tray::RunningTray running(copy.path(), L"--port 0 --no-media --no-relay");
        State state = running.WaitFor([](const State& s) { return s.One(L"overlay").starts_with(L"http://"); },
                                      "the tray did not serve");
        path = state.One(L"tracklist");
        EXPECT_NE(path.find(L"\\TrackBeacon\\tracklist.csv"), std::wstring::npos) << text::Narrow(path);
        EXPECT_EQ(state.MenuItem(kKeep), std::wstring(kKeep) + L" [checked]") << "on by default";
        const unsigned short port = tray::PortOf(state.One(L"overlay"));

        // Each title must reach the tooltip before the next is announced, so the file is read only
        // after both tracks were handled.
        for (const wchar_t* title : {L"First Light", L"Second Wind"}) {
            Announce(title);
            running.WaitFor([&](const State& s) { return s.Tip() == std::wstring(L"The Lamplighters - ") + title; },
                            "the tooltip did not follow " + text::Narrow(title));
        }
        // Written before the window heard of the track.
        const std::string kept = files::ReadWholeFile(path).value_or("");
        EXPECT_EQ(CountOf(kept, "First Light"), 1u) << kept;
        EXPECT_EQ(CountOf(kept, "Second Wind"), 1u) << kept;
        const std::string history = tray::HttpGet(port, "/history.json?limit=2");
        EXPECT_LT(history.find("Second Wind"), history.find("First Light")) << "newest first: " << history;

        state = running.WaitFor([](const State& s) { return s.MenuItem(kOpen) == kOpen; }, "Open is greyed");
        running.Command(ID_TRAY_OPEN_TRACKLIST);
        // The recorder writes UTF-16 units with no byte order mark and no NUL, so the length comes
        // from the byte count: 120 bytes are 60 units.
        const auto bytes = process::PollFor([&] { return files::ReadWholeFile(record); }, "the CSV was not opened");
        const std::wstring opened = bytes.has_value() ? std::wstring(reinterpret_cast<const wchar_t*>(bytes->data()),
                                                                     bytes->size() / sizeof(wchar_t))
                                                      : L"";
        EXPECT_EQ(CompareStringOrdinal(opened.c_str(), -1, path.c_str(), -1, TRUE), CSTR_EQUAL)
            << text::Narrow(opened) << " opened, not " << text::Narrow(path);

        running.Command(ID_TRAY_KEEP_TRACKLIST);
        running.WaitFor([](const State& s) { return s.MenuItem(kKeep) == kKeep; }, "Keep did not turn off");
        Announce(L"Third Time");
        // A kept line is written before the tooltip changes, so once the new title shows, its
        // absence from the file means that it was left out and not that it is late.
        running.WaitFor([](const State& s) { return s.Tip() == L"The Lamplighters - Third Time"; },
                        "the tooltip did not follow the third track");
        EXPECT_EQ(CountOf(files::ReadWholeFile(path).value_or(""), "Third Time"), 0u) << "kept while turned off";
    }
    {
        // The same copy and registry are used again, so Keep can only be off here because the
        // choice was stored.
        SCOPED_TRACE("after a restart");
        tray::RunningTray running(copy.path(), L"--port 0 --no-media --no-relay");
        State state = running.WaitFor([](const State& s) { return s.One(L"overlay").starts_with(L"http://"); },
                                      "the tray did not serve");
        EXPECT_EQ(state.MenuItem(kKeep), kKeep);
        running.Command(ID_TRAY_KEEP_TRACKLIST);
        running.WaitFor([](const State& s) { return s.MenuItem(kKeep) == std::wstring(kKeep) + L" [checked]"; },
                        "Keep did not turn on again");
        Announce(L"Fourth Wall");
        running.WaitFor([](const State& s) { return s.Tip() == L"The Lamplighters - Fourth Wall"; },
                        "the tooltip did not follow the fourth track");
        EXPECT_EQ(CountOf(files::ReadWholeFile(path).value_or(""), "Fourth Wall"), 1u);
        // The server, started again with the tracklist, serves it.
        const std::wstring overlay = running.WaitForOverlay();
        // The port is read afresh, as a server started again on port 0 may have another one.
        const std::string history = tray::HttpGet(tray::PortOf(overlay), "/history.json?limit=1");
        EXPECT_NE(history.find("Fourth Wall"), std::string::npos) << history;
    }
    // The tracklist lies outside the scratch folder, so it is removed by hand.
    DeleteFileW(path.c_str());
}

}  // namespace
