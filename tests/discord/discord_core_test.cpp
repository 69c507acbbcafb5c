// The Discord presence's platform-free core: frames and their reader, the
// activity and its JSON, the rate rule and the steps between tries. Runs in
// the host build and under Wine.
#include "activity.h"
#include "activity_sync.h"
#include "application_id.h"
#include "discord_options.h"
#include "field_text.h"
#include "ipc_frame.h"
#include "ipc_messages.h"
#include "reconnect_policy.h"
#include "send_schedule.h"
#include "timeline_stamps.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Activities in failure messages.
void PrintTo(const Activity& activity, std::ostream* out)
{
    *out << "{\"" << activity.details << "\", \"" << activity.state << "\", display "
         << static_cast<int>(activity.display);
    // An activity without stamps prints neither start nor end, while one with a start alone prints
    // its end as 0.
    if (activity.stamps.has_value()) {
        *out << ", start " << activity.stamps->startUnixMs << ", end " << activity.stamps->endUnixMs.value_or(0);
    }
    *out << "}";
}

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads stand in the global
// namespace beside their types; moved into the anonymous namespace below, they would not be found
// that way.
void PrintTo(const ActivityStamps& stamps, std::ostream* out)
{
    *out << "{start " << stamps.startUnixMs << ", end " << stamps.endUnixMs.value_or(0) << "}";
}

namespace {

using Json = nlohmann::json;

// The tests pass this fixed moment where a clock reading would go, so the expected stamps can be
// written as exact offsets from it.
constexpr std::int64_t kNow = 1'750'000'000'000;  // a Unix time in ms

// Builds the eight header bytes by hand, apart from EncodeFrame, so the encoder is checked against
// a second source and headers with bad opcodes or lengths can be formed too.
std::string Header(std::uint32_t opcode, std::uint32_t length)
{
    std::string header;
    for (const std::uint32_t value : {opcode, length}) {
        // The low byte goes first: a length of 300, 0x0000012C, becomes 2C 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            header += static_cast<char>((value >> shift) & 0xFF);
        }
    }
    return header;
}

struct ReadFrame {
    IpcOpcode opcode;
    std::string payload;
    // The vector comparison in the piece-size test needs this equality.
    bool operator==(const ReadFrame&) const = default;
};

// Every frame the reader gives for the bytes fed in pieces of pieceSize,
// and whether it ended Bad.
std::vector<ReadFrame> ReadInPieces(const std::string& bytes, std::size_t pieceSize, bool& bad)
{
    // One reader serves the whole stream, since a header or payload cut by the end of a piece has
    // to be carried over to the next one.
    FrameReader reader;
    std::vector<ReadFrame> frames;
    bad = false;
    for (std::size_t offset = 0; offset < bytes.size() && !bad; offset += pieceSize) {
        // substr stops at the stream's end, so the last piece may be shorter than pieceSize.
        std::string_view piece = std::string_view(bytes).substr(offset, pieceSize);
        // Take shortens the piece from its front, and a piece can hold several frames, so what is
        // left is offered again until it is empty or the reader reports Bad.
        while (!piece.empty() && !bad) {
            switch (reader.Take(piece)) {
            case FrameStep::Frame:
                // Opcode and payload are copied out here, before the next Take moves the reader on
                // to another frame.
                frames.push_back({reader.opcode(), reader.payload()});
                break;
            case FrameStep::Bad:
                bad = true;
                break;
            case FrameStep::NeedMore:
                // NeedMore has to mean that the reader took in the whole piece. The inner loop
                // relies on it, because in this case nothing but an empty piece ends the loop.
                EXPECT_TRUE(piece.empty()) << "NeedMore with bytes left";
                break;
            }
        }
    }
    return frames;
}

// ---- Frames

TEST(IpcFrame, EncodesOpcodeAndLengthLittleEndianBeforeThePayload)
{
    EXPECT_EQ(EncodeFrame(IpcOpcode::Frame, "{}"), Header(1, 2) + "{}");
    EXPECT_EQ(EncodeFrame(IpcOpcode::Pong, ""), Header(4, 0));
    // 300 does not fit in one byte, so this row also checks the second byte of the length; the
    // empty payload above comes out as a bare header.
    const std::string large(300, 'x');
    EXPECT_EQ(EncodeFrame(IpcOpcode::Handshake, large), Header(0, 300) + large);
}

TEST(IpcFrame, ReaderGivesTheSameFramesForAnyPiecesOfBytes)
{
    // The Close payload has exactly the longest permitted length, which must still be accepted,
    // and the empty Ping must count as a frame although no payload byte follows its header. The
    // Pong holds a NUL and a byte above 0x7F, so a payload cannot be handled as a C string.
    const std::vector<ReadFrame> sent = {
        {IpcOpcode::Frame, R"({"evt":"READY"})"},
        {IpcOpcode::Ping, ""},
        {IpcOpcode::Close, std::string(kMaxFramePayloadByteCount, 'c')},
        {IpcOpcode::Pong, std::string("\0\xFF\x01", 3)},
    };
    std::string stream;
    for (const ReadFrame& frame : sent) {
        stream += EncodeFrame(frame.opcode, frame.payload);
    }
    // The header is 8 bytes long: pieces of 7 end one byte short of it, pieces of 8 end right
    // after it and pieces of 9 run one byte into what follows. The last size feeds the whole
    // stream at once.
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{8},
                                        std::size_t{9}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
        bool bad = false;
        EXPECT_EQ(ReadInPieces(stream, pieceSize, bad), sent);
        EXPECT_FALSE(bad);
    }
}

TEST(IpcFrame, ReaderCutsOffBadHeadersBeforeTakingTheirPayload)
{
    struct Case {
        const char* name;
        std::string header;
        FrameFault fault;
    };
    // The cast lets longest + 1 be formed in the header's 32-bit length field: the first length
    // past the one that the test above expects to be accepted.
    const auto longest = static_cast<std::uint32_t>(kMaxFramePayloadByteCount);
    const Case cases[] = {
        {"one byte over the bound", Header(1, longest + 1), FrameFault::TooLong},
        {"4 GB", Header(1, 0xFFFFFFFFu), FrameFault::TooLong},
        {"opcode 5", Header(5, 2), FrameFault::UnknownOpcode},
        {"opcode 2^32-1", Header(0xFFFFFFFFu, 0), FrameFault::UnknownOpcode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameReader reader;
        std::string_view bytes = c.header;
        // The first seven bytes must give NeedMore even though the opcode is complete after four.
        // The verdict comes with the eighth byte, before a single payload byte has been offered.
        bytes.remove_suffix(1);
        EXPECT_EQ(reader.Take(bytes), FrameStep::NeedMore);
        std::string_view last = std::string_view(c.header).substr(c.header.size() - 1);
        EXPECT_EQ(reader.Take(last), FrameStep::Bad);
        EXPECT_EQ(reader.fault(), c.fault);
        // Bad is lasting: a reader that has reported it must not take later bytes as the start of
        // a new frame, since the place where the next frame begins is no longer known.
        std::string_view more = "{}";
        EXPECT_EQ(reader.Take(more), FrameStep::Bad) << "a reader that was cut off reads on";
    }
}

TEST(IpcFrame, ReaderKnowsAFrameHalfRead)
{
    FrameReader reader;
    const std::string frame = EncodeFrame(IpcOpcode::Frame, "{\"a\":1}");
    EXPECT_FALSE(reader.Partial());
    // The frame has 8 header bytes and 7 payload bytes, so a cut at 10 leaves the header complete
    // and the payload two bytes in.
    std::string_view half = std::string_view(frame).substr(0, 10);
    EXPECT_EQ(reader.Take(half), FrameStep::NeedMore);
    EXPECT_TRUE(reader.Partial());
    std::string_view rest = std::string_view(frame).substr(10);
    EXPECT_EQ(reader.Take(rest), FrameStep::Frame);
    EXPECT_FALSE(reader.Partial());
}

// ---- The 2 to 128 rule

std::size_t CodePoints(std::u16string_view text)
{
    std::size_t count = 0;
    for (const char16_t unit : text) {
        // A low surrogate adds nothing, so a pair counts once, through its high half. This gives
        // the right count on FittedField's results because lone surrogates have already been
        // replaced by U+FFFD there.
        count += unit >= 0xDC00 && unit <= 0xDFFF ? 0 : 1;
    }
    return count;
}

TEST(FieldText, PadsTrimsAndCutsWithoutSplittingAPair)
{
    const std::u16string ascii128(128, u'a');
    const std::u16string ascii127(127, u'a');
    const std::u16string note = u"\U0001F3B5";  // one code point, two units
    // The pair would straddle units 126 and 127: both go, and the cut comes sooner.
    const std::u16string straddling = std::u16string(126, u'b') + note + std::u16string(10, u'b');
    // The pair fits in units 125 and 126: it stays.
    const std::u16string fitting = std::u16string(125, u'c') + note + std::u16string(10, u'c');
    const std::u16string cyrillic(200, u'\u0416');
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string expected;
    };
    // The minimum counts code points and the maximum counts UTF-16 units. The single note is two
    // units but one code point, so it still gets the U+200B padding. A cut text keeps at most 127
    // units, because the mark U+2026 takes the last of the 128. In the white-space row, 141 units
    // are cut to 127, the seven spaces left at the end are trimmed, and 120 letters plus the mark
    // remain.
    const Case cases[] = {
        {"empty", u"", u""},
        {"white space and controls only", u" \t\u3000\u00A0\r\n\u0001", u""},
        {"one letter padded", u"X", u"X\u200B"},
        {"one accented letter padded", u"\u00C9", u"\u00C9\u200B"},
        {"one character beyond the BMP padded", note, note + u"\u200B"},
        {"one letter in white space padded after the trim", u"  a  ", u"a\u200B"},
        {"two letters as they are", u"ab", u"ab"},
        {"non-ASCII as it is", u"Caf\u00E9 \u65E5\u672C\u8A9E \u00FCber", u"Caf\u00E9 \u65E5\u672C\u8A9E \u00FCber"},
        {"inner white space kept", u"a  b\tc", u"a  b\tc"},
        {"128 units as they are", ascii128, ascii128},
        {"129 units cut with the mark", ascii128 + u"a", ascii127 + u"\u2026"},
        {"a pair across the cut goes whole", straddling, std::u16string(126, u'b') + u"\u2026"},
        {"a pair before the cut stays", fitting, std::u16string(125, u'c') + note + u"\u2026"},
        {"white space before the mark trimmed", std::u16string(120, u'd') + std::u16string(20, u' ') + u"e",
         std::u16string(120, u'd') + u"\u2026"},
        {"Cyrillic cut", cyrillic, std::u16string(127, u'\u0416') + u"\u2026"},
        {"a lone high surrogate replaced", u"a\xD800z", u"a\uFFFDz"},
        {"a lone low surrogate alone replaced and padded", u"\xDC00", u"\uFFFD\u200B"},
        {"a pair the wrong way round replaced", u"\xDC00\xD800", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string fitted = FittedField(c.text);
        EXPECT_EQ(fitted, c.expected);
        // An empty result is exempt from the minimum: it stands for a field with nothing to show,
        // and padding it would make an invisible field look present.
        if (!fitted.empty()) {
            EXPECT_GE(CodePoints(fitted), kFieldMinCodePoints);
            EXPECT_LE(fitted.size(), kFieldMaxUnitCount);
        }
    }
}

TEST(FieldText, Utf8OfEveryPlane)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::string expected;
    };
    // A lone surrogate has no UTF-8 form, so each one comes out as U+FFFD, the bytes EF BF BD.
    // U+10FFFF is the last code point there is and marks the upper end of the four-byte form.
    const Case cases[] = {
        {"ASCII", u"az", "az"},
        {"two bytes", u"\u00E9\u0416", "\xC3\xA9\xD0\x96"},
        {"three bytes", u"\u65E5\u200B\uFFFD", "\xE6\x97\xA5\xE2\x80\x8B\xEF\xBF\xBD"},
        {"four bytes", u"\U0001F3B5\U0010FFFF", "\xF0\x9F\x8E\xB5\xF4\x8F\xBF\xBF"},
        {"lone surrogates, the wrong way round", u"\xDFFF\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8(c.text), c.expected);
    }
}

// ---- Timestamps

TEST(TimelineStamps, StartAndEndFromTheSnapshotAtItsRate)
{
    // NaN compares false with everything, so a test such as rate <= 0 would let it through; it
    // needs a row of its own beside zero and negative rates.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        // The values stand in this order: duration, position, the Unix time at which that position
        // was held, and rate.
        PlaybackTimeline timeline;
        // Null means no stamps at all, which is expected when the rate is zero, negative or not
        // finite, or when the moment held is 0. A rate near 0 differs: position 0 still gives a
        // start of now, but 240,000 / 1e-300 ms is far beyond a 64-bit integer, so the end is left
        // out.
        std::optional<ActivityStamps> expected;
    };
    // The position is first moved on by the time since it was held, times the rate, and kept
    // between 0 and the duration; position and duration are then divided by the rate to give real
    // time. At half speed, held 10 s ago, 60,000 + 5,000 = 65,000 ms becomes 130,000 ms of real
    // time, so the start is kNow - 130,000. The duration becomes 480,000 ms, which puts the end at
    // kNow + 350,000.
    const Case cases[] = {
        {"held now, 1 min into 4 min", {240'000, 60'000, kNow, 1.0}, ActivityStamps{kNow - 60'000, kNow + 180'000}},
        {"held 10 s ago: moved on since", {240'000, 60'000, kNow - 10'000, 1.0},
         ActivityStamps{kNow - 70'000, kNow + 170'000}},
        {"twice the speed: the bar's real time", {240'000, 60'000, kNow, 2.0},
         ActivityStamps{kNow - 30'000, kNow + 90'000}},
        {"half the speed, held 10 s ago", {240'000, 60'000, kNow - 10'000, 0.5},
         ActivityStamps{kNow - 130'000, kNow + 350'000}},
        {"no duration: the start alone", {0, 60'000, kNow, 1.0}, ActivityStamps{kNow - 60'000, std::nullopt}},
        {"a stream's day-long placeholder: the start alone", {kLongestDurationMs + 1, 5'000, kNow, 1.0},
         ActivityStamps{kNow - 5'000, std::nullopt}},
        {"past its end: the bar full", {240'000, 250'000, kNow, 1.0}, ActivityStamps{kNow - 240'000, kNow}},
        {"a stale snapshot past the end", {240'000, 200'000, kNow - 100'000, 1.0},
         ActivityStamps{kNow - 240'000, kNow}},
        {"a negative position as 0", {240'000, -5'000, kNow, 1.0}, ActivityStamps{kNow, kNow + 240'000}},
        {"held in the future: as now", {240'000, 60'000, kNow + 5'000, 1.0},
         ActivityStamps{kNow - 60'000, kNow + 180'000}},
        {"rate 0: still", {240'000, 60'000, kNow, 0.0}, std::nullopt},
        {"rewinding", {240'000, 60'000, kNow, -1.0}, std::nullopt},
        {"rate not a number", {240'000, 60'000, kNow, kNaN}, std::nullopt},
        {"rate infinite", {240'000, 60'000, kNow, kInfinity}, std::nullopt},
        {"moment unknown", {240'000, 60'000, 0, 1.0}, std::nullopt},
        {"a rate near 0: the start alone", {240'000, 0, kNow, 1e-300}, ActivityStamps{kNow, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StampsFor(c.timeline, kNow), c.expected);
    }
}

// ---- The activity and its JSON

NowPlaying Playing(std::u16string title, std::u16string artist, std::u16string app = u"")
{
    // The values stand in this order: whether it plays, title, artist, the player's name and
    // timeline. Tests that need a pause or a timeline set it on the result.
    return NowPlaying{true, std::move(title), std::move(artist), std::move(app), std::nullopt};
}

// Sends an activity through SetActivityPayload and parses the text back, so the tables compare
// JSON values and do not depend on key order or on how characters are escaped. The checks on cmd,
// nonce and pid run for each row that passes through here.
Json ActivityJson(const std::optional<Activity>& activity)
{
    const Json command = Json::parse(SetActivityPayload(4321, activity, "n7"));
    EXPECT_EQ(command["cmd"], "SET_ACTIVITY");
    EXPECT_EQ(command["nonce"], "n7");
    EXPECT_EQ(command["args"]["pid"], 4321);
    // For a clear this is JSON null, which equals the nullptr given as the expected value in the
    // table below.
    return command["args"]["activity"];
}

TEST(Activity, ListeningWithTitleAsDetailsAndArtistAsState)
{
    struct Case {
        const char* name;
        NowPlaying playing;
        StatusDisplay display;
        Json expected;  // null: a clear
    };
    NowPlaying timed = Playing(u"Song", u"Band");
    // 20,000 ms into 200,000 ms at normal speed gives a start of kNow - 20,000 and an end of kNow
    // + 180,000.
    timed.timeline = PlaybackTimeline{200'000, 20'000, kNow, 1.0};
    NowPlaying paused = Playing(u"Song", u"Band");
    // Title and artist stay filled in, so the clear expected for this row can come from the
    // playing flag alone.
    paused.playing = false;
    // In status_display_type, 0 lists the application's name, 1 the state and 2 the details. When
    // the field asked for is empty, the one that is present is listed: Artist with neither artist
    // nor player gives 2, and Title with a blank title gives 1. The player's name stands in for a
    // missing artist but does not make an activity by itself, as the last row shows. A control
    // character at a field's start is trimmed, while one inside it is kept.
    const Case cases[] = {
        {"title and artist, the artist listed", Playing(u"Song", u"Band"), StatusDisplay::Artist,
         {{"type", 2}, {"details", "Song"}, {"state", "Band"}, {"status_display_type", 1}}},
        {"the title listed", Playing(u"Song", u"Band"), StatusDisplay::Title,
         {{"type", 2}, {"details", "Song"}, {"state", "Band"}, {"status_display_type", 2}}},
        {"the application's name listed", Playing(u"Song", u"Band"), StatusDisplay::ApplicationName,
         {{"type", 2}, {"details", "Song"}, {"state", "Band"}, {"status_display_type", 0}}},
        {"non-ASCII and one-letter fields", Playing(u"\u00C9t\u00E9 \u65E5\u672C", u"\u0416"), StatusDisplay::Artist,
         {{"type", 2}, {"details", "\xC3\x89t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"}, {"state", "\xD0\x96\xE2\x80\x8B"},
          {"status_display_type", 1}}},
        {"quotes, backslashes and line breaks", Playing(u"a\"b\\c\nd", u"\u0001x\u0002y"), StatusDisplay::Artist,
         {{"type", 2}, {"details", "a\"b\\c\nd"}, {"state", "x\u0002y"}, {"status_display_type", 1}}},
        {"no artist: the player's name instead", Playing(u"Stream", u"", u"Radio Player"), StatusDisplay::Artist,
         {{"type", 2}, {"details", "Stream"}, {"state", "Radio Player"}, {"status_display_type", 1}}},
        {"no artist, no player: the title listed", Playing(u"Stream", u""), StatusDisplay::Artist,
         {{"type", 2}, {"details", "Stream"}, {"status_display_type", 2}}},
        {"no title: the artist listed", Playing(u" ", u"Band"), StatusDisplay::Title,
         {{"type", 2}, {"state", "Band"}, {"status_display_type", 1}}},
        {"with its timeline", timed, StatusDisplay::Artist,
         {{"type", 2}, {"details", "Song"}, {"state", "Band"}, {"status_display_type", 1},
          {"timestamps", {{"start", kNow - 20'000}, {"end", kNow + 180'000}}}}},
        {"paused: a clear", paused, StatusDisplay::Artist, nullptr},
        {"nothing to show: a clear", Playing(u"", u"\t", u"Player"), StatusDisplay::Artist, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActivityJson(ActivityFor(c.playing, c.display, kNow)), c.expected);
    }
}

TEST(Activity, LongFieldsReachDiscordAsAtMost128Units)
{
    // The title is 126 + 4 = 130 units long. Keeping 127 would split the first pair, so the cut
    // falls back to 126 and the mark makes 127. The 300 letters of the artist are cut to 127 plus
    // the mark, the full 128.
    const std::u16string title = std::u16string(126, u'\u00E9') + u"\U0001F3B5\U0001F3B5";
    const Json activity = ActivityJson(ActivityFor(Playing(title, std::u16string(300, u'z')), StatusDisplay::Artist, kNow));
    // Counted back in UTF-16 units from the UTF-8 that was sent.
    const auto units = [](const std::string& utf8) {
        std::size_t count = 0;
        for (const char byte : utf8) {
            // char may be signed, in which case a lead byte such as 0xF0 would be negative and
            // fail the comparison below.
            const auto value = static_cast<unsigned char>(byte);
            // Continuation bytes count nothing. A lead byte of 0xF0 or above begins a character
            // beyond the BMP, which is a pair of two units in UTF-16; any other byte stands for
            // one unit.
            count += (value & 0xC0) == 0x80 ? 0 : (value >= 0xF0 ? 2 : 1);
        }
        return count;
    };
    EXPECT_EQ(units(activity["details"]), 127u) << "the pair at 126 and 127 goes whole";
    EXPECT_EQ(units(activity["state"]), 128u);
}

TEST(Activity, ShowsSameWithinTheToleranceAndNotPastIt)
{
    NowPlaying playing = Playing(u"Song", u"Band");
    playing.timeline = PlaybackTimeline{200'000, 20'000, kNow, 1.0};
    const std::optional<Activity> shown = ActivityFor(playing, StatusDisplay::Artist, kNow);
    struct Case {
        const char* name;
        std::optional<Activity> wanted;
        bool same;
    };
    // Builds the activity for a later snapshot of the same play. Moving position and moment by the
    // same amount leaves the start where it was: 30,000 ms held 10 s later gives the same start as
    // 20,000 ms held at kNow.
    const auto moved = [&](std::int64_t byMs, std::int64_t heldLaterMs) {
        NowPlaying later = playing;
        later.timeline->positionMs += byMs;
        later.timeline->heldAtUnixMs += heldLaterMs;
        return ActivityFor(later, StatusDisplay::Artist, kNow + heldLaterMs);
    };
    // This copy differs from what is shown only in its missing timeline, so a lost progress bar
    // alone has to count as a change.
    NowPlaying untimed = playing;
    untimed.timeline.reset();
    // A position one second short of the expected one shifts both stamps by 1,000 ms, which counts
    // as the same play and spares a frame. The seek ahead passes the tolerance by a single
    // millisecond and must be told apart.
    const Case cases[] = {
        {"a new snapshot of the same play", moved(10'000, 10'000), true},
        {"rounded by a second", moved(10'000 - 1'000, 10'000), true},
        {"a seek back 10 s", moved(-10'000, 0), false},
        {"a seek ahead of the tolerance", moved(kStampToleranceMs + 1, 0), false},
        {"the timeline gone", ActivityFor(untimed, StatusDisplay::Artist, kNow), false},
        {"another title", ActivityFor(Playing(u"Other", u"Band"), StatusDisplay::Artist, kNow), false},
        {"another display", ActivityFor(playing, StatusDisplay::Title, kNow), false},
        {"a clear", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShowsSame(shown, c.wanted), c.same);
    }
    // Two clears count as the same, so a clear is not repeated when nothing is shown already.
    EXPECT_TRUE(ShowsSame(std::nullopt, std::nullopt));
}

TEST(IpcMessages, HandshakeAndClear)
{
    EXPECT_EQ(Json::parse(HandshakePayload("1234567890")), (Json{{"v", 1}, {"client_id", "1234567890"}}));
    // A clear is still a full SET_ACTIVITY command with its pid and nonce, which ActivityJson
    // checks; only the activity in it is null.
    EXPECT_TRUE(ActivityJson(std::nullopt).is_null());
}

TEST(IpcMessages, ReadsAnswersAndNothingElseAsThem)
{
    struct Case {
        const char* name;
        std::string payload;
        AnswerKind kind;
        std::string nonce;
        std::optional<std::int64_t> code;
        // Left out of most rows, so a row that does not mention a refusal also asserts that there
        // is none.
        bool refuses = false;
    };
    // The 30,000 open brackets are never closed, so the text is not valid JSON either. A reader
    // that recursed once per level could use up the stack before finding that out.
    std::string deep;
    for (int level = 0; level < 30'000; ++level) {
        deep += "[";
    }
    // An evt of ERROR makes an Error whatever else is there, and a null evt with a nonce makes an
    // Answer. An evt or nonce of the wrong type makes the whole payload Unreadable, but a code of
    // the wrong type is merely dropped and the message stays an Error. A missing or null nonce
    // reads as an empty string.
    const Case cases[] = {
        {"READY", R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1,"user":{"id":"1"}},"nonce":null})",
         AnswerKind::Ready, "", std::nullopt},
        {"an answer", R"({"cmd":"SET_ACTIVITY","data":null,"evt":null,"nonce":"5"})", AnswerKind::Answer, "5",
         std::nullopt},
        {"an error", R"({"cmd":"SET_ACTIVITY","evt":"ERROR","data":{"code":4000,"message":"bad"},"nonce":"6"})",
         AnswerKind::Error, "6", 4000},
        {"the id refused", R"({"cmd":"DISPATCH","evt":"ERROR","data":{"code":4007,"message":"Invalid Client ID"}})",
         AnswerKind::Error, "", 4007, true},
        {"an error without data", R"({"evt":"ERROR"})", AnswerKind::Error, "", std::nullopt},
        {"an error's code of another type", R"({"evt":"ERROR","data":{"code":"4007"}})", AnswerKind::Error, "",
         std::nullopt},
        {"another event", R"({"cmd":"DISPATCH","evt":"ACTIVITY_JOIN","data":{}})", AnswerKind::Other, "",
         std::nullopt},
        {"no evt and no nonce", R"({"cmd":"SET_ACTIVITY"})", AnswerKind::Other, "", std::nullopt},
        {"not JSON", "garbage{", AnswerKind::Unreadable, "", std::nullopt},
        {"empty", "", AnswerKind::Unreadable, "", std::nullopt},
        {"an array", "[1,2]", AnswerKind::Unreadable, "", std::nullopt},
        {"evt a number", R"({"evt":7})", AnswerKind::Unreadable, "", std::nullopt},
        {"nonce an object", R"({"evt":null,"nonce":{}})", AnswerKind::Unreadable, "", std::nullopt},
        {"invalid UTF-8", "{\"evt\":\"\xFF\"}", AnswerKind::Unreadable, "", std::nullopt},
        {"nested deep", deep, AnswerKind::Unreadable, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IpcAnswer answer = ReadAnswer(c.payload);
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.nonce, c.nonce);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(RefusesApplicationId(answer), c.refuses);
    }
}

TEST(IpcMessages, ReadsCloseCodes)
{
    // Code 4000 refuses the id when it comes in this close, although the table above expects an
    // error answer with 4000 not to. A close that cannot be read is not taken for a refusal.
    EXPECT_TRUE(RefusesApplicationId(ReadClose(R"({"code":4000,"message":"Invalid Client ID"})")));
    EXPECT_FALSE(RefusesApplicationId(ReadClose(R"({"code":4002,"message":"rate limited"})")));
    EXPECT_FALSE(RefusesApplicationId(ReadClose("not json")));
    EXPECT_EQ(ReadClose(R"({"code":1000,"message":"bye"})").message, "bye");
    // The control byte and both bytes of the accented letter each become a question mark, so
    // output and input bytes match one to one. The limit of 8 then keeps 3 + 3 + 2 characters.
    EXPECT_EQ(PrintableText("ok \x01\xC3\xA9 and more", 8), "ok ??? a");
}

TEST(ApplicationId, DigitsOfASnowflake)
{
    struct Case {
        const char* id;
        bool shaped;
    };
    // Only the shape is judged: 1 to 20 ASCII digits and nothing else, not even a leading space.
    // 18446744073709551615 is 2^64 - 1, the largest 64-bit value, and has exactly 20 digits.
    const Case cases[] = {
        {"1234567890123456789", true}, {"1", true},      {"18446744073709551615", true}, {"", false},
        {"123456789012345678901", false}, {"12a4", false}, {" 123", false}, {"123\"}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(IsApplicationIdShaped(c.id), c.shaped);
    }
    const std::string_view built = DefaultApplicationId();
    // A build may come without an id, so an empty one passes; one that is there must have the
    // right shape.
    EXPECT_TRUE(built.empty() || IsApplicationIdShaped(built)) << "the build's id: " << built;

    // The same for a command line's or a setting's wide text, which may
    // hold digits of other scripts.
    EXPECT_EQ(ApplicationIdOf(L"1234567890123456789"), std::optional<std::string>("1234567890123456789"));
    // U+FF13 is the full-width 3, and U+0661 and U+0662 are Arabic-Indic digits. A digit test that
    // follows Unicode would accept them, though they cannot become the ASCII digits of an id.
    for (const wchar_t* id : {L"", L"12\xFF13", L"\x0661\x0662", L"123456789012345678901", L"1 2"}) {
        EXPECT_EQ(ApplicationIdOf(id), std::nullopt);
    }
}

TEST(DiscordOptions, TakesAnIdAndADisplayOnceAndNamesWhatIsWrong)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> arguments;
        std::wstring id;
        std::optional<StatusDisplay> display;
        std::wstring problem;  // empty: every argument taken
    };
    const std::wstring needsId = L"--discord-app needs an ID: an application's id, 1 to 20 digits, as "
                                 L"https://discord.com/developers/applications shows it";
    // The word after --discord-app must itself be an id, so a following option is reported as a
    // missing id and not swallowed. Display words are matched with their case. When an option is
    // repeated, the first value stays in the options and the second is refused, even if both are
    // equal.
    const Case cases[] = {
        {"both", {L"--discord-app", L"42", L"--discord-shows", L"title"}, L"42", StatusDisplay::Title, L""},
        {"the application's name", {L"--discord-shows", L"app"}, L"", StatusDisplay::ApplicationName, L""},
        {"the artist", {L"--discord-shows", L"artist"}, L"", StatusDisplay::Artist, L""},
        {"an id missing", {L"--discord-app"}, L"", std::nullopt, needsId},
        {"an id of letters", {L"--discord-app", L"abc"}, L"", std::nullopt, needsId},
        {"an option for an id", {L"--discord-app", L"--discord-shows", L"app"}, L"", std::nullopt, needsId},
        {"two ids", {L"--discord-app", L"1", L"--discord-app", L"2"}, L"1", std::nullopt,
         L"--discord-app given twice"},
        {"a word of another case", {L"--discord-shows", L"Title"}, L"", std::nullopt,
         L"--discord-shows needs artist|title|app"},
        {"two displays", {L"--discord-shows", L"app", L"--discord-shows", L"app"}, L"", StatusDisplay::ApplicationName,
         L"--discord-shows given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscordOptions options;
        std::wstring problem;
        // TakeDiscordOption moves index on to the value it used, and the loop's own step then goes
        // past it; otherwise 42 in the first row would be offered as an option and come back as
        // Other. The loop stops at the first problem.
        for (std::size_t index = 0; index < c.arguments.size() && problem.empty(); ++index) {
            EXPECT_NE(TakeDiscordOption(c.arguments, index, options, problem), DiscordOptionTaken::Other);
        }
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(options.applicationId, c.id);
        EXPECT_EQ(options.display, c.display);
    }
    std::size_t index = 0;
    std::wstring problem;
    DiscordOptions options;
    // Other tells the caller that the argument belongs to someone else, which differs from a
    // Discord option with a bad value.
    EXPECT_EQ(TakeDiscordOption({L"--port"}, index, options, problem), DiscordOptionTaken::Other);
}

TEST(DiscordOptions, TheGivenIdComesFirstThenTheKeptThenTheBuilds)
{
    const std::string_view built = DefaultApplicationId();
    // The id is ASCII digits or empty, so widening it character by character gives the same text.
    const std::wstring builtWide(built.begin(), built.end());
    EXPECT_EQ(ChosenApplicationId(L"1", L"2"), L"1");
    EXPECT_EQ(ChosenApplicationId(L"", L"2"), L"2");
    EXPECT_EQ(ChosenApplicationId(L"", L"2x"), builtWide) << "a kept id edited into another shape is none";
    EXPECT_EQ(ChosenApplicationId(L"", L""), builtWide);
    for (const StatusDisplay display : {StatusDisplay::Artist, StatusDisplay::Title, StatusDisplay::ApplicationName}) {
        // The word and the name lookup must undo each other for each display, so that a display
        // written out as its word is read back as the same one.
        EXPECT_EQ(DisplayNamed(DisplayWord(display)), display);
    }
}

// ---- The rate rule

TEST(SendSchedule, SpacesFramesAndKeepsFiveInAnyWindow)
{
    struct Case {
        const char* name;
        std::vector<std::int64_t> sent;
        std::int64_t now;
        std::int64_t expected;
    };
    // The spacing and the window both hold, and the later time wins, though never one before now.
    // Frames at 0 to 4 ms make the sixth wait until 20,100, counted from the first of them. Frames
    // 4,100 ms apart put it at 16,400 + 4,100 = 20,500.
    const Case cases[] = {
        {"nothing sent: at once", {}, 1'000, 1'000},
        {"one sent long ago: at once", {0}, 50'000, 50'000},
        {"one sent just now: a spacing later", {1'000}, 1'000, 1'000 + kFrameSpacingMs},
        {"five evenly spaced: the window rule", {0, 4'100, 8'200, 12'300, 16'400}, 17'000, 20'500},
        {"five sent at once (an older rule's): the window's end", {0, 1, 2, 3, 4}, 5, 20'100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EarliestFrameAt(c.sent, c.now), c.expected);
    }
}

Activity Track(int number)
{
    // Without stamps, two tracks differ by their title alone, so the number is enough to tell
    // which change a frame carried.
    return Activity{"Track " + std::to_string(number), "Band", StatusDisplay::Artist, std::nullopt};
}

// Drives the sync as the presence does: each change at its time, a frame
// whenever one is due, until nothing is due. Gives the frames' times and
// what each carried.
struct Sent {
    std::int64_t atMs;
    std::optional<Activity> activity;
};
std::vector<Sent> Drive(ActivitySync& sync, const std::vector<std::pair<std::int64_t, std::optional<Activity>>>& changes)
{
    std::vector<Sent> sent;
    std::size_t next = 0;
    std::int64_t now = changes.empty() ? 0 : changes.front().first;
    for (;;) {
        // Changes up to this moment are handed over before a frame is considered, so several at
        // one time come down to the newest.
        while (next < changes.size() && changes[next].first <= now) {
            sync.Want(changes[next++].second);
        }
        const std::optional<std::int64_t> due = sync.DueAt(now);
        if (due.has_value() && *due <= now) {
            sent.push_back({now, sync.Take(now)});
            // The clock stands still after a frame; the next DueAt must name a later time or none,
            // now that Take has recorded this one.
            continue;
        }
        std::optional<std::int64_t> wake = due;
        // A change that comes before the due frame wakes the loop first, so it can replace what
        // the frame will carry or make the frame needless.
        if (next < changes.size() && (!wake || changes[next].first < *wake)) {
            wake = changes[next].first;
        }
        if (!wake) {
            return sent;
        }
        // Due frames and past changes were dealt with above, so the wake time is later than now
        // and the loop always moves forward.
        now = *wake;
    }
}

void ExpectWithinTheRate(const std::vector<Sent>& sent)
{
    for (std::size_t index = 1; index < sent.size(); ++index) {
        EXPECT_GE(sent[index].atMs - sent[index - 1].atMs, kFrameSpacingMs) << "frame " << index;
    }
    // Each frame is compared with the one kFramesPerWindow before it. The strict comparison means
    // that even a window counted with both its ends holds no more than that many frames.
    for (std::size_t index = kFramesPerWindow; index < sent.size(); ++index) {
        EXPECT_GT(sent[index].atMs - sent[index - kFramesPerWindow].atMs, kRateWindowMs) << "frame " << index;
    }
}

TEST(ActivitySync, BurstsComeToFewFramesEndingWithTheNewest)
{
    struct Case {
        const char* name;
        int changeCount;
        std::int64_t apartMs;
        std::size_t maxFrames;
        int firstSent;  // the change that goes at once
    };
    // With changes 20 ms apart, the first goes at 100,020 and the other 49 arrive by 101,000,
    // inside one spacing. They are held back and come to a second frame, which carries change 50.
    // With no time between them, the first frame already carries change 50.
    const Case cases[] = {
        {"50 at one moment", 50, 0, 1, 50},
        {"50 over a second", 50, 20, 2, 1},
        {"50 over ten seconds", 50, 200, 4, 1},
        {"50 over sixteen seconds", 50, 320, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivitySync sync;
        std::vector<std::pair<std::int64_t, std::optional<Activity>>> changes;
        for (int number = 1; number <= c.changeCount; ++number) {
            changes.emplace_back(100'000 + number * c.apartMs, Track(number));
        }
        const std::vector<Sent> sent = Drive(sync, changes);
        ASSERT_FALSE(sent.empty());
        EXPECT_LE(sent.size(), c.maxFrames);
        EXPECT_EQ(sent.front().activity, Track(c.firstSent)) << "the first change goes at once";
        EXPECT_EQ(sent.back().activity, Track(c.changeCount)) << "the last frame is the newest";
        ExpectWithinTheRate(sent);
    }
}

TEST(ActivitySync, RandomChangesNeverBreakTheRateAndEndWithTheNewest)
{
    // The fixed seed repeats the same rounds on each run with the same standard library; another
    // library's distributions may draw other numbers from it.
    std::mt19937 random(20'250'717);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ActivitySync sync;
        std::vector<std::pair<std::int64_t, std::optional<Activity>>> changes;
        std::int64_t at = 0;
        const int count = std::uniform_int_distribution<int>(1, 80)(random);
        for (int number = 0; number < count; ++number) {
            // A step of 0 is possible, so some changes share a moment.
            at += std::uniform_int_distribution<std::int64_t>(0, 6'000)(random);
            std::optional<Activity> activity;
            // About one change in four is a clear, and the others pick from five tracks, so a
            // wanted activity often returns to the one already shown while a frame is waiting.
            if (random() % 4 != 0) {
                activity = Track(static_cast<int>(random() % 5));
            }
            changes.emplace_back(at, activity);
        }
        const std::vector<Sent> sent = Drive(sync, changes);
        ExpectWithinTheRate(sent);
        // The sync is asked what it shows because the list of frames may be empty: a round of
        // clears alone sends nothing.
        EXPECT_TRUE(ShowsSame(sync.shown(), changes.back().second)) << "what is shown at the end is the newest";
        // No connection is renewed in this test, so a frame equal to the one before it would be a
        // wasted send.
        for (std::size_t index = 1; index < sent.size(); ++index) {
            EXPECT_FALSE(ShowsSame(sent[index - 1].activity, sent[index].activity)) << "sent twice: frame " << index;
        }
    }
}

TEST(ActivitySync, SendsOnlyWhatDiscordDoesNotShow)
{
    ActivitySync sync;
    EXPECT_EQ(sync.DueAt(0), std::nullopt) << "nothing wanted, nothing shown";
    sync.Want(Track(1));
    ASSERT_EQ(sync.DueAt(0), 0);
    sync.Take(0);
    sync.Want(Track(1));
    EXPECT_EQ(sync.DueAt(10), std::nullopt) << "the same again is not sent";
    // Connected forgets what is shown but keeps the times of the frames sent. The one sent at 0
    // therefore still holds the next back until kFrameSpacingMs.
    sync.Connected();
    EXPECT_EQ(sync.DueAt(10), kFrameSpacingMs) << "a new connection shows nothing: sent again, within the rate";
    sync.Take(kFrameSpacingMs);
    sync.Want(std::nullopt);
    EXPECT_EQ(sync.DueAt(kFrameSpacingMs), 2 * kFrameSpacingMs) << "a clear";
    // The waiting clear falls away, because a fresh connection shows nothing and nothing is
    // wanted.
    sync.Connected();
    EXPECT_EQ(sync.DueAt(kFrameSpacingMs), std::nullopt) << "a new connection needs no clear";
}

// ---- The steps between tries

TEST(ReconnectPolicy, ClimbsToFifteenSecondsAndSaysOneLineASpell)
{
    ReconnectPolicy policy;
    std::int64_t now = 0;
    // Ends a connection at the current time and moves the clock on by the delay given, as if the
    // next try began right then. Calls in a row thus act as tries that fail at once.
    const auto fail = [&](bool refused = false) {
        const RetryPlan plan = policy.Ended(now, refused);
        now += plan.delayMs;
        return plan;
    };
    std::vector<std::int64_t> delays;
    std::vector<bool> told;
    for (int attempt = 0; attempt < 7; ++attempt) {
        const RetryPlan plan = fail();
        delays.push_back(plan.delayMs);
        told.push_back(plan.tell);
    }
    // The delay doubles from one second up to 8,000 and then stops at 15,000, not 16,000. Only the
    // first failure of the spell is told.
    EXPECT_EQ(delays, (std::vector<std::int64_t>{1'000, 2'000, 4'000, 8'000, 15'000, 15'000, 15'000}));
    EXPECT_EQ(told, (std::vector<bool>{true, false, false, false, false, false, false}));

    // Ready, and ended before it was sound: the same spell, still climbing.
    policy.Ready(now);
    // One millisecond short of a sound connection, so the climb does not start over; the same
    // steps below with the full time do start a new spell.
    now += kSoundConnectionMs - 1;
    EXPECT_EQ(fail().delayMs, 15'000);

    // A refusal is said, once, even in a spell that said its line.
    const RetryPlan refused = fail(true);
    EXPECT_TRUE(refused.tell);
    EXPECT_EQ(refused.delayMs, 15'000);
    EXPECT_FALSE(fail(true).tell);

    // Sound for long enough: a new spell, from the first step, with its line.
    policy.Ready(now);
    now += kSoundConnectionMs;
    const RetryPlan afresh = fail();
    EXPECT_TRUE(afresh.tell);
    EXPECT_EQ(afresh.delayMs, 1'000);
    // A new spell would normally tell its first failure, but this one begins with a refusal that
    // was told before, and that silence outlasts the spell.
    policy.Ready(now);
    now += kSoundConnectionMs;
    EXPECT_FALSE(fail(true).tell) << "the refusal was said for good";
}

}  // namespace
