// The keeper under Wine: following the status into the file, and keeping
// every line while the file is gone, held or its folder missing.
#include "support/files.h"
#include "support/process.h"
#include "tracklist/tracklist_lines.h"

#include "tracklist_format.h"
#include "tracklist_keeper.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using tracklist_lines::Numbered;
using tracklist_lines::Playing;
using tracklist_lines::Stopped;

// What a keeper told, from whichever thread it told it.
class Told {
public:
    // Takes the same lock as the getters, since a keeper may call this while the test's own thread
    // is reading.
    void Notice(const TracklistNotice& notice)
    {
        const std::lock_guard lock(mutex_);
        notices_.push_back(notice);
    }
    void Added(const TrackLine& line)
    {
        const std::lock_guard lock(mutex_);
        added_.push_back(line);
    }
    // Copies out just the kinds, under the lock, so a test can compare or poll them while another
    // thread may still be adding notices.
    std::vector<TracklistNoticeKind> Kinds()
    {
        const std::lock_guard lock(mutex_);
        std::vector<TracklistNoticeKind> kinds;
        for (const TracklistNotice& notice : notices_) {
            kinds.push_back(notice.kind);
        }
        return kinds;
    }
    std::vector<TracklistNotice> Notices()
    {
        const std::lock_guard lock(mutex_);
        return notices_;
    }
    std::vector<TrackLine> AddedLines()
    {
        const std::lock_guard lock(mutex_);
        return added_;
    }

private:
    std::mutex mutex_;
    std::vector<TracklistNotice> notices_;
    std::vector<TrackLine> added_;
};

class TracklistKeeperTest : public testing::Test {
protected:
    // The callbacks hold a pointer to this fixture, so a keeper made from these options must end
    // before it does. The tests keep theirs as locals of the test body, which are gone before
    // told_ is.
    TracklistKeeperOptions Options()
    {
        TracklistKeeperOptions options;
        options.path = path_;
        options.notify = [this](const TracklistNotice& notice) { told_.Notice(notice); };
        options.added = [this](const TrackLine& line) { told_.Added(line); };
        return options;
    }

    // Reads the file itself rather than asking the keeper, and fails the test on an unreadable
    // record, so a damaged line cannot pass as one that is merely absent.
    std::vector<TrackLine> FileLines()
    {
        const TracklistRead read = ReadAllLines(path_);
        EXPECT_EQ(read.unreadableCount, 0u);
        return read.lines;
    }

    // Must stand before path_, whose initialiser calls folder_.path(): members are made in the
    // order they are declared.
    files::TempFolder folder_{L"keeper"};
    const std::wstring path_ = folder_.path() + L"\\tracklist.csv";
    Told told_;
};

TEST_F(TracklistKeeperTest, WritesALineForEachTrackStartBeforeTakingTheNext)
{
    TracklistKeeper keeper(Options());
    EXPECT_EQ(files::ReadWholeFile(path_), FileStart()) << "made with its header at the start";
    const TrackLine x = Numbered(0), y = Numbered(1);
    TrackLine resent = x;
    // Same title, artist and album, with only the time 30 seconds later: a report of the track
    // already playing, which must add no line.
    resent.started += std::chrono::seconds{30};
    keeper.Take(Playing(x));
    EXPECT_EQ(FileLines(), std::vector<TrackLine>{x}) << "written before Take returned";
    keeper.Take(Playing(resent));
    keeper.Take(Stopped(x.started + std::chrono::minutes{1}));
    // y starts one second after x, so before the stop just reported, and still gets its line: it
    // is another track.
    keeper.Take(Playing(y));
    EXPECT_EQ(FileLines(), (std::vector<TrackLine>{x, y}));
    EXPECT_EQ(told_.AddedLines(), (std::vector<TrackLine>{x, y}));
    EXPECT_EQ(keeper.Newest(1).lines, std::vector<TrackLine>{y});
    EXPECT_TRUE(told_.Kinds().empty());
}

// The inner scope ends the first keeper, so the second one starts on a file that already holds x.
// The same track reported two minutes later must be matched with that line, not added after it.
TEST_F(TracklistKeeperTest, AKeeperStartedAgainMidTrackAddsNothing)
{
    const TrackLine x = Numbered(0);
    {
        TracklistKeeper keeper(Options());
        keeper.Take(Playing(x));
    }
    TrackLine resent = x;
    resent.started += std::chrono::minutes{2};
    TracklistKeeper keeper(Options());
    keeper.Take(Playing(resent));
    EXPECT_EQ(FileLines(), std::vector<TrackLine>{x});
}

// Both keepers get every report, tray first, so watcher has to notice that the line is already in
// the file. Three reports to each must leave three lines, not six.
TEST_F(TracklistKeeperTest, TwoKeepersOfOneFileWriteEachLineOnce)
{
    TracklistKeeper tray(Options());
    TracklistKeeper watcher(Options());
    const std::vector<TrackLine> lines = {Numbered(0), Numbered(1), Numbered(2)};
    for (const TrackLine& line : lines) {
        tray.Take(Playing(line));
        watcher.Take(Playing(line));
    }
    EXPECT_EQ(FileLines(), lines);
}

TEST_F(TracklistKeeperTest, AFileDeletedOrRenamedWhileKeptIsMadeAgain)
{
    TracklistKeeper keeper(Options());
    keeper.Take(Playing(Numbered(0)));
    // Works with the keeper alive only if nothing has the file open without sharing deletion; the
    // rename below needs the same.
    ASSERT_TRUE(DeleteFileW(path_.c_str())) << "error " << GetLastError();
    keeper.Take(Playing(Numbered(1)));
    EXPECT_EQ(files::ReadWholeFile(path_), FileStart() + LineRecord(Numbered(1)));

    const std::wstring renamed = folder_.path() + L"\\renamed.csv";
    ASSERT_TRUE(MoveFileW(path_.c_str(), renamed.c_str())) << "error " << GetLastError();
    keeper.Take(Playing(Numbered(2)));
    EXPECT_EQ(files::ReadWholeFile(path_), FileStart() + LineRecord(Numbered(2)));
    EXPECT_EQ(files::ReadWholeFile(renamed), FileStart() + LineRecord(Numbered(1))) << "the renamed file is left alone";
    EXPECT_TRUE(told_.Kinds().empty());
}

TEST_F(TracklistKeeperTest, LinesWaitWhileTheFolderIsGoneAndAreWrittenWhenItIsBack)
{
    const std::wstring folder = folder_.path() + L"\\drive";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    TracklistKeeperOptions options = Options();
    options.path = folder + L"\\tracklist.csv";
    TracklistKeeper keeper(options);
    // The keeper made the file when it was constructed, and RemoveDirectoryW refuses a folder that
    // is not empty, so the file goes first.
    ASSERT_TRUE(DeleteFileW(options.path.c_str()));
    ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));

    keeper.Take(Playing(Numbered(0)));
    keeper.Take(Playing(Numbered(1)));
    EXPECT_EQ(keeper.WaitingCount(), 2u);
    EXPECT_EQ(told_.Kinds(), std::vector<TracklistNoticeKind>{TracklistNoticeKind::CannotWrite})
        << "said once, not at every failed write";
    EXPECT_EQ(keeper.Newest(10).lines, (std::vector<TrackLine>{Numbered(0), Numbered(1)}))
        << "waiting lines are read with the file's";

    // Back: written by the retry, without another status.
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The notice follows the write: both are waited for.
    const bool written = process::PollWithin(
        static_cast<DWORD>(std::chrono::milliseconds(kRetryInterval).count()) + process::kPatienceMs,
        [&] { return keeper.WaitingCount() == 0 && told_.Kinds().size() > 1; },
        "the waiting lines were not written, or not said to be");
    EXPECT_TRUE(written);
    EXPECT_EQ(files::ReadWholeFile(options.path), FileStart() + LineRecord(Numbered(0)) + LineRecord(Numbered(1)));
    EXPECT_EQ(told_.Kinds(),
              (std::vector<TracklistNoticeKind>{TracklistNoticeKind::CannotWrite, TracklistNoticeKind::WrittenAgain}));
    DeleteFileW(options.path.c_str());
    RemoveDirectoryW(folder.c_str());
}

// A program that holds the file without sharing writes (as a spreadsheet
// does while the file is open in it): lines wait, in order, up to the bound.
TEST_F(TracklistKeeperTest, LinesWaitInOrderWhileTheFileIsHeldAndTheWaitIsBounded)
{
    TracklistKeeper keeper(Options());
    // Sharing reads only makes any attempt to open the file for writing fail until this handle is
    // closed, while it can still be opened for reading.
    const HANDLE held = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    constexpr std::size_t kTaken = kMaxWaitingLines + 5;
    for (std::size_t index = 0; index < kTaken; ++index) {
        keeper.Take(Playing(Numbered(index)));
    }
    EXPECT_EQ(keeper.WaitingCount(), kMaxWaitingLines);
    // One notice of each kind, although every write failed and five lines were pushed out.
    EXPECT_EQ(told_.Kinds(),
              (std::vector<TracklistNoticeKind>{TracklistNoticeKind::CannotWrite, TracklistNoticeKind::WaitFull}));
    CloseHandle(held);

    // This line finds the file free again. The waiting lines must go in ahead of it, and it must
    // not push out a sixth one although the wait was full.
    keeper.Take(Playing(Numbered(kTaken)));
    EXPECT_EQ(keeper.WaitingCount(), 0u);
    std::vector<TrackLine> expected;
    for (std::size_t index = kTaken - kMaxWaitingLines; index <= kTaken; ++index) {
        expected.push_back(Numbered(index));
    }
    EXPECT_EQ(FileLines(), expected) << "the newest lines, in order; the oldest were dropped";
    EXPECT_EQ(told_.Kinds().back(), TracklistNoticeKind::WrittenAgain);
}

TEST_F(TracklistKeeperTest, AHalfLineFoundAtTheStartIsCutAndSaidOnce)
{
    const std::string whole = FileStart() + LineRecord(Numbered(0));
    const std::string half = LineRecord(Numbered(1)).substr(0, 30);
    files::WriteWholeFile(path_, whole + half);
    TracklistKeeper keeper(Options());
    keeper.Take(Playing(Numbered(2)));
    EXPECT_EQ(files::ReadWholeFile(path_), whole + LineRecord(Numbered(2)));
    const std::vector<TracklistNotice> notices = told_.Notices();
    // Stops the test here on any other number, as the checks below read notices[0].
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, TracklistNoticeKind::HalfLineCut);
    // For this kind of notice, count is the number of bytes cut, not of lines.
    EXPECT_EQ(notices[0].count, half.size());
}

// A file with another header is taken for somebody else's and must stay as it is, byte for byte.
// The lines are not lost over it: both wait in the keeper, and the second refusal brings no second
// notice.
TEST_F(TracklistKeeperTest, AFileThatIsNoTracklistGetsNothingAndIsSaidOnce)
{
    const std::string foreign = "name,score\r\n";
    files::WriteWholeFile(path_, foreign);
    TracklistKeeper keeper(Options());
    keeper.Take(Playing(Numbered(0)));
    keeper.Take(Playing(Numbered(1)));
    EXPECT_EQ(files::ReadWholeFile(path_), foreign);
    EXPECT_EQ(told_.Kinds(), std::vector<TracklistNoticeKind>{TracklistNoticeKind::NotATracklist});
    EXPECT_EQ(keeper.WaitingCount(), 2u);
}

}  // namespace
