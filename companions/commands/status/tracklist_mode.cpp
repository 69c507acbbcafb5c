/*
 * Prints a kept tracklist as chapter text on the standard output and turns each outcome into an
 * exit code. The path is settled first, then the file's presence is tested, then its lines are
 * read, and only after that is the chapter text written. Messages go to the standard error stream,
 * so redirected output holds the chapters alone.
 */
#include "tracklist_mode.h"

#include "ascii_text.h"
#include "console_text.h"
#include "default_tracklist.h"
#include "error_words.h"
#include "tracklist_format.h"
#include "tracklist_reader.h"
#include "tracklist_text.h"

#include <windows.h>

#include <limits>

namespace {

constexpr wchar_t kMessagePrefix[] = L"trackbeacon-status: ";

void Say(const std::wstring& line)
{
    WriteError(kMessagePrefix + line + L"\n");
}

}  // namespace

int PrintTracklist(const StatusArguments& arguments)
{
    const std::wstring path = arguments.historyPath.empty() ? DefaultTracklistPath() : arguments.historyPath;
    if (path.empty()) {
        Say(L"this session names no local application data folder for the tray program's tracklist; "
            L"give --history FILE");
        return status_exit::kNoTracklist;
    }
    // Asked before reading so that a missing file or folder ends in kNoTracklist, while another
    // error, such as denied access, ends in kFailure.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            Say(L"no tracklist at " + path + L" yet");
            return status_exit::kNoTracklist;
        }
        Say(L"cannot read " + path + L" (" + ErrorWords(error) + L")");
        return status_exit::kFailure;
    }
    const TracklistRead read = arguments.since.has_value()
                                   ? ReadLinesSince(path, *arguments.since, std::numeric_limits<std::size_t>::max())
                                   : ReadAllLines(path);
    if (read.foreign) {
        Say(path + L" is not a tracklist: its first line is not " + AsciiWidened(kHeaderFields));
        return status_exit::kFailure;
    }
    if (read.error != ERROR_SUCCESS) {
        Say(L"cannot read " + path + L" (" + ErrorWords(read.error) + L")");
        return status_exit::kFailure;
    }
    // Skipped lines are only reported; the readable ones are still printed and the exit code stays
    // as it would be.
    if (read.unreadableCount != 0) {
        Say(std::to_wstring(read.unreadableCount) + L" lines of " + path + L" cannot be read and were skipped");
    }
    // The emptiness test must come before front(), which is undefined on an empty vector.
    const UtcSeconds since = arguments.since.has_value() ? *arguments.since
                             : read.lines.empty()         ? UtcSeconds{}
                                                          : read.lines.front().started;
    const std::wstring chapters = ChapterText(read.lines, since, true, arguments.lineTemplate);
    // Empty chapter text counts as done without a write, so a closed output matters only when
    // there is something to print.
    return chapters.empty() || WriteOut(chapters) ? status_exit::kDone : status_exit::kFailure;
}
