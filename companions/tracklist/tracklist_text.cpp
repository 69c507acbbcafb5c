/*
 * Renders tracklist lines as template text, JSON or chapters. LineText is the common step: it
 * dresses a line up as a status report so that the status templates work on it unchanged, and the
 * other two call it for their text.
 */
#include "tracklist_text.h"

#include "ascii_text.h"
#include "chapter_lines.h"
#include "json_text.h"
#include "utc_time.h"

namespace {

std::wstring StartedText(const TrackLine& line) { return AsciiWidened(StoredTime(line.started)); }

}  // namespace

std::wstring LineText(const LineTemplate& lineTemplate, const TrackLine& line)
{
    // Filled as for a sound, running, playing status, so the template has no stopped or missing
    // state to show; the start time stands in for the time of update.
    StatusReport report;
    report.read.state = KeyState::Sound;
    report.read.status = {true, line.title, line.artist, line.album};
    report.running = true;
    report.updated = StartedText(line);
    return TemplateLine(lineTemplate, report);
}

std::wstring LineJson(const TrackLine& line, const LineTemplate& lineTemplate)
{
    return L"{\"started\":" + JsonString(StartedText(line)) + L",\"artist\":" + JsonString(line.artist) +
           L",\"title\":" + JsonString(line.title) + L",\"album\":" + JsonString(line.album) + L",\"line\":" +
           JsonString(LineText(lineTemplate, line)) + L"}";
}

std::wstring ChapterText(const std::vector<TrackLine>& lines, UtcSeconds since, bool carryOver,
                         const LineTemplate& lineTemplate)
{
    return ChapterLines(lines, since, carryOver,
                        [&lineTemplate](const TrackLine& line) { return LineText(lineTemplate, line); });
}
