// The binary interface of Windows.Media.Control (Windows 10 1809 and later),
// declared by hand: mingw-w64 has no declarations for it, and the generic
// templates of its windows.foundation.h neither compile with g++ 12 nor carry
// the IID of each specialisation. Every interface lists all methods up to the
// last one used, in the platform's order, because a COM call is made by slot
// number: a missing or swapped method calls the wrong one. The tests hold
// these declarations to a table of slots and IIDs of their own.
#pragma once

#include "parameterized_iid.h"

#include <windows.h>

#include <asyncinfo.h>
#include <eventtoken.h>
#include <inspectable.h>
#include <winstring.h>

#include <cstdint>
#include <string_view>

namespace media_abi {

using parameterized_iid::ClassSignature;
using parameterized_iid::GuidFromText;
using parameterized_iid::IidOfSignature;
using parameterized_iid::InterfaceSignature;
using parameterized_iid::SameGuid;

// Wide, for activating the class by name. kRuntimeClassOf holds the same name in narrow
// characters, as signatures are hashed from bytes.
inline constexpr wchar_t kManagerClassName[] =
    L"Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";

// GlobalSystemMediaTransportControlsSessionPlaybackStatus, a 4-byte enum.
enum class PlaybackStatus : std::int32_t { Closed = 0, Opened = 1, Changing = 2, Stopped = 3, Playing = 4, Paused = 5 };

// The IID of each declared interface; the primary template names none.
template <typename Interface>
inline constexpr GUID kIid{};

// COM requires every object to answer for this one, so a handler's QueryInterface must accept it
// besides the handler's own IID.
inline constexpr GUID kIidUnknown = GuidFromText("00000000-0000-0000-c000-000000000046");
// An object that says it is agile is called on any thread, never through a
// proxy: the session manager calls its handlers on threads of its own.
inline constexpr GUID kIidAgileObject = GuidFromText("94ea2b94-e9cc-49e0-c0ff-ee64ca8f5b90");
// Windows.Foundation.IAsyncInfo, which every operation also is: its Cancel
// lets the runtime stop work that is no longer waited for.
inline constexpr GUID kIidAsyncInfo = GuidFromText("00000036-0000-0000-c000-000000000046");

// The runtime class whose default interface is Interface: its name, which
// goes into the signatures of the parameterized interfaces around it.
template <typename Interface>
inline constexpr std::string_view kRuntimeClassOf{};

// A fundamental type's signature ("f8" for a double).
template <typename Type>
inline constexpr std::string_view kFundamentalSignatureOf{};
// A further fundamental type needs its code here before it is used as a type argument. Without
// one, TypeSignature falls through to the interface branch and builds a wrong IID from an all-zero
// GUID, with no compile error.
template <>
inline constexpr std::string_view kFundamentalSignatureOf<DOUBLE> = "f8";
template <>
inline constexpr std::string_view kFundamentalSignatureOf<UINT32> = "u4";

// How a type argument goes into a parameterized interface's signature: a
// fundamental type by its code, a runtime class by its name and default
// interface, an interface by its IID alone.
template <typename Type>
constexpr std::string TypeSignature()
{
    // The string exists only while the compiler evaluates the constant; what remains in the
    // program is the 16-byte GUID hashed from it.
    if constexpr (!kFundamentalSignatureOf<Type>.empty()) {
        return std::string(kFundamentalSignatureOf<Type>);
    } else if constexpr (!kRuntimeClassOf<Type>.empty()) {
        // For the session manager this is, by the Windows Runtime's rules, "rc(" with the class
        // name, a semicolon, the braced IID cace8eac-... and ")". Both the name and the IID go
        // into the hash, so an error in either changes every IID built around the class.
        return ClassSignature(kRuntimeClassOf<Type>, kIid<Type>);
    } else {
        // A type with neither a class name nor a kIid of its own also ends here, with a GUID of
        // zeros. A new type argument therefore needs its specialisations below, and an assertion
        // at the end to prove them.
        return parameterized_iid::BracedText(kIid<Type>);
    }
}

// COM interfaces have no destructor slot; these declarations never delete
// through a base pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// ---- Windows.Foundation generics --------------------------------------------

template <typename Result>
struct IAsyncOperation;

// AsyncOperationCompletedHandler<T>: a delegate, so IUnknown-based.
template <typename Result>
struct IAsyncOperationCompletedHandler : IUnknown {
    // Slot 3, right after IUnknown's three methods; a delegate has no IInspectable part. The
    // status tells completion from cancellation and error, and the operation's GetResults has
    // something to give only after completion.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperation<Result>* operation, AsyncStatus status) = 0;

protected:
    // Protected and not virtual: a virtual destructor would add slots to the table, and a delete
    // through the interface does not compile.
    ~IAsyncOperationCompletedHandler() = default;  // released, never deleted, through the interface
};

// IUnknown and IInspectable take slots 0 to 5, so the first method declared here is slot 6. The
// same count holds for every interface below that derives from IInspectable.
template <typename Result>
struct IAsyncOperation : IInspectable {
    // Can be set only once for an operation. One that has already finished still calls the
    // handler, so there is no race between starting the operation and setting it.
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IAsyncOperationCompletedHandler<Result>* handler) = 0;
    // Holds slot 7; without it a call of GetResults would land here.
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IAsyncOperationCompletedHandler<Result>** handler) = 0;
    // Hands out an interface pointer with a reference that the caller must release. The double
    // pointer fits only operations that yield objects; one that yields a plain number has a
    // GetResults that takes Result* instead.
    virtual HRESULT STDMETHODCALLTYPE GetResults(Result** results) = 0;
};

template <typename Sender, typename Arguments>
struct ITypedEventHandler : IUnknown {
    // Sender and arguments are lent for the length of the call; a handler that keeps one must add
    // a reference of its own.
    virtual HRESULT STDMETHODCALLTYPE Invoke(Sender* sender, Arguments* arguments) = 0;

protected:
    ~ITypedEventHandler() = default;
};

// IReference<T>: a value that may be null, such as a player's rate.
template <typename Value>
struct IReference : IInspectable {
    // The null lies in the interface pointer, not in the value: where there is no value, the
    // getter hands out no object, so the pointer must be tested before this is called.
    virtual HRESULT STDMETHODCALLTYPE get_Value(Value* value) = 0;
};

// Read-only for its holder. Its elements are interface pointers, and each one handed out carries a
// reference to release.
template <typename Element>
struct IVectorView : IInspectable {
    // The index runs from 0 to get_Size - 1; one past the end fails with E_BOUNDS.
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, Element** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE IndexOf(Element* item, UINT32* index, boolean* found) = 0;
    // Fills at most capacity items and tells in actual how many it wrote, which is fewer near the
    // end of the list.
    virtual HRESULT STDMETHODCALLTYPE GetMany(UINT32 startIndex, UINT32 capacity, Element** items, UINT32* actual) = 0;
};

// These five name the generics themselves, and no object answers QueryInterface for them. They are
// only input to the hash that gives each specialisation its IID.
inline constexpr GUID kAsyncOperationGeneric = GuidFromText("9fc2b0bb-e446-44e2-aa61-9cab8f636af2");
inline constexpr GUID kAsyncOperationCompletedHandlerGeneric = GuidFromText("fcdcf02c-e5d8-4478-915a-4d90b74b83a5");
inline constexpr GUID kTypedEventHandlerGeneric = GuidFromText("9de1c534-6ae1-11e0-84e1-18a905bcc53f");
inline constexpr GUID kVectorViewGeneric = GuidFromText("bbe1fa4c-b0e3-4583-baef-1f1b2e483e56");
inline constexpr GUID kReferenceGeneric = GuidFromText("61c17706-2d65-11e0-9ae8-d48564015472");

// For the session manager, this generic's GUID and the class signature are joined into one
// "pinterface(...)" text and hashed to 3eec115e-7346-5c27-..., whose third group starts with 5 as
// a name-based UUID's does. It is worked out at first use, so the argument's kIid and
// kRuntimeClassOf must be specialised before that; a specialisation that follows the first use is
// ill-formed.
template <typename Result>
inline constexpr GUID kIid<IAsyncOperation<Result>> =
    IidOfSignature(InterfaceSignature(kAsyncOperationGeneric, TypeSignature<Result>()));
template <typename Result>
inline constexpr GUID kIid<IAsyncOperationCompletedHandler<Result>> =
    IidOfSignature(InterfaceSignature(kAsyncOperationCompletedHandlerGeneric, TypeSignature<Result>()));
// The order counts: sender first, then arguments. Swapped, they hash to another IID, and an object
// answering for that one would not be taken as the event's handler.
template <typename Sender, typename Arguments>
inline constexpr GUID kIid<ITypedEventHandler<Sender, Arguments>> = IidOfSignature(
    InterfaceSignature(kTypedEventHandlerGeneric, TypeSignature<Sender>(), TypeSignature<Arguments>()));
// Here the argument is a fundamental type, so for a DOUBLE only "f8" follows the generic's GUID.
template <typename Value>
inline constexpr GUID kIid<IReference<Value>> = IidOfSignature(InterfaceSignature(kReferenceGeneric,
                                                                                  TypeSignature<Value>()));
template <typename Element>
inline constexpr GUID kIid<IVectorView<Element>> = IidOfSignature(InterfaceSignature(kVectorViewGeneric,
                                                                                     TypeSignature<Element>()));

// ---- Windows.Media.Control -----------------------------------------------------

struct IGlobalSystemMediaTransportControlsSession;
// Declared ahead because the aliases and the methods below refer to one another; pointers to
// incomplete types are enough for that.
struct IGlobalSystemMediaTransportControlsSessionManager;
struct IGlobalSystemMediaTransportControlsSessionMediaProperties;
struct IGlobalSystemMediaTransportControlsSessionPlaybackInfo;
struct IGlobalSystemMediaTransportControlsSessionTimelineProperties;
// Windows.Storage.Streams, declared in storage_streams_abi.h.
struct IRandomAccessStreamReference;

// The event arguments carry nothing the bridge reads.
struct ICurrentSessionChangedEventArgs : IInspectable {};
// Empty, yet a type of its own. The manager sends both of its events, so the argument type alone
// gives their two handlers different IIDs; one shared type would make them the same.
struct ISessionsChangedEventArgs : IInspectable {};
struct IPlaybackInfoChangedEventArgs : IInspectable {};
struct IMediaPropertiesChangedEventArgs : IInspectable {};
struct ITimelinePropertiesChangedEventArgs : IInspectable {};

using ManagerOperation = IAsyncOperation<IGlobalSystemMediaTransportControlsSessionManager>;
using MediaPropertiesOperation = IAsyncOperation<IGlobalSystemMediaTransportControlsSessionMediaProperties>;
using CurrentSessionChangedHandler =
    ITypedEventHandler<IGlobalSystemMediaTransportControlsSessionManager, ICurrentSessionChangedEventArgs>;
using SessionsChangedHandler =
    ITypedEventHandler<IGlobalSystemMediaTransportControlsSessionManager, ISessionsChangedEventArgs>;
using PlaybackInfoChangedHandler =
    ITypedEventHandler<IGlobalSystemMediaTransportControlsSession, IPlaybackInfoChangedEventArgs>;
using MediaPropertiesChangedHandler =
    ITypedEventHandler<IGlobalSystemMediaTransportControlsSession, IMediaPropertiesChangedEventArgs>;
using TimelinePropertiesChangedHandler =
    ITypedEventHandler<IGlobalSystemMediaTransportControlsSession, ITimelinePropertiesChangedEventArgs>;
using SessionList = IVectorView<IGlobalSystemMediaTransportControlsSession>;

// Implemented by the class's activation factory, not by a manager; it is the way to the first
// manager.
struct IGlobalSystemMediaTransportControlsSessionManagerStatics : IInspectable {
    // Returns at once with an operation; the manager itself comes from that operation's GetResults
    // after completion.
    virtual HRESULT STDMETHODCALLTYPE RequestAsync(ManagerOperation** operation) = 0;
};

struct IGlobalSystemMediaTransportControlsSessionManager : IInspectable {
    // May succeed and still give null, when no session is current, so the pointer is tested as
    // well as the HRESULT.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentSession(IGlobalSystemMediaTransportControlsSession** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSessions(SessionList** result) = 0;
    // The manager keeps a reference to the handler until it is removed, and may call it on another
    // thread as soon as it is added. The token is the only means of removing it, so it must be
    // kept.
    virtual HRESULT STDMETHODCALLTYPE add_CurrentSessionChanged(CurrentSessionChangedHandler* handler,
                                                                EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_CurrentSessionChanged(EventRegistrationToken token) = 0;
    // Tells that the list of sessions changed, not how; a handler has to ask GetSessions again.
    virtual HRESULT STDMETHODCALLTYPE add_SessionsChanged(SessionsChangedHandler* handler,
                                                          EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_SessionsChanged(EventRegistrationToken token) = 0;
};

// Results the bridge never asks for are declared as IInspectable: only their
// slots matter here.
struct IGlobalSystemMediaTransportControlsSession : IInspectable {
    // The string belongs to the caller, who frees it with WindowsDeleteString. The same holds for
    // each HSTRING getter below.
    virtual HRESULT STDMETHODCALLTYPE get_SourceAppUserModelId(HSTRING* value) = 0;
    // The only asynchronous step in reading a track, since the texts come from the player;
    // timeline and playback state below are answered directly.
    virtual HRESULT STDMETHODCALLTYPE TryGetMediaPropertiesAsync(MediaPropertiesOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    GetTimelineProperties(IGlobalSystemMediaTransportControlsSessionTimelineProperties** result) = 0;
    // A snapshot: the object does not follow later changes, so it is fetched again after each
    // PlaybackInfoChanged.
    virtual HRESULT STDMETHODCALLTYPE
    GetPlaybackInfo(IGlobalSystemMediaTransportControlsSessionPlaybackInfo** result) = 0;
    // From here to TryChangePlaybackPositionAsync the methods control the player and fill slots 10
    // to 24. They stay so that the events after them keep their numbers.
    virtual HRESULT STDMETHODCALLTYPE TryPlayAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryPauseAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryStopAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryRecordAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryFastForwardAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryRewindAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TrySkipNextAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TrySkipPreviousAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangeChannelUpAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangeChannelDownAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryTogglePlayPauseAsync(IInspectable** operation) = 0;
    // The mode is an enum in the platform's declaration, passed as its 4-byte integer. Arguments
    // keep their true width in these methods too, so that each declaration matches the real call.
    virtual HRESULT STDMETHODCALLTYPE TryChangeAutoRepeatModeAsync(std::int32_t mode, IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangePlaybackRateAsync(DOUBLE rate, IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangeShuffleActiveAsync(boolean active, IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryChangePlaybackPositionAsync(INT64 position, IInspectable** operation) = 0;
    // Slot 25. Each event takes two slots, add and then remove, and the three pairs come in the
    // order timeline, playback, media properties.
    virtual HRESULT STDMETHODCALLTYPE add_TimelinePropertiesChanged(TimelinePropertiesChangedHandler* handler,
                                                                    EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_TimelinePropertiesChanged(EventRegistrationToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_PlaybackInfoChanged(PlaybackInfoChangedHandler* handler,
                                                              EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_PlaybackInfoChanged(EventRegistrationToken token) = 0;
    // Raised when the title, artist, album or thumbnail may have changed; the new values are had
    // only through another TryGetMediaPropertiesAsync.
    virtual HRESULT STDMETHODCALLTYPE add_MediaPropertiesChanged(MediaPropertiesChangedHandler* handler,
                                                                 EventRegistrationToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MediaPropertiesChanged(EventRegistrationToken token) = 0;
};

struct IGlobalSystemMediaTransportControlsSessionMediaProperties : IInspectable {
    // An empty text comes as a null HSTRING, which is a valid empty string in the Windows Runtime
    // and no failure.
    virtual HRESULT STDMETHODCALLTYPE get_Title(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Subtitle(HSTRING* value) = 0;
    // Same signature as get_Artist, as with all the text getters here: two of them swapped would
    // still compile and quietly give the wrong text.
    virtual HRESULT STDMETHODCALLTYPE get_AlbumArtist(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Artist(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumTitle(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TrackNumber(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Genres(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AlbumTrackCount(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackType(IInspectable** value) = 0;
    // Slot 15. Gives a reference from which a stream can be opened, not the picture's bytes, and
    // null where the player offers no thumbnail.
    virtual HRESULT STDMETHODCALLTYPE get_Thumbnail(IRandomAccessStreamReference** value) = 0;
};

struct IGlobalSystemMediaTransportControlsSessionPlaybackInfo : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Controls(IInspectable** value) = 0;
    // Writes four bytes through the pointer, which is why PlaybackStatus has std::int32_t as its
    // underlying type.
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackStatus(PlaybackStatus* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackType(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AutoRepeatMode(IInspectable** value) = 0;
    // Null when the player states no rate, which is not the same as a rate of 0.
    virtual HRESULT STDMETHODCALLTYPE get_PlaybackRate(IReference<DOUBLE>** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsShuffleActive(IInspectable** value) = 0;
};

// TimeSpan and DateTime, each one INT64 of 100 ns units (a DateTime's since
// 1601-01-01 UTC), passed as that INT64.
struct IGlobalSystemMediaTransportControlsSessionTimelineProperties : IInspectable {
    // The start need not be 0, so a track's length is EndTime - StartTime; 2,400,000,000 units are
    // 240 s.
    virtual HRESULT STDMETHODCALLTYPE get_StartTime(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_EndTime(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MinSeekTime(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MaxSeekTime(INT64* value) = 0;
    // The position at LastUpdatedTime, which does not move on by itself while the track plays. A
    // position of 600,000,000 (60 s) stated 5 s ago at rate 1 means 65 s now.
    virtual HRESULT STDMETHODCALLTYPE get_Position(INT64* value) = 0;
    // Counts from the same moment and in the same units as a FILETIME, so the system time can be
    // compared with it directly.
    virtual HRESULT STDMETHODCALLTYPE get_LastUpdatedTime(INT64* value) = 0;
};

#pragma GCC diagnostic pop

// This interface, PlaybackInfo and TimelineProperties are type arguments of no generic here, so
// the assertions at the end do not cover their IIDs. The specialisations must also stay above
// those assertions, which are the first to use them.
template <>
inline constexpr GUID kIid<IGlobalSystemMediaTransportControlsSessionManagerStatics> =
    GuidFromText("2050c4ee-11a0-57de-aed7-c97c70338245");
template <>
inline constexpr GUID
    kIid<IGlobalSystemMediaTransportControlsSessionManager> = GuidFromText("cace8eac-e86e-504a-ab31-5ff8ff1bce49");
template <>
inline constexpr GUID
    kIid<IGlobalSystemMediaTransportControlsSession> = GuidFromText("7148c835-9b14-5ae2-ab85-dc9b1c14e1a8");
template <>
inline constexpr GUID kIid<IGlobalSystemMediaTransportControlsSessionMediaProperties> =
    GuidFromText("68856cf6-adb4-54b2-ac16-05837907acb6");
template <>
inline constexpr GUID
    kIid<IGlobalSystemMediaTransportControlsSessionPlaybackInfo> = GuidFromText("94b4b6cf-e8ba-51ad-87a7-c10ade106127");
template <>
inline constexpr GUID kIid<IGlobalSystemMediaTransportControlsSessionTimelineProperties> =
    GuidFromText("ede34136-6f25-588d-8ecf-ea5b6735aaa5");
// The arguments' IIDs are needed although nothing is read from them: they are part of the class
// signatures from which the handlers' IIDs are hashed.
template <>
inline constexpr GUID kIid<ITimelinePropertiesChangedEventArgs> = GuidFromText("29033a2f-c923-5a77-bcaf-055ff415ad32");
template <>
inline constexpr GUID kIid<ICurrentSessionChangedEventArgs> = GuidFromText("6969cb39-0bfa-5fe0-8d73-09cc5e5408e1");
template <>
inline constexpr GUID kIid<ISessionsChangedEventArgs> = GuidFromText("bbf0cd32-42c4-5a58-b317-f34bbfbd26e0");
template <>
inline constexpr GUID kIid<IPlaybackInfoChangedEventArgs> = GuidFromText("786756c2-bc0d-50a5-8807-054291fef139");
template <>
inline constexpr GUID kIid<IMediaPropertiesChangedEventArgs> = GuidFromText("7d3741cb-adf0-5cef-91ba-cfabcdd77678");

// Only classes that appear as type arguments need a name here. It is hashed letter for letter,
// case included, together with the IID of the class's default interface.
template <>
inline constexpr std::string_view kRuntimeClassOf<IGlobalSystemMediaTransportControlsSessionManager> =
    "Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";
template <>
inline constexpr std::string_view kRuntimeClassOf<IGlobalSystemMediaTransportControlsSession> =
    "Windows.Media.Control.GlobalSystemMediaTransportControlsSession";
template <>
inline constexpr std::string_view kRuntimeClassOf<IGlobalSystemMediaTransportControlsSessionMediaProperties> =
    "Windows.Media.Control.GlobalSystemMediaTransportControlsSessionMediaProperties";
template <>
inline constexpr std::string_view kRuntimeClassOf<ICurrentSessionChangedEventArgs> =
    "Windows.Media.Control.CurrentSessionChangedEventArgs";
template <>
inline constexpr std::string_view kRuntimeClassOf<ISessionsChangedEventArgs> =
    "Windows.Media.Control.SessionsChangedEventArgs";
template <>
inline constexpr std::string_view kRuntimeClassOf<IPlaybackInfoChangedEventArgs> =
    "Windows.Media.Control.PlaybackInfoChangedEventArgs";
template <>
inline constexpr std::string_view kRuntimeClassOf<IMediaPropertiesChangedEventArgs> =
    "Windows.Media.Control.MediaPropertiesChangedEventArgs";
template <>
inline constexpr std::string_view kRuntimeClassOf<ITimelinePropertiesChangedEventArgs> =
    "Windows.Media.Control.TimelinePropertiesChangedEventArgs";

// The parameterized IIDs as the SDK's windows.media.control.h lists them: a
// wrong class name, default interface or generic above fails here.
static_assert(SameGuid(kIid<ManagerOperation>, GuidFromText("3eec115e-7346-5c27-8c5f-da78514a277b")));
static_assert(SameGuid(kIid<IAsyncOperationCompletedHandler<IGlobalSystemMediaTransportControlsSessionManager>>,
                       GuidFromText("10f0074e-923d-5510-8f4a-dde37754ca0e")));
static_assert(SameGuid(kIid<MediaPropertiesOperation>, GuidFromText("b185e6f3-e0d8-51cb-913f-c98d48c93c46")));
static_assert(SameGuid(kIid<IAsyncOperationCompletedHandler<IGlobalSystemMediaTransportControlsSessionMediaProperties>>,
                       GuidFromText("84593a3d-951a-55b6-8353-5205e577797b")));
static_assert(SameGuid(kIid<CurrentSessionChangedHandler>, GuidFromText("228bd0ed-1fa2-5e9b-a6ec-42566173103b")));
static_assert(SameGuid(kIid<SessionsChangedHandler>, GuidFromText("2e2a8630-dc8c-530a-9746-bc984d4b029e")));
static_assert(SameGuid(kIid<PlaybackInfoChangedHandler>, GuidFromText("2bdf1426-d41f-5896-897f-efc0b0fa7392")));
static_assert(SameGuid(kIid<MediaPropertiesChangedHandler>, GuidFromText("0f2ce2b7-afa7-5ed0-8cb6-8c40cf9b3a5f")));
static_assert(SameGuid(kIid<SessionList>, GuidFromText("9b2672da-5088-5a1d-acd9-a3fc5ef1cfa4")));
static_assert(SameGuid(kIid<TimelinePropertiesChangedHandler>, GuidFromText("e8bf62af-fac1-5fff-9053-0bf191ae777e")));
// The one assertion that goes through a fundamental type's code; the others all go through class
// signatures.
static_assert(SameGuid(kIid<IReference<DOUBLE>>, GuidFromText("2f2d6c29-5473-5f3e-92e7-96572bb990e2")));

}  // namespace media_abi
