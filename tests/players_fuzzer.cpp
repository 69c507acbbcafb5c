// libFuzzer target: what the bridge's players source reads from players it
// cannot trust. The first byte chooses the reader; the rest is the input.
// Nothing is read outside its block (the sanitizers watch), AIMP's texts
// always fit the block they came from, Kodi's stream never hands out an
// object past its bounds nor anything once it has given up, and every
// request the Kodi session makes is JSON.
#include "aimp_remote_info.h"
#include "json_object_stream.h"
#include "kodi_session.h"
#include "player_titles.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kObjectBound = 4096;
constexpr std::size_t kDepthBound = 8;
constexpr std::size_t kBytesPerUnit = 2;
// How the stream is cut into reads: at each byte whose value is below this.
constexpr unsigned char kCutBelow = 4;

enum Reader : std::uint8_t { kTitles, kAimp, kKodi, kReaderCount };

void Fail(const char* what)
{
    std::fprintf(stderr, "players reading broke its promise: %s\n", what);
    std::abort();
}

void Titles(const std::uint8_t* data, std::size_t size)
{
    std::wstring title;
    for (std::size_t at = 0; at + 1 < size; at += kBytesPerUnit) {
        title += static_cast<wchar_t>(data[at] | (data[at + 1] << 8));
    }
    for (const auto& track : {ReadVlcTitle(title), ReadAudaciousTitle(title), std::optional(ReadArtistTitle(title))}) {
        if (track && track->playing &&
            (track->title.empty() || title.find(track->title) == std::wstring::npos ||
             title.find(track->artist) == std::wstring::npos)) {
            Fail("a title's parts are not the title's own");
        }
    }
}

void Aimp(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> block(data, data + size);
    const std::optional<BridgeTrack> track = ReadAimpRemoteInfo(block.data(), block.size());
    if (track && (size < aimp_info::kHeaderBytes ||
                  (track->title.size() + track->artist.size() + track->album.size()) * kBytesPerUnit >
                      size - aimp_info::kHeaderBytes)) {
        Fail("AIMP's texts run past their block");
    }
}

void Kodi(const std::uint8_t* data, std::size_t size)
{
    JsonObjectStream stream(kObjectBound, kDepthBound);
    KodiSession session;
    const auto checkRequests = [](const std::vector<std::string>& requests) {
        for (const std::string& request : requests) {
            if (nlohmann::json::parse(request, nullptr, false).is_discarded()) {
                Fail("a request is not JSON");
            }
        }
    };
    checkRequests(session.Begin());
    bool broken = false;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= size; ++at) {
        if (at < size && data[at] >= kCutBelow) {
            continue;
        }
        std::vector<std::string> objects;
        const bool whole =
            stream.Feed(std::string_view(reinterpret_cast<const char*>(data) + start, at - start), objects);
        if (broken && (whole || !objects.empty())) {
            Fail("the stream went on after it gave up");
        }
        broken = broken || !whole;
        for (const std::string& object : objects) {
            if (object.size() > kObjectBound || object.empty() || object.front() != '{') {
                Fail("an object past its bound, or not one");
            }
            checkRequests(session.Take(object));
        }
        session.Track();
        start = at + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    switch (static_cast<Reader>(data[0] % kReaderCount)) {
    case kTitles:
        Titles(data + 1, size - 1);
        break;
    case kAimp:
        Aimp(data + 1, size - 1);
        break;
    case kKodi:
        Kodi(data + 1, size - 1);
        break;
    case kReaderCount:
        break;
    }
    return 0;
}
