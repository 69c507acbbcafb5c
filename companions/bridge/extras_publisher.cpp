#include "extras_publisher.h"

#include "cover_file.h"
#include "cover_image.h"
#include "notice_parser.h"

#include <objbase.h>

#include <cstdint>
#include <vector>

namespace {

// The picture of no cover, made with the imaging component on whatever
// thread starts the bridge: one that has COM already keeps its apartment.
std::vector<std::uint8_t> NoCoverPicture()
{
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<std::uint8_t> png = TransparentPng().value_or(std::vector<std::uint8_t>());
    if (SUCCEEDED(apartment)) {
        CoUninitialize();
    }
    return png;
}

}  // namespace

void ExtrasPublisher::Start()
{
    writer_.emplace(CoverFilePath(), NoCoverPicture());
    writer_->Clear();
}

void ExtrasPublisher::Publish(const BridgeTrack& track, const std::string& payload)
{
    if (!writer_) {
        return;
    }
    // TrackBeacon's own reading of the payload: the texts it stores, which a
    // reader compares with these.
    const std::optional<PlaybackNotice> notice =
        track.playing && track.extras ? ParseNotice(payload.data(), static_cast<std::uint32_t>(payload.size()))
                                      : std::nullopt;
    if (!notice || notice->kind != NoticeKind::Playing) {
        writer_->Clear();
        return;
    }
    writer_->Publish(ExtrasTrack{notice->title, notice->artist, notice->album}, track.app, *track.extras);
}

void ExtrasPublisher::Stop()
{
    if (writer_) {
        writer_->Clear();
        writer_.reset();
    }
}
