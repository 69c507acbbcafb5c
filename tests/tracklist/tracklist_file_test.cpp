// The tracklist file under Wine: what a round of appends writes and mends,
// and what readers read back, from the end of files large and small.
#include "support/files.h"
#include "tracklist/tracklist_lines.h"

#include "tail_scan.h"
#include "tracklist_append.h"
#include "tracklist_format.h"
#include "tracklist_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tracklist_lines::Numbered;

// Tests take Numbered(count) as the line that follows these, so a higher index has to mean a later
// start.
std::vector<TrackLine> NumberedLines(std::size_t count)
{
    std::vector<TrackLine> lines;
    for (std::size_t index = 0; index < count; ++index) {
        lines.push_back(Numbered(index));
    }
    return lines;
}

// Leaves out the mark and the header, so a test can put FileStart() before the records or add
// damaged bytes after them.
std::string Records(const std::vector<TrackLine>& lines)
{
    std::string bytes;
    for (const TrackLine& line : lines) {
        bytes += LineRecord(line);
    }
    return bytes;
}

class TracklistFile : public testing::Test {
protected:
    // Has to be declared before path_, whose initializer asks it for the folder; members are
    // initialized in the order of their declaration. The file itself does not exist until a test
    // writes it.
    files::TempFolder folder_{L"tracklist"};
    const std::wstring path_ = folder_.path() + L"\\tracklist.csv";
};

TEST_F(TracklistFile, NewFileHasTheMarkTheHeaderAndOneRecordPerLine)
{
    const std::vector<TrackLine> lines = {
        {tracklist_lines::kFirstStart, L"Motörhead", L"Ace of Spades", L"Ace of Spades"},
        {tracklist_lines::kFirstStart + std::chrono::seconds{169}, L"A, B & \"C\"", L"=cmd|' /C calc'!A0",
         L"two\r\nlines"},
    };
    const AppendResult result = AppendLines(path_, lines);
    EXPECT_EQ(result.error, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(result.doneCount, 2u);
    // Compared byte for byte, so the order of the fields, the UTF-8 form and the CR LF line ends
    // are all fixed here. The second start is 169 seconds, or 2:49, after the first: 16:30:05
    // becomes 16:32:54.
    EXPECT_EQ(files::ReadWholeFile(path_),
              "\xEF\xBB\xBF"
              "started,artist,title,album\r\n"
              "2026-12-18T16:30:05Z,\"Mot\xC3\xB6rhead\",\"Ace of Spades\",\"Ace of Spades\"\r\n"
              "2026-12-18T16:32:54Z,\"A, B & \"\"C\"\"\",\"=cmd|' /C calc'!A0\",\"two\r\nlines\"\r\n");
    const TracklistRead read = ReadAllLines(path_);
    EXPECT_EQ(read.lines, lines);
    EXPECT_EQ(read.unreadableCount, 0u);
}

TEST_F(TracklistFile, LinesAlreadyThereAreNotWrittenAgain)
{
    const std::vector<TrackLine> lines = NumberedLines(3);
    ASSERT_EQ(AppendLines(path_, lines).error, DWORD{ERROR_SUCCESS});
    // Another keeper of the file, a round behind: the same lines, and one
    // older than the newest.
    const std::vector<TrackLine> again = {lines[2], lines[1], Numbered(3)};
    const AppendResult result = AppendLines(path_, again);
    // Lines found to be in the file already count as done too: three are done, though just one is
    // written and the file grows from three lines to four.
    EXPECT_EQ(result.doneCount, 3u);
    EXPECT_EQ(ReadAllLines(path_).lines, NumberedLines(4));
}

// Power lost in the middle of a write leaves any part of the last record.
// Whatever part it is, the next round cuts it and appends after the whole
// record before it.
TEST_F(TracklistFile, AHalfLineIsCutWhereverTheWriteStopped)
{
    const std::vector<TrackLine> kept = NumberedLines(6);  // the last one has line breaks in its title
    const std::string before = FileStart() + Records({kept.begin(), kept.end() - 1});
    const std::string last = LineRecord(kept.back());
    const TrackLine next = Numbered(6);
    // Runs from 1 to one byte short of the whole record. That includes a record lacking just its
    // CR LF or its LF: its last field is quoted, and it is still cut, not completed.
    for (std::size_t length = 1; length < last.size(); ++length) {
        SCOPED_TRACE("the last record cut after " + std::to_string(length) + " of its " +
                     std::to_string(last.size()) + " bytes");
        files::WriteWholeFile(path_, before + last.substr(0, length));
        const AppendResult result = AppendLines(path_, std::vector<TrackLine>{next});
        ASSERT_EQ(result.error, DWORD{ERROR_SUCCESS});
        // The cut is exactly the partial record, so the five whole records before it stay
        // untouched.
        EXPECT_EQ(result.cutByteCount, length);
        EXPECT_EQ(files::ReadWholeFile(path_), before + LineRecord(next));
    }
    // And the header's own write.
    const std::string start = FileStart();
    // Starts at 0, so a file that exists but is empty is covered as well: nothing is cut, and the
    // mark and header are written before the line.
    for (std::size_t length = 0; length < start.size(); ++length) {
        SCOPED_TRACE("the header cut after " + std::to_string(length) + " bytes");
        files::WriteWholeFile(path_, start.substr(0, length));
        const AppendResult result = AppendLines(path_, std::vector<TrackLine>{next});
        ASSERT_EQ(result.error, DWORD{ERROR_SUCCESS});
        EXPECT_EQ(result.cutByteCount, length);
        EXPECT_EQ(files::ReadWholeFile(path_), start + LineRecord(next));
    }
}

TEST_F(TracklistFile, LinesEditedIntoSomethingElseAreSkippedAndCounted)
{
    const std::vector<TrackLine> lines = NumberedLines(8);
    // One way to be unreadable per entry: a date in another form, three fields for four, a quote
    // inside a bare field, a quote left open, bytes that are not UTF-8, and a line with a single
    // field.
    const std::string edited[] = {
        "2026-12-18 16:30:05,\"Excel's date\",\"x\",\"y\"\r\n",
        "2026-12-18T16:30:05Z,\"three\",\"fields\"\r\n",
        "2026-12-18T16:30:05Z,Art\"ist,\"stray quote\",\"y\"\r\n",
        "2026-12-18T16:30:05Z,\"never closed,\"x\",\"y\"\r\n",
        "2026-12-18T16:30:05Z,\"\xFF\xFE not UTF-8\",\"x\",\"y\"\r\n",
        "just a note\n",
    };
    std::string bytes = FileStart();
    for (std::size_t index = 0; index < lines.size(); ++index) {
        bytes += LineRecord(lines[index]);
        if (index < std::size(edited)) {
            bytes += edited[index];
        }
    }
    files::WriteWholeFile(path_, bytes);

    const TracklistRead all = ReadAllLines(path_);
    EXPECT_EQ(all.lines, lines);
    EXPECT_EQ(all.unreadableCount, std::size(edited));
    EXPECT_EQ(ReadNewestLines(path_, 3).lines, std::vector<TrackLine>(lines.end() - 3, lines.end()));

    // Nothing of them is lost to the next round.
    const AppendResult result = AppendLines(path_, std::vector<TrackLine>{Numbered(8)});
    EXPECT_EQ(result.error, DWORD{ERROR_SUCCESS});
    // Unreadable lines that have their line end are whole lines to the writer. It cuts none of
    // them and adds the new record after the last byte.
    EXPECT_EQ(result.cutByteCount, 0u);
    EXPECT_EQ(files::ReadWholeFile(path_), bytes + LineRecord(Numbered(8)));
}

TEST_F(TracklistFile, ALastLineTypedByHandGetsItsLineEnd)
{
    // The last line has all four fields but no line end, and its last field is bare. Unlike a
    // quoted record that lacks its line end, it is kept and completed.
    const std::string typed = FileStart() + LineRecord(Numbered(0)) + "2026-12-18T16:40:00Z,Hand,Typed,Line";
    files::WriteWholeFile(path_, typed);
    const AppendResult result = AppendLines(path_, std::vector<TrackLine>{Numbered(1)});
    EXPECT_EQ(result.cutByteCount, 0u);
    // Just the CR LF is added. The given line is older than the typed 16:40:00, so it is not
    // written.
    EXPECT_EQ(files::ReadWholeFile(path_), typed + "\r\n");
    EXPECT_EQ(result.newest, (TrackLine{*ParseStoredTime("2026-12-18T16:40:00Z"), L"Hand", L"Typed", L"Line"}))
        << "the typed line is newer than the one given, which is not written";
}

TEST_F(TracklistFile, AFileThatIsNoTracklistIsLeftAsItIs)
{
    // The last line also lacks its line end, so the test shows that a file with another header is
    // neither mended nor added to.
    const std::string foreign = "name,score\r\nAda,3";
    files::WriteWholeFile(path_, foreign);
    const AppendResult result = AppendLines(path_, std::vector<TrackLine>{Numbered(0)});
    EXPECT_TRUE(result.foreign);
    EXPECT_NE(result.error, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(result.doneCount, 0u);
    EXPECT_EQ(files::ReadWholeFile(path_), foreign);
    EXPECT_TRUE(ReadAllLines(path_).foreign);
}

TEST_F(TracklistFile, AMissingFileReadsAsAnEmptyList)
{
    const TracklistRead read = ReadNewestLines(path_, 10);
    // A missing file is no error to a reader, so the error code does not tell it from a list
    // without lines.
    EXPECT_EQ(read.error, DWORD{ERROR_SUCCESS});
    EXPECT_TRUE(read.lines.empty());
}

// 100,000 lines: the newest are read from the end, in a window of their
// size, not the file's.
TEST_F(TracklistFile, TheNewestLinesOfALargeFileAreReadFromItsEnd)
{
    constexpr std::size_t kLineCount = 100'000;
    const std::vector<TrackLine> lines = NumberedLines(kLineCount);
    const std::string bytes = FileStart() + Records(lines);
    files::WriteWholeFile(path_, bytes);

    // Bounds far above what lines of the usual size need, and far below
    // the file's 6 MB.
    constexpr std::size_t kSmallRead = 16 * 1024;
    constexpr std::size_t kLargeRead = 1024 * 1024;
    struct Case {
        std::size_t count;
        std::size_t maxByteCount;  // read at most
    };
    // The records take about 60 bytes each, so ten need some 600 bytes and a thousand some 60 KB;
    // a reader that went through the whole file would break both bounds.
    for (const Case c : {Case{10, kSmallRead}, Case{1000, kLargeRead}}) {
        SCOPED_TRACE("the newest " + std::to_string(c.count));
        const TracklistRead read = ReadNewestLines(path_, c.count);
        EXPECT_EQ(read.lines, std::vector<TrackLine>(lines.end() - static_cast<std::ptrdiff_t>(c.count), lines.end()));
        EXPECT_LE(read.byteCount, c.maxByteCount) << "of a file of " << bytes.size() << " bytes";
    }

    // Since the start of the tenth newest: the line before it still
    // played then, so it comes first.
    const TracklistRead since = ReadLinesSince(path_, lines[kLineCount - 10].started, 1000);
    // Eleven lines: the ten from the given start on, and the one before them.
    EXPECT_EQ(since.lines, std::vector<TrackLine>(lines.end() - 11, lines.end()));
    EXPECT_LE(since.byteCount, kSmallRead);
    EXPECT_FALSE(since.more);

    // From the first line on there are 100,000 lines, over the limit of 1000. The result is then
    // no lines at all with more set, not a part of them, and the reading has to stop long before
    // the start of the file.
    const TracklistRead tooMany = ReadLinesSince(path_, lines[0].started, 1000);
    EXPECT_TRUE(tooMany.more);
    EXPECT_TRUE(tooMany.lines.empty());
    EXPECT_LE(tooMany.byteCount, kLargeRead);
}

TEST_F(TracklistFile, ALineLongerThanTheFirstWindowIsStillRead)
{
    std::vector<TrackLine> lines = NumberedLines(3);
    // Quotes are doubled in the record, so this title alone takes six times the first window.
    lines[1].title = std::wstring(3 * kFirstTailByteCount, L'"');
    // A first window from the end sees almost nothing but line breaks that lie inside quotes, and
    // none of them may be taken for the end of a record.
    lines[2].title = L"x\r\n" + std::wstring(2 * kFirstTailByteCount, L'\n');
    ASSERT_EQ(AppendLines(path_, lines).error, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(ReadNewestLines(path_, 2).lines, std::vector<TrackLine>(lines.begin() + 1, lines.end()));
    // The writer has to find the start of that long last line as well; if it took the line for a
    // broken one, it would cut it.
    EXPECT_EQ(AppendLines(path_, std::vector<TrackLine>{Numbered(3)}).cutByteCount, 0u);
}

}  // namespace
