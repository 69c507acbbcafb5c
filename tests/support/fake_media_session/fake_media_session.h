// The tests' stand-in for Windows.Media.Control's session manager and for
// Windows.Storage.Streams.Buffer, a runtime class DLL that the test run
// registers in its Wine prefix under both names (Wine has neither class).
// combase loads it by its DllPath and calls DllGetActivationFactory; the
// test, which links the same DLL, drives it through these functions: it
// plays the part of the players and of Windows.
//
// What it checks, and lists in FakeMediaSession_Problems:
// - every delegate handed to it answers QueryInterface for the IID the fake
//   computes itself from the type's signature (a wrong one is refused with
//   E_INVALIDARG, as the platform refuses it), and says it is agile;
// - no slot is called that the fake does not serve (a skipped or swapped
//   method lands on one), no result taken before its operation completed,
//   no handler removed that was not registered.
// Every property has a value of its own, so a swapped getter shows as the
// wrong text. RequestAsync completes later, on a thread of the fake's;
// TryGetMediaPropertiesAsync has completed already when it returns, so its
// handler runs inside put_Completed; a thumbnail's stream opens and reads
// after the latency it was given, or never. Events are raised on the thread
// that calls the function that changes something.
#pragma once

#include <cstddef>

#ifdef FAKE_MEDIA_SESSION_BUILD
#define FAKE_MEDIA_SESSION_API extern "C" __declspec(dllexport)
#else
#define FAKE_MEDIA_SESSION_API extern "C" __declspec(dllimport)
#endif

// The properties a player sets; every one should differ from the others.
struct FakeMediaProperties {
    const wchar_t* title;
    const wchar_t* subtitle;
    const wchar_t* artist;
    const wchar_t* albumArtist;
    const wchar_t* albumTitle;
    int trackNumber;
    int albumTrackCount;
};

// No sessions, none current, no problems recorded. Objects still alive stay
// alive (and counted).
FAKE_MEDIA_SESSION_API void FakeMediaSession_Reset();

// A new session of a player (Closed, with no properties); raises
// SessionsChanged. Returns its number, never 0.
FAKE_MEDIA_SESSION_API int FakeMediaSession_AddSession(const wchar_t* appId);

// The session goes away: SessionsChanged, and CurrentSessionChanged if it
// was current (no session is current then).
FAKE_MEDIA_SESSION_API void FakeMediaSession_RemoveSession(int session);

// The session Windows calls current, 0 for none; raises CurrentSessionChanged.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetCurrent(int session);

// A playback status (0 Closed ... 5 Paused); raises PlaybackInfoChanged.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetPlayback(int session, int status);

// New properties (null texts are empty), the thumbnail kept as it was;
// raises MediaPropertiesChanged.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetProperties(int session, const FakeMediaProperties* properties);

// The timeline a player sets: TimeSpans in 100 ns units, LastUpdatedTime in
// 100 ns units since 1601 UTC. Every field should differ from the others.
struct FakeTimeline {
    long long startTime;
    long long endTime;
    long long minSeekTime;
    long long maxSeekTime;
    long long position;
    long long lastUpdatedTime;
};

// A new timeline; raises TimelinePropertiesChanged.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetTimeline(int session, const FakeTimeline* timeline);

// The rate PlaybackInfo gives (hasRate 0: a null PlaybackRate); raises
// PlaybackInfoChanged.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetPlaybackRate(int session, double rate, int hasRate);

// A thumbnail's bytes, and how its stream serves them.
struct FakeThumbnail {
    const unsigned char* bytes;
    std::size_t byteCount;
    int latencyMs;  // of opening and of each read; below 0: they never complete (until cancelled)
    int sizeTold;   // 0: the stream's size says 0, so that only reading finds the end
};

// A new thumbnail (a new object, copied bytes), null for none; raises
// MediaPropertiesChanged.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetThumbnail(int session, const FakeThumbnail* thumbnail);

// New properties and thumbnail in one change, as a player that sets a new
// track whole; raises MediaPropertiesChanged once.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetTrack(int session, const FakeMediaProperties* properties,
                                                      const FakeThumbnail* thumbnail);

// A thumbnail of no session: its IRandomAccessStreamReference, with one
// reference for the caller (a benchmark reads it as the bridge would).
FAKE_MEDIA_SESSION_API void* FakeMediaSession_MakeThumbnail(const FakeThumbnail* thumbnail);

// Objects of the fake that are alive, and delegates registered for events.
FAKE_MEDIA_SESSION_API long FakeMediaSession_LiveObjects();
FAKE_MEDIA_SESSION_API long FakeMediaSession_RegisteredHandlers();

// How often a client has taken the media properties of a session (GetResults
// of TryGetMediaPropertiesAsync): to know that it has seen a change.
FAKE_MEDIA_SESSION_API long FakeMediaSession_PropertiesTaken();

// How often a client has taken a session's timeline (GetTimelineProperties).
FAKE_MEDIA_SESSION_API long FakeMediaSession_TimelinesTaken();

// The thumbnails' bytes that their streams have handed out since the reset.
FAKE_MEDIA_SESSION_API long FakeMediaSession_ThumbnailBytesServed();

// How often DllGetActivationFactory was called.
FAKE_MEDIA_SESSION_API long FakeMediaSession_Activations();

// The problems recorded, one a line, into buffer (terminated, cut to
// unitCount); returns the units the whole text needs without the NUL.
FAKE_MEDIA_SESSION_API std::size_t FakeMediaSession_Problems(wchar_t* buffer, std::size_t unitCount);
