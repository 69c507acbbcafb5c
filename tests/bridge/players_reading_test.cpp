// What the players source reads, apart from the platform: window titles,
// AIMP's mapping as a block of bytes, and Kodi's JSON-RPC as a stream of
// objects and the session over it. Under the host's AddressSanitizer every
// block is exactly as long as it claims, so that a read past it shows.
#include "aimp_remote_info.h"
#include "json_object_stream.h"
#include "kodi_session.h"
#include "player_titles.h"
#include "support/track_text.h"
#include "utf8_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The title comes first because many cases have nothing else, although the texts being read put
// the artist before it. An album can only be given together with an artist, which may be L"".
BridgeTrack Play(const wchar_t* title, const wchar_t* artist = L"", const wchar_t* album = L"")
{
    return BridgeTrack{true, title, artist, album, {}};
}

// Differs from an empty optional throughout: kStop says that the player is known to play nothing,
// std::nullopt that nothing can be said. Comparing an optional with kStop fails when the optional
// is empty, so the two can't be mixed up in an expectation.
const BridgeTrack kStop{};

std::string Describe(const std::optional<BridgeTrack>& track)
{
    // The leading :: reaches the support function for a bare track, which this overload of the
    // same name hides.
    return track ? ::Describe(*track) : std::string("none");
}

// ---- Window titles ----

struct TitleCase {
    const char* name;
    const wchar_t* title;
    // std::nullopt where the title is not one of the player's own, kStop where it is but names no
    // track.
    std::optional<BridgeTrack> expected;
};

using TitleReader = std::optional<BridgeTrack> (*)(std::wstring_view);

// EXPECT rather than ASSERT, so one wrong title doesn't hide the results of the cases after it.
void ExpectTitles(TitleReader read, const std::vector<TitleCase>& cases)
{
    for (const TitleCase& titleCase : cases) {
        const std::optional<BridgeTrack> track = read(titleCase.title);
        EXPECT_EQ(track, titleCase.expected)
            << titleCase.name << ": " << Describe(track) << ", expected " << Describe(titleCase.expected);
    }
}

TEST(PlayerTitles, Vlc)
{
    // The player's name counts only at the very end and after a separator, or as the whole title.
    // What stands before it is split at the first " - ": "Marram - Slow - Tide" gives the artist
    // "Marram" and leaves "Slow - Tide" whole as the title.
    ExpectTitles(ReadVlcTitle,
                 {
                     {"artist and title", L"The Lamplighters - Harbour Lights - VLC media player",
                      Play(L"Harbour Lights", L"The Lamplighters")},
                     {"a title alone", L"Harbour Lights - VLC media player", Play(L"Harbour Lights")},
                     {"a title's own separators stay in it", L"Marram - Slow - Tide - VLC media player",
                      Play(L"Slow - Tide", L"Marram")},
                     {"idle: a stop", L"VLC media player", kStop},
                     {"nothing before the name: a stop", L" - VLC media player", kStop},
                     {"another of its windows", L"VLC (Direct3D11 output)", std::nullopt},
                     {"the name not after a separator", L"Harbour LightsVLC media player", std::nullopt},
                     {"the name not at the end", L"VLC media player - Harbour Lights", std::nullopt},
                     {"no title", L"", std::nullopt},
                     {"another player's name", L"Harbour Lights - Audacious", std::nullopt},
                 });
}

TEST(PlayerTitles, Audacious)
{
    // With three parts or more the second is the album, unlike VLC's titles, where everything
    // after the artist is the title. "Marram - Coast - Slow - Tide" splits twice, into "Marram"
    // and "Coast", and the rest, "Slow - Tide", is the title.
    ExpectTitles(ReadAudaciousTitle,
                 {
                     {"artist, album and title", L"The Lamplighters - Signals at Night - Harbour Lights - Audacious",
                      Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night")},
                     {"artist and title", L"The Lamplighters - Harbour Lights - Audacious",
                      Play(L"Harbour Lights", L"The Lamplighters")},
                     {"a title alone", L"Harbour Lights - Audacious", Play(L"Harbour Lights")},
                     {"a title's own separators stay in it", L"Marram - Coast - Slow - Tide - Audacious",
                      Play(L"Slow - Tide", L"Marram", L"Coast")},
                     {"idle: a stop", L"Audacious", kStop},
                     {"another of its windows", L"Preferences", std::nullopt},
                     {"VLC's title", L"Harbour Lights - VLC media player", std::nullopt},
                 });
}

TEST(PlayerTitles, WinampPlaylistEntry)
{
    // The expected value is a plain track, not an optional: the text carries no player's name to
    // check, so any text gives a track or a stop. An artist without a title is not enough to count
    // as playing.
    const struct {
        const char* name;
        const wchar_t* text;
        BridgeTrack expected;
    } cases[] = {
        {"artist and title", L"The Lamplighters - Harbour Lights", Play(L"Harbour Lights", L"The Lamplighters")},
        {"split at the first separator", L"Marram - Slow - Tide", Play(L"Slow - Tide", L"Marram")},
        {"a file name alone", L"track01", Play(L"track01")},
        {"nothing: a stop", L"", kStop},
        {"an artist and no title: a stop", L"Marram - ", kStop},
    };
    for (const auto& entry : cases) {
        const BridgeTrack track = ReadArtistTitle(entry.text);
        EXPECT_EQ(track, entry.expected) << entry.name << ": " << ::Describe(track);
    }
}

// ---- AIMP's mapping ----

struct AimpFields {
    // The members stand in the order in which AimpBlock lays the strings down, and the test that
    // passes six empty strings fills them by position. Reordering them changes what such a list
    // means.
    std::u16string album = u"Signals at Night", artist = u"The Lamplighters", date = u"2021",
                   fileName = u"C:\\Music\\harbour.flac", genre = u"Folk", title = u"Harbour Lights";
};

// Writes the lowest byte first whatever the host's own byte order: 981, which is 0x3D5, becomes D5
// 03 00 00. The index isn't checked, so the block must have four bytes left from offset on.
void PutField(std::vector<unsigned char>& block, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < sizeof(value); ++i) {
        block[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// A block as AIMP fills it, exactly byteCount long; `lengths` (in the
// strings' order) overrides what the header says.
std::vector<unsigned char> AimpBlock(const AimpFields& fields, std::size_t byteCount = aimp_info::kMappingBytes,
                                     std::uint32_t active = 1,
                                     std::optional<std::vector<std::uint32_t>> lengths = std::nullopt)
{
    // Zeros everywhere first, so whatever isn't written below reads as an empty field or a null
    // unit.
    std::vector<unsigned char> block(byteCount, 0);
    PutField(block, aimp_info::kActiveOffset, active);
    const std::u16string* strings[] = {&fields.album,    &fields.artist, &fields.date,
                                       &fields.fileName, &fields.genre,  &fields.title};
    // Runs parallel to strings above: entry i here is where the length of string i goes. A change
    // to one list needs the same change to the other.
    const std::size_t offsets[] = {aimp_info::kAlbumLengthOffset,    aimp_info::kArtistLengthOffset,
                                   aimp_info::kDateLengthOffset,     aimp_info::kFileNameLengthOffset,
                                   aimp_info::kGenreLengthOffset,    aimp_info::kTitleLengthOffset};
    // The strings follow the header back to back with no terminator, so where one starts depends
    // on the lengths of all those before it.
    std::size_t at = aimp_info::kHeaderBytes;
    for (std::size_t i = 0; i < std::size(strings); ++i) {
        const std::u16string& text = *strings[i];
        // Lengths count UTF-16 units, not bytes. An override changes only the number in the
        // header, while the real text is still written below; it must hold six values, one for
        // each string.
        PutField(block, offsets[i], lengths ? (*lengths)[i] : static_cast<std::uint32_t>(text.size()));
        for (const char16_t unit : text) {
            // Units that don't fit are dropped, yet the header keeps the full length, which makes
            // a block that claims more than it holds. With 8 bytes after the header only "Sign" of
            // the album "Signals at Night" is stored, while its length still says 16.
            if (at + 2 <= block.size()) {
                block[at] = static_cast<unsigned char>(unit);
                block[at + 1] = static_cast<unsigned char>(unit >> 8);
            }
            // Advances even for a dropped unit, so that no later one lands in the place of one
            // that was left out.
            at += 2;
        }
    }
    return block;
}

TEST(AimpRemoteInfo, FieldsInTheirPlaces)
{
    const std::vector<unsigned char> block = AimpBlock({});
    EXPECT_EQ(ReadAimpRemoteInfo(block.data(), block.size()),
              Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night"));

    // Non-ASCII, each unit whole, and strings that end exactly at the end.
    AimpFields wide;
    wide.title = u"Caf\u00e9 \u041a\u0438\u043d\u043e";
    // An empty first string makes the artist start right at the end of the header, so a reader
    // that assumed some text there would shift every later field.
    wide.album = u"";
    // Here the strings come to 0 + 16 + 4 + 21 + 4 + 9 = 54 units, or 108 bytes, and the last unit
    // of the title is the last of the block. A bounds check that is off by one would refuse this
    // block.
    const std::size_t exact = aimp_info::kHeaderBytes +
                              2 * (wide.album.size() + wide.artist.size() + wide.date.size() + wide.fileName.size() +
                                   wide.genre.size() + wide.title.size());
    const std::vector<unsigned char> full = AimpBlock(wide, exact);
    EXPECT_EQ(ReadAimpRemoteInfo(full.data(), full.size()),
              Play(L"Caf\u00e9 \u041a\u0438\u043d\u043e", L"The Lamplighters"));
}

TEST(AimpRemoteInfo, GarbageIsNeverTrusted)
{
    // Added in 32 bits, five of these wrap round to minus five. A title of 2 units after them
    // would then seem to end three units before the strings begin, and so pass a check made on the
    // wrapped sum.
    constexpr std::uint32_t kHuge = 0xFFFFFFFF;
    AimpFields noTitle;
    noTitle.title.clear();
    // A block that is inactive or contradicts its own size gives no state at all, while a
    // consistent one without a title is a stop. Both overrunning cases ask for 981 units, once in
    // the title alone and once as 400 + 400 + 181, so checking each length by itself is not
    // enough.
    const struct {
        const char* name;
        std::vector<unsigned char> block;
        std::optional<BridgeTrack> expected;
    } cases[] = {
        {"not active", AimpBlock({}, aimp_info::kMappingBytes, 0), std::nullopt},
        {"shorter than the header", AimpBlock({}, aimp_info::kHeaderBytes - 1), std::nullopt},
        {"the header alone, nothing in it", AimpBlock(AimpFields{u"", u"", u"", u"", u"", u""},
                                                       aimp_info::kHeaderBytes),
         kStop},
        {"no title: a stop", AimpBlock(noTitle), kStop},
        {"a title past the end", AimpBlock({}, aimp_info::kHeaderBytes + 8), std::nullopt},
        {"one length past the end", AimpBlock({}, aimp_info::kMappingBytes, 1, std::vector<std::uint32_t>{0, 0, 0, 0, 0, 981}),
         std::nullopt},
        {"lengths that only together run past the end",
         AimpBlock({}, aimp_info::kMappingBytes, 1, std::vector<std::uint32_t>{400, 400, 0, 0, 0, 181}), std::nullopt},
        {"lengths that would overflow a sum",
         AimpBlock({}, aimp_info::kMappingBytes, 1, std::vector<std::uint32_t>{kHuge, kHuge, kHuge, kHuge, kHuge, 2}),
         std::nullopt},
    };
    for (const auto& entry : cases) {
        const std::optional<BridgeTrack> track = ReadAimpRemoteInfo(entry.block.data(), entry.block.size());
        EXPECT_EQ(track, entry.expected) << entry.name << ": " << Describe(track);
    }
    // The size passed is a plausible one, so only a check of the pointer itself can refuse this.
    EXPECT_FALSE(ReadAimpRemoteInfo(nullptr, aimp_info::kMappingBytes).has_value());
}

// ---- Kodi's stream of objects ----

constexpr std::size_t kObjectBound = 64;
// Arrays count towards the depth as well as objects: the case that goes too deep opens {, [, {, [
// and {, which makes five levels, though only three of them are objects.
constexpr std::size_t kDepthBound = 4;

TEST(JsonObjectStream, CutsTheStreamIntoObjects)
{
    // Objects are cut out by their braces and strings, not parsed: the one as long as the bound, 2
    // + 60 + 2 = 64 bytes, has a key and no value and still comes through. Closing brackets
    // outside any object are skipped, and an object that hasn't ended is held back without an
    // error.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> objects;
    } cases[] = {
        {"back to back", R"({"a":1}{"b":2})", {R"({"a":1})", R"({"b":2})"}},
        {"whitespace and garbage between", " \r\n{\"a\":1}garbage}]\x01{\"b\":[2]}\n", {R"({"a":1})", R"({"b":[2]})"}},
        {"braces and quotes inside strings", R"({"t":"}{\"\\"})", {R"({"t":"}{\"\\"})"}},
        {"an object as long as the bound", "{\"" + std::string(kObjectBound - 4, 'x') + "\"}",
         {"{\"" + std::string(kObjectBound - 4, 'x') + "\"}"}},
        {"one not yet ended", R"({"a":1}{"b":)", {R"({"a":1})"}},
    };
    for (const auto& entry : cases) {
        // A socket may split the stream anywhere, even between a backslash and the quote it
        // escapes, so both ways of feeding must give the same objects.
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(entry.name) + (byteByByte ? ", byte by byte" : ", at once"));
            JsonObjectStream stream(kObjectBound, kDepthBound);
            std::vector<std::string> objects;
            if (byteByByte) {
                for (const char byte : entry.bytes) {
                    // The view points at the loop's own variable, which is gone after this pass,
                    // so the stream has to keep its own copy of what it has been fed. Each call
                    // adds to objects and leaves the earlier ones there.
                    ASSERT_TRUE(stream.Feed(std::string_view(&byte, 1), objects));
                }
            } else {
                ASSERT_TRUE(stream.Feed(entry.bytes, objects));
            }
            EXPECT_EQ(objects, entry.objects);
        }
    }
}

TEST(JsonObjectStream, AnObjectPastABoundEndsTheStream)
{
    // The first case is 2 + 61 + 2 = 65 bytes against a bound of 64. The second never closes, so
    // the stream must give up on the length it has gathered without waiting for an end.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one byte longer than the bound", "{\"" + std::string(kObjectBound - 3, 'x') + "\"}"},
        {"one that never ends", "{\"" + std::string(10 * kObjectBound, 'x')},
        {"deeper than the bound", R"({"a":[{"b":[{}]}]})"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        JsonObjectStream stream(kObjectBound, kDepthBound);
        std::vector<std::string> objects;
        // The object completed before the bad one is still handed over, although the same call
        // returns false.
        EXPECT_FALSE(stream.Feed(R"({"before":1})" + entry.bytes, objects));
        EXPECT_EQ(objects, std::vector<std::string>{R"({"before":1})"});
        // The end is final: even a well-formed object that arrives afterwards is refused and not
        // added.
        EXPECT_FALSE(stream.Feed(R"({"after":1})", objects)) << "the stream took more after its end";
        EXPECT_EQ(objects.size(), 1u);
    }
}

// ---- Kodi's session ----

// Kodi's side of a session, as far as the tests need it: what was asked, and
// the answers to give.
class KodiPeer {
public:
    // Keep runs in the body because it fills asked_, which is constructed only after session_. The
    // requests Begin returns are thus there before a test asks for any.
    explicit KodiPeer(KodiSession& session) : session_(session) { Keep(session_.Begin()); }

    // The oldest request not yet answered, by method; fails when there is none.
    json Asked(const std::string& method)
    {
        for (auto request = asked_.begin(); request != asked_.end(); ++request) {
            if ((*request)["method"] == method) {
                // Copied before the erase, which would leave a reference into asked_ dangling.
                // Taking the request out is what lets NothingAsked show later that nothing
                // unexpected was sent.
                json found = *request;
                asked_.erase(request);
                return found;
            }
        }
        ADD_FAILURE() << method << " was not asked";
        return json::object();
    }
    bool NothingAsked() const { return asked_.empty(); }

    void Answer(const json& request, json result)
    {
        // The request's own id goes back with the result, as JSON-RPC matches the two by id. Tests
        // can therefore hold requests and answer them late or out of order.
        Send({{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", std::move(result)}});
    }
    void Fail(const json& request)
    {
        Send({{"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", {{"code", -32100}, {"message", "Failed"}}}});
    }
    void Notify(const std::string& method, int speed)
    {
        // A notification has no id. It always names player 0, the one PlayingAtStart makes active,
        // so it concerns the player that is being followed.
        Send({{"jsonrpc", "2.0"},
              {"method", method},
              {"params",
               {{"sender", "xbmc"},
                {"data", {{"item", {{"id", 7}, {"type", "song"}}}, {"player", {{"playerid", 0}, {"speed", speed}}}}}}}});
    }
    // Whatever the session wants to ask in response is kept at once, so a test can look for it
    // straight after sending.
    void Send(const json& message) { Keep(session_.Take(message.dump())); }
    // For bytes that dump could not produce, such as broken JSON or text that isn't UTF-8.
    void SendRaw(const std::string& bytes) { Keep(session_.Take(bytes)); }

    // Connects while the song plays: the whole first exchange.
    void PlayingAtStart(const json& item, int speed = 1)
    {
        // The order matters: the item and the speed are asked for only once an active player has
        // been named, so neither request exists before this answer.
        Answer(Asked("Player.GetActivePlayers"), json::array({{{"playerid", 0}, {"type", "audio"}}}));
        Answer(Asked("Player.GetItem"), {{"item", item}});
        Answer(Asked("Player.GetProperties"), {{"speed", speed}});
    }

private:
    void Keep(const std::vector<std::string>& requests)
    {
        for (const std::string& request : requests) {
            asked_.push_back(json::parse(request));
        }
    }

    // Held by reference, so the session must outlive its peer; the tests declare it first.
    KodiSession& session_;
    std::vector<json> asked_;
};

const json kSong = {{"title", "Harbour Lights"},
                    {"artist", {"The Lamplighters"}},
                    {"album", "Signals at Night"},
                    {"label", "Harbour Lights"},
                    {"type", "song"}};
// Two artists, to show that they are joined as "The Lamplighters / Marram". It has no label, so
// the title has to be enough.
const json kOtherSong = {{"title", "Tidewater"}, {"artist", {"The Lamplighters", "Marram"}}, {"album", "Coast"}};
const BridgeTrack kSongPlaying = Play(L"Harbour Lights", L"The Lamplighters", L"Signals at Night");

TEST(KodiSession, AsksWhatPlaysAsKodiDocumentsIt)
{
    KodiSession session;
    KodiPeer kodi(session);
    EXPECT_FALSE(session.Track().has_value()) << "a state before Kodi said any";
    // The picture player is listed first, so taking the first entry instead of the audio one would
    // follow player 2.
    kodi.Answer(kodi.Asked("Player.GetActivePlayers"),
                json::array({{{"playerid", 2}, {"type", "picture"}}, {{"playerid", 0}, {"type", "audio"}}}));
    const json item = kodi.Asked("Player.GetItem");
    EXPECT_EQ(item["params"]["playerid"], 0) << "the music player is followed";
    EXPECT_EQ(item["params"]["properties"], json::array({"title", "artist", "album"}));
    const json speed = kodi.Asked("Player.GetProperties");
    EXPECT_EQ(speed["params"]["properties"], json::array({"speed"}));
    EXPECT_EQ(item["jsonrpc"], "2.0");
    EXPECT_NE(item["id"], speed["id"]);
    // The item and the speed are answered separately, and the track stays unknown until both are
    // in.
    kodi.Answer(item, {{"item", kSong}});
    EXPECT_FALSE(session.Track().has_value()) << "playing or paused is not known yet";
    kodi.Answer(speed, {{"speed", 1}});
    EXPECT_EQ(session.Track(), kSongPlaying);
}

TEST(KodiSession, FollowsPlayPauseResumeAndStop)
{
    KodiSession session;
    KodiPeer kodi(session);
    kodi.PlayingAtStart(kSong);
    ASSERT_EQ(session.Track(), kSongPlaying);

    // Pausing and resuming keep the item already known and take the speed from the notification,
    // so neither needs a new request.
    kodi.Notify("Player.OnPause", 0);
    EXPECT_EQ(session.Track(), kStop) << "a pause is a stop";
    EXPECT_TRUE(kodi.NothingAsked());
    kodi.Notify("Player.OnResume", 1);
    EXPECT_EQ(session.Track(), kSongPlaying);

    // A new play drops the old item rather than go on reporting it, and asks for the item alone:
    // the speed came with the notification.
    kodi.Notify("Player.OnPlay", 1);
    EXPECT_FALSE(session.Track().has_value()) << "the new item is not known yet";
    kodi.Answer(kodi.Asked("Player.GetItem"), {{"item", kOtherSong}});
    EXPECT_EQ(session.Track(), Play(L"Tidewater", L"The Lamplighters / Marram", L"Coast"));

    kodi.Notify("Player.OnStop", 0);
    EXPECT_EQ(session.Track(), kStop);
    // Carries speed 1 on purpose: had its data been read like that of the other notifications, the
    // stop might have turned back into playing.
    kodi.Notify("Player.OnSeek", 1);
    EXPECT_EQ(session.Track(), kStop) << "a notification this does not read changed the state";
}

TEST(KodiSession, AnswersThatCameTooLateOrWrong)
{
    {
        SCOPED_TRACE("paused before its speed was told");
        KodiSession session;
        KodiPeer kodi(session);
        kodi.Answer(kodi.Asked("Player.GetActivePlayers"), json::array({{{"playerid", 0}, {"type", "audio"}}}));
        // Taken now but answered only after the pause. The speed of 1 then describes a moment
        // before the pause and must not override it.
        const json speed = kodi.Asked("Player.GetProperties");
        kodi.Answer(kodi.Asked("Player.GetItem"), {{"item", kSong}});
        kodi.Notify("Player.OnPause", 0);
        kodi.Answer(speed, {{"speed", 1}});
        EXPECT_EQ(session.Track(), kStop);
    }
    {
        SCOPED_TRACE("an item asked for before the next one began");
        KodiSession session;
        KodiPeer kodi(session);
        kodi.PlayingAtStart(kSong);
        kodi.Notify("Player.OnPlay", 1);
        // Taken before the second OnPlay, so both requests are open at once. They are answered in
        // reverse, and the late answer to the first must not replace the newer item.
        const json first = kodi.Asked("Player.GetItem");
        kodi.Notify("Player.OnPlay", 1);
        const json second = kodi.Asked("Player.GetItem");
        kodi.Answer(second, {{"item", kOtherSong}});
        kodi.Answer(first, {{"item", kSong}});
        EXPECT_EQ(session.Track(), Play(L"Tidewater", L"The Lamplighters / Marram", L"Coast"));
    }
    {
        SCOPED_TRACE("nothing plays");
        KodiSession session;
        KodiPeer kodi(session);
        // An empty list is a definite answer, so the state is a stop and not unknown, and there is
        // no player to ask more about.
        kodi.Answer(kodi.Asked("Player.GetActivePlayers"), json::array());
        EXPECT_EQ(session.Track(), kStop);
        EXPECT_TRUE(kodi.NothingAsked());
    }
    {
        SCOPED_TRACE("the item cannot be had");
        KodiSession session;
        KodiPeer kodi(session);
        kodi.Answer(kodi.Asked("Player.GetActivePlayers"), json::array({{{"playerid", 0}, {"type", "audio"}}}));
        // The error settles the question of the item: with the speed of 1 known as well, the
        // result is a stop and does not stay unknown.
        kodi.Fail(kodi.Asked("Player.GetItem"));
        kodi.Answer(kodi.Asked("Player.GetProperties"), {{"speed", 1}});
        EXPECT_EQ(session.Track(), kStop);
    }
    {
        SCOPED_TRACE("a stream with no title of its own, and text beyond ASCII");
        KodiSession session;
        KodiPeer kodi(session);
        // The label stands in for the empty title, and an empty artist list or a missing album
        // gives empty text.
        kodi.PlayingAtStart({{"title", ""}, {"label", "Caf\u00e9 \U0001F3B5"}, {"artist", json::array()}});
        EXPECT_EQ(session.Track(), Play(L"Caf\u00e9 \U0001F3B5"));
    }
}

TEST(KodiSession, GarbageChangesNothing)
{
    KodiSession session;
    KodiPeer kodi(session);
    kodi.PlayingAtStart(kSong);
    // PlayingAtStart has answered every request, so no answer is awaited and even a well-formed
    // result must be ignored. The others fail on their shape, the type of a field, an unknown
    // method or their encoding.
    const char* garbage[] = {
        "not json",
        "[1,2,3]",
        R"({"jsonrpc":"2.0","id":"1","result":[]})",
        R"({"jsonrpc":"2.0","id":99,"result":{"item":{"title":"Intruder"}}})",
        R"({"jsonrpc":"2.0","method":7})",
        R"({"jsonrpc":"2.0","method":"Player.OnNothing","params":{"data":{"player":{"playerid":0}}}})",
        R"({"jsonrpc":"2.0","id":3,"result":{"speed":"fast"}})",
        "{\"title\":\"\xff\xfe\"}",
    };
    // One session takes them all in turn, so each must also leave it fit to deal with the next.
    for (const char* bytes : garbage) {
        kodi.SendRaw(bytes);
        EXPECT_EQ(session.Track(), kSongPlaying) << bytes;
        EXPECT_TRUE(kodi.NothingAsked()) << bytes;
    }
}

TEST(Utf8Text, WellFormedAndNot)
{
    // Sequences of two and four bytes: C3 A9 gives 3 * 64 + 0x29 = U+00E9. The note lies beyond
    // U+FFFF and takes two units where wchar_t has 16 bits; the literal is encoded the same way,
    // so the comparison holds for either width.
    EXPECT_EQ(WideFromUtf8("Caf\xc3\xa9 \xd0\x9a \xf0\x9f\x8e\xb5"), L"Caf\u00e9 \u041a \U0001F3B5");
    // Some of these have the right number of bytes and are wrong only in value: C0 AF would spell
    // "/" in two bytes, ED A0 80 would be U+D800, and F4 90 80 80 would be U+110000.
    const struct {
        const char* name;
        std::string bytes;
    } broken[] = {
        {"a lone continuation", "\x80"}, {"a lead cut short", "\xe2\x82"}, {"overlong", "\xc0\xaf"},
        {"a surrogate", "\xed\xa0\x80"}, {"past U+10FFFF", "\xf4\x90\x80\x80"}, {"no lead at all", "\xff"},
    };
    for (const auto& entry : broken) {
        // The letters on both sides must survive. After the lead cut short, a decoder that took
        // the next byte without looking would swallow the b. How many replacement characters
        // appear is left open; one is enough.
        const std::wstring wide = WideFromUtf8("a" + entry.bytes + "b");
        EXPECT_TRUE(wide.front() == L'a' && wide.back() == L'b' && wide.find(L'\xFFFD') != std::wstring::npos)
            << entry.name;
    }
}

}  // namespace
