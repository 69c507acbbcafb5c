/*
 * Keeps up the conversation with Kodi without touching the socket: Begin and Take return the
 * requests to send, and Track gives what is known so far. The answer about active players picks
 * one and leads to questions about its item and speed, while notifications change the same state
 * directly. Each kind of question has a slot for the id of its latest request, with 0 for none,
 * and an answer that matches no slot is dropped.
 */
#include "kodi_session.h"

#include "utf8_text.h"

#include <nlohmann/json.hpp>

#include <array>

using nlohmann::json;

namespace {

// The methods asked for, and the notifications followed.
constexpr char kGetActivePlayers[] = "Player.GetActivePlayers";
constexpr char kGetItem[] = "Player.GetItem";
constexpr char kGetProperties[] = "Player.GetProperties";
constexpr std::string_view kOnPlay = "Player.OnPlay";
constexpr std::string_view kOnPause = "Player.OnPause";
constexpr std::string_view kOnResume = "Player.OnResume";
constexpr std::string_view kOnStop = "Player.OnStop";

constexpr char kVersion[] = "2.0";
const std::array<const char*, 3> kItemProperties = {"title", "artist", "album"};
const std::array<const char*, 1> kSpeedProperties = {"speed"};
// Which of several active players is followed: music first.
const std::array<std::string_view, 2> kPreferredTypes = {"audio", "video"};
// Between the names of several artists, as Kodi itself shows them.
constexpr wchar_t kArtistSeparator[] = L" / ";

// Takes null and values that are no object and gives null for them, so lookups can be chained
// through several levels with one test at the end. The result points into the parsed message and
// lasts no longer than it does.
const json* Member(const json* object, const char* name)
{
    if (object == nullptr || !object->is_object()) {
        return nullptr;
    }
    const auto found = object->find(name);
    return found == object->end() ? nullptr : &*found;
}

std::optional<std::int64_t> IntegerOf(const json* value)
{
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    return value->get<std::int64_t>();
}

std::wstring TextOf(const json* value)
{
    if (value == nullptr || !value->is_string()) {
        return {};
    }
    return WideFromUtf8(value->get_ref<const std::string&>());
}

// Kodi gives artists as a list; an older or an add-on's item as a string.
std::wstring ArtistsOf(const json* value)
{
    if (value == nullptr || !value->is_array()) {
        return TextOf(value);
    }
    std::wstring artists;
    for (const json& artist : *value) {
        const std::wstring name = TextOf(&artist);
        // Skipped before the separator is added, so that "A", "" and "B" give "A / B".
        if (name.empty()) {
            continue;
        }
        if (!artists.empty()) {
            artists += kArtistSeparator;
        }
        artists += name;
    }
    return artists;
}

// The player to follow among those GetActivePlayers names; none for none.
std::optional<std::int64_t> ChoosePlayer(const json* players)
{
    if (players == nullptr || !players->is_array()) {
        return std::nullopt;
    }
    // The types are the outer loop, so preference beats the order of the list: audio wins even
    // when video is listed first. A player without an integer id is passed over.
    for (const std::string_view type : kPreferredTypes) {
        for (const json& player : *players) {
            const json* kind = Member(&player, "type");
            if (kind != nullptr && kind->is_string() && kind->get_ref<const std::string&>() == type) {
                if (const auto id = IntegerOf(Member(&player, "playerid"))) {
                    return id;
                }
            }
        }
    }
    // No preferred type had a usable id, so the first player of whatever type that has one is
    // taken.
    for (const json& player : *players) {
        if (const auto id = IntegerOf(Member(&player, "playerid"))) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string KodiSession::Request(std::string_view method, std::int64_t player, std::int64_t& id)
{
    // Written through the reference into the caller's slot: a newer question of the same kind
    // replaces the older id, whose answer then no longer matches.
    id = ++lastId_;
    json request = {{"jsonrpc", kVersion}, {"id", id}, {"method", method}};
    // GetActivePlayers falls through both branches and goes out without params, so the player
    // number Begin passes is not sent.
    if (method == kGetItem) {
        request["params"] = {{"playerid", player}, {"properties", kItemProperties}};
    } else if (method == kGetProperties) {
        request["params"] = {{"playerid", player}, {"properties", kSpeedProperties}};
    }
    return request.dump();
}

std::vector<std::string> KodiSession::Begin()
{
    return {Request(kGetActivePlayers, 0, playersRequest_)};
}

std::vector<std::string> KodiSession::AskItem()
{
    // Dropped before the answer comes, so that a playing track is not reported under the previous
    // item's title.
    item_.reset();
    if (!player_) {
        // With no player to ask about, an item answer still on its way must not fill item_.
        itemRequest_ = 0;
        return {};
    }
    return {Request(kGetItem, *player_, itemRequest_)};
}

std::vector<std::string> KodiSession::Take(std::string_view object)
{
    // With exceptions turned off, malformed text gives a discarded value instead of throwing.
    const json message = json::parse(object, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        return {};
    }

    // A notification carries a method and an answer does not, which is how the two are told apart.
    if (const json* method = Member(&message, "method"); method != nullptr && method->is_string()) {
        const std::string& name = method->get_ref<const std::string&>();
        const json* player = Member(Member(Member(&message, "params"), "data"), "player");
        const std::optional<std::int64_t> id = IntegerOf(Member(player, "playerid"));
        // Each notification says more than an answer still on its way:
        // that answer is stale.
        if (name == kOnPlay || name == kOnResume) {
            speedRequest_ = 0;
            // A late list of players would otherwise choose again and undo what this notification
            // set.
            playersRequest_ = 0;
            playersKnown_ = true;
            // Worked out before player_ changes, since it compares with the former one. A resume
            // of the same player with its item known needs no new request.
            const bool otherItem = name == kOnPlay || !item_ || (id && id != player_);
            if (id) {
                player_ = id;
            }
            const std::optional<std::int64_t> speed = IntegerOf(Member(player, "speed"));
            // Any speed but 0 counts as playing, a negative one too.
            playing_ = !speed || *speed != 0;
            return otherItem ? AskItem() : std::vector<std::string>{};
        }
        if (name == kOnPause) {
            // Only the speed question is void. If the list of players is still awaited, its answer
            // is needed to learn the player, and leads to a fresh speed question.
            speedRequest_ = 0;
            playing_ = false;
        } else if (name == kOnStop) {
            // The item slot is cleared too, or a late answer would set item_ again after the stop.
            speedRequest_ = playersRequest_ = itemRequest_ = 0;
            playersKnown_ = true;
            player_.reset();
            playing_ = false;
            item_.reset();
        }
        return {};
    }

    const std::optional<std::int64_t> id = IntegerOf(Member(&message, "id"));
    // An idle slot holds 0, so an answer with id 0 would match a question that was never asked.
    if (!id || *id == 0) {
        return {};
    }
    const json* result = Member(&message, "result");
    if (*id == playersRequest_) {
        playersRequest_ = 0;
        playersKnown_ = true;
        player_ = ChoosePlayer(result);
        // An empty list and an error without a result both end here, and count as stopped.
        if (!player_) {
            playing_ = false;
            item_.reset();
            return {};
        }
        std::vector<std::string> requests = AskItem();
        // Item and speed have separate slots, so their answers may come in either order.
        requests.push_back(Request(kGetProperties, *player_, speedRequest_));
        return requests;
    }
    if (*id == itemRequest_) {
        itemRequest_ = 0;
        const json* item = Member(result, "item");
        std::wstring title = TextOf(Member(item, "title"));
        if (title.empty()) {
            title = TextOf(Member(item, "label"));  // a file or stream with no title of its own
        }
        // An error gives an item with no title: what plays is not known.
        item_ = Item{std::move(title), ArtistsOf(Member(item, "artist")), TextOf(Member(item, "album"))};
    } else if (*id == speedRequest_) {
        speedRequest_ = 0;
        const std::optional<std::int64_t> speed = IntegerOf(Member(result, "speed"));
        // A player that cannot say its speed is active: taken as playing.
        playing_ = !speed || *speed != 0;
    }
    return {};
}

std::optional<BridgeTrack> KodiSession::Track() const
{
    if (!playersKnown_) {
        // None means not known yet, and the connection then reports nothing; an empty track is a
        // stop, which it does report.
        return std::nullopt;
    }
    // playing_ can also be unset. Comparing with false catches only a known pause or stop, which
    // needs no item to be reported.
    if (!player_ || playing_ == false) {
        return BridgeTrack{};
    }
    if (!playing_ || !item_) {
        return std::nullopt;
    }
    if (item_->title.empty()) {
        return BridgeTrack{};
    }
    return BridgeTrack{true, item_->title, item_->artist, item_->album, {}};
}
