// The other processes of the tracklist tests:
//   append PATH FIRST            appends numbered lines from FIRST on, one round
//                                each, until it is killed
//   hold PATH OUT READY DONE     holds the file open (sharing reads and writes,
//                                as a viewer does), sets event READY, waits for
//                                event DONE, then writes all that its handle
//                                reads to OUT
//   csv PATH                     keeps PATH through lines whose texts CSV must
//                                quote, and prints them as a JSON array of
//                                [started, artist, title, album] rows
#include "tracklist/tracklist_lines.h"

#include "console_text.h"
#include "json_text.h"
#include "tracklist_append.h"
#include "tracklist_keeper.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// A bound for a writer nobody kills.
constexpr std::size_t kMaxAppendCount = 1'000'000;
constexpr DWORD kHoldPatienceMs = 60'000;

int Append(const std::wstring& path, std::size_t first)
{
    for (std::size_t index = first; index < first + kMaxAppendCount; ++index) {
        const TrackLine line = tracklist_lines::Numbered(index);
        if (AppendLines(path, std::span(&line, 1)).error != ERROR_SUCCESS) {
            return kExitFailure;
        }
    }
    return kExitDone;
}

int Hold(const std::wstring& path, const std::wstring& out, const std::wstring& ready, const std::wstring& done)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE readyEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, ready.c_str());
    const HANDLE doneEvent = OpenEventW(SYNCHRONIZE, FALSE, done.c_str());
    if (file == INVALID_HANDLE_VALUE || readyEvent == nullptr || doneEvent == nullptr) {
        return kExitFailure;
    }
    SetEvent(readyEvent);
    if (WaitForSingleObject(doneEvent, kHoldPatienceMs) != WAIT_OBJECT_0) {
        return kExitFailure;
    }
    std::string bytes;
    char buffer[4096];
    DWORD readCount = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &readCount, nullptr) && readCount != 0) {
        bytes.append(buffer, readCount);
    }
    const HANDLE output = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    DWORD writtenCount = 0;
    const bool written = output != INVALID_HANDLE_VALUE &&
                         WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &writtenCount, nullptr);
    if (output != INVALID_HANDLE_VALUE) {
        CloseHandle(output);
    }
    return written ? kExitDone : kExitFailure;
}

int Csv(const std::wstring& path)
{
    const std::vector<std::wstring> texts = {
        L"plain",
        L"Crosby, Stills, Nash & Young",
        L"\"Heroes\"",
        L"say \"\"twice\"\"",
        L"two\r\nlines",
        L"bare\nfeed",
        L"bare\rreturn",
        L"=SUM(A1:A9)",
        L"=cmd|' /C calc'!A0",
        L"+1",
        L"-1",
        L"@here",
        L"Motörhead – Ace of Spades",
        L"Björk",
        L"日本語のタイトル",
        L"Sigur Rós — Ágætis byrjun",
        L"🎵 emoji",
        L"\ttab and  spaces ",
        L"",
        L",\",\r\n",
    };
    TracklistKeeperOptions options;
    options.path = path;
    bool failed = false;
    options.notify = [&failed](const TracklistNotice&) { failed = true; };
    std::wstring json = L"[";
    {
        TracklistKeeper keeper(options);
        for (std::size_t index = 0; index < texts.size(); ++index) {
            // Each text as the title, and turned about as artist and album.
            const TrackLine line{tracklist_lines::kFirstStart + std::chrono::minutes{index}, texts[texts.size() - 1 - index],
                                 texts[index], texts[(index + 7) % texts.size()]};
            keeper.Take(tracklist_lines::Playing(line));
            const std::string started = StoredTime(line.started);
            json += (index == 0 ? L"[" : L",[") + JsonString(std::wstring(started.begin(), started.end())) + L"," +
                    JsonString(line.artist) + L"," + JsonString(line.title) + L"," + JsonString(line.album) + L"]";
        }
    }
    json += L"]\n";
    return !failed && WriteOut(json) ? kExitDone : kExitFailure;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::vector<std::wstring> arguments(argv + 1, argv + argc);
    if (arguments.size() == 3 && arguments[0] == L"append") {
        return Append(arguments[1], std::stoull(arguments[2]));
    }
    if (arguments.size() == 5 && arguments[0] == L"hold") {
        return Hold(arguments[1], arguments[2], arguments[3], arguments[4]);
    }
    if (arguments.size() == 2 && arguments[0] == L"csv") {
        return Csv(arguments[1]);
    }
    return kExitUsage;
}
