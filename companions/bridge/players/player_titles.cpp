#include "player_titles.h"

#include "player_names.h"

#include <string>

namespace {

constexpr std::wstring_view kSeparator = kTitlePartSeparator;

// The title without " - <player>" at its end; none when it does not end so.
std::optional<std::wstring_view> WithoutPlayerName(std::wstring_view title, std::wstring_view player)
{
    if (title.size() < kSeparator.size() + player.size() || !title.ends_with(player)) {
        return std::nullopt;
    }
    title.remove_suffix(player.size());
    if (!title.ends_with(kSeparator)) {
        return std::nullopt;
    }
    title.remove_suffix(kSeparator.size());
    return title;
}

// The text before the first separator, taken off the front of `rest`; none
// (and `rest` unchanged) when it holds no separator.
std::optional<std::wstring_view> TakePart(std::wstring_view& rest)
{
    const std::size_t at = rest.find(kSeparator);
    if (at == std::wstring_view::npos) {
        return std::nullopt;
    }
    const std::wstring_view part = rest.substr(0, at);
    rest.remove_prefix(at + kSeparator.size());
    return part;
}

BridgeTrack Play(std::wstring_view title, std::wstring_view artist, std::wstring_view album)
{
    if (title.empty()) {
        return BridgeTrack{};  // what plays is not said
    }
    return BridgeTrack{true, std::wstring(title), std::wstring(artist), std::wstring(album), {}};
}

}  // namespace

BridgeTrack ReadArtistTitle(std::wstring_view text)
{
    std::wstring_view rest = text;
    const std::optional<std::wstring_view> artist = TakePart(rest);
    return Play(rest, artist.value_or(std::wstring_view()), {});
}

std::optional<BridgeTrack> ReadVlcTitle(std::wstring_view title)
{
    if (title == kVlcIdleTitle) {
        return BridgeTrack{};
    }
    const std::optional<std::wstring_view> track = WithoutPlayerName(title, kVlcIdleTitle);
    if (!track) {
        return std::nullopt;
    }
    return ReadArtistTitle(*track);
}

std::optional<BridgeTrack> ReadAudaciousTitle(std::wstring_view title)
{
    if (title == kAudaciousIdleTitle) {
        return BridgeTrack{};
    }
    const std::optional<std::wstring_view> track = WithoutPlayerName(title, kAudaciousIdleTitle);
    if (!track) {
        return std::nullopt;
    }
    // Two parts are artist and title: a track with an album but no artist
    // is the rarer one. The title keeps any separator of its own.
    std::wstring_view rest = *track;
    const std::optional<std::wstring_view> artist = TakePart(rest);
    if (!artist) {
        return Play(rest, {}, {});
    }
    const std::wstring_view afterArtist = rest;
    const std::optional<std::wstring_view> album = TakePart(rest);
    if (!album) {
        return Play(afterArtist, *artist, {});
    }
    return Play(rest, *artist, *album);
}
