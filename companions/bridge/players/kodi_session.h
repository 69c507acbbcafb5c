// Kodi's JSON-RPC from the client's side, for one connection: the requests
// that find out what plays, and what Kodi's answers and notifications say of
// it. A pause is a stop, as a paused media session is. Free of the platform.
#pragma once

#include "bridge_track.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KodiSession {
public:
    // The requests to send as soon as the connection is made.
    std::vector<std::string> Begin();

    // One object Kodi sent, whole; the requests it calls for, to be sent in
    // order. One that is not JSON, or not an answer or notification this
    // reads, changes nothing.
    std::vector<std::string> Take(std::string_view object);

    // What plays as far as Kodi has said; none while that is still to come.
    std::optional<BridgeTrack> Track() const;

private:
    struct Item {
        std::wstring title, artist, album;
    };

    std::string Request(std::string_view method, std::int64_t player, std::int64_t& id);
    std::vector<std::string> AskItem();

    std::int64_t lastId_ = 0;
    // The newest request of each kind that is still to be answered (0:
    // none); an answer to an older one is stale.
    std::int64_t playersRequest_ = 0, itemRequest_ = 0, speedRequest_ = 0;

    bool playersKnown_ = false;             // which player plays, if any, is known
    std::optional<std::int64_t> player_;    // the one followed
    std::optional<bool> playing_;           // false: paused or stopped
    std::optional<Item> item_;
};
