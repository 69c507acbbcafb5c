// The slots and IIDs of Windows.Media.Control, of the parts of
// Windows.Storage.Streams that a thumbnail is read through, and of the
// generics around them, written down once more apart from the bridge's
// declarations, from the platform's published metadata (the SDK's
// windows.media.control.h and windows.storage.streams.h, which the
// windows-rs projection and Wine's IDL agree with). The fake runtime class
// builds its vtables from this table and computes its parameterized IIDs
// from the signatures here; the tests hold the bridge's declarations to it.
// Slots count from 0: 0-2 are IUnknown's, 3-5 IInspectable's.
#pragma once

#include <cstddef>

namespace media_table {

namespace unknown {
inline constexpr char kIid[] = "00000000-0000-0000-c000-000000000046";
// The start of every COM vtable. Delegates and IBufferByteAccess go on from here at slot 3, the
// WinRT interfaces only at 6.
inline constexpr std::size_t kQueryInterface = 0, kAddRef = 1, kRelease = 2;
}  // namespace unknown

namespace agile_object {
// A marker without methods, hence no slots: an object that answers it says it may be called from
// any thread without marshaling.
inline constexpr char kIid[] = "94ea2b94-e9cc-49e0-c0ff-ee64ca8f5b90";
}

namespace inspectable {
inline constexpr char kIid[] = "af86e2e0-b12d-4c6a-9c5a-d7aa65101e90";
// These three fill slots 3-5, which is why the first method of each WinRT interface below is 6.
inline constexpr std::size_t kGetIids = 3, kGetRuntimeClassName = 4, kGetTrustLevel = 5;
}  // namespace inspectable

namespace activation_factory {
inline constexpr char kIid[] = "00000035-0000-0000-c000-000000000046";
inline constexpr std::size_t kActivateInstance = 6;
}  // namespace activation_factory

// Windows.Foundation.IAsyncInfo
namespace async_info {
inline constexpr char kIid[] = "00000036-0000-0000-c000-000000000046";
// An interface of its own, reached by QueryInterface on the operation. Its slots are not the
// operation's: 7 is the status here, but the getter of the completed handler in async_operation.
inline constexpr std::size_t kGetId = 6, kGetStatus = 7, kGetErrorCode = 8, kCancel = 9, kClose = 10;
}  // namespace async_info

// IAsyncOperation<T>
namespace async_operation {
// No IID here, because a generic's IID depends on T; the ones in use are in kParameterized.
inline constexpr std::size_t kPutCompleted = 6, kGetCompleted = 7, kGetResults = 8;
}  // namespace async_operation

// AsyncOperationCompletedHandler<T> and TypedEventHandler<S, A>: delegates,
// IUnknown and Invoke.
namespace delegate {
// Directly after Release, as a delegate has no IInspectable part. Calling slot 6 would run past
// the end of its vtable.
inline constexpr std::size_t kInvoke = 3;
}  // namespace delegate

// IAsyncOperationWithProgress<T, P>
namespace async_operation_with_progress {
// The progress pair comes first and pushes the other three on by two: put_Completed from 6 to 8,
// GetResults from 8 to 10. With the plain layout, a completed handler would land in the progress
// slot.
inline constexpr std::size_t kPutProgress = 6, kGetProgress = 7, kPutCompleted = 8, kGetCompleted = 9,
                             kGetResults = 10;
}  // namespace async_operation_with_progress

// IReference<T>
namespace reference {
// IReference<Double> is the instance listed below. The wrapper allows a value to be absent, as a
// null reference.
inline constexpr std::size_t kGetValue = 6;
}  // namespace reference

// IVectorView<T>
namespace vector_view {
inline constexpr std::size_t kGetAt = 6, kGetSize = 7, kIndexOf = 8, kGetMany = 9;
}  // namespace vector_view

namespace manager_statics {
inline constexpr char kIid[] = "2050c4ee-11a0-57de-aed7-c97c70338245";
// A static method belongs to the class's activation factory, so this interface is queried from the
// factory and not from a manager.
inline constexpr std::size_t kRequestAsync = 6;
}  // namespace manager_statics

namespace manager {
// Also the registry key name under which fake_registration.h registers the fake, so it must match
// the activated name exactly.
inline constexpr char kClassName[] = "Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";
// Repeated inside the manager's signatures in kParameterized; a change here alone would leave
// those IIDs computed from the old value.
inline constexpr char kIid[] = "cace8eac-e86e-504a-ab31-5ff8ff1bce49";
// Each add is followed by its remove, which takes the token that the add returned.
inline constexpr std::size_t kGetCurrentSession = 6, kGetSessions = 7, kAddCurrentSessionChanged = 8,
                             kRemoveCurrentSessionChanged = 9, kAddSessionsChanged = 10, kRemoveSessionsChanged = 11;
}  // namespace manager

namespace session {
inline constexpr char kClassName[] = "Windows.Media.Control.GlobalSystemMediaTransportControlsSession";
// Stands in the signatures of the session's vector view and of its three event handlers as well,
// and must agree with them.
inline constexpr char kIid[] = "7148c835-9b14-5ae2-ab85-dc9b1c14e1a8";
inline constexpr std::size_t kGetSourceAppUserModelId = 6, kTryGetMediaPropertiesAsync = 7, kGetTimelineProperties = 8,
                             kGetPlaybackInfo = 9;
// TryPlayAsync ... TryChangePlaybackPositionAsync, fifteen of them.
inline constexpr std::size_t kTryPlayAsync = 10, kTryChangePlaybackPositionAsync = 24;
// Follows from the fifteen methods before it: 10 + 15 = 25. Three add and remove pairs then fill
// 25-30.
inline constexpr std::size_t kAddTimelinePropertiesChanged = 25, kRemoveTimelinePropertiesChanged = 26,
                             kAddPlaybackInfoChanged = 27, kRemovePlaybackInfoChanged = 28,
                             kAddMediaPropertiesChanged = 29, kRemoveMediaPropertiesChanged = 30;
}  // namespace session

namespace media_properties {
inline constexpr char kClassName[] = "Windows.Media.Control.GlobalSystemMediaTransportControlsSessionMediaProperties";
inline constexpr char kIid[] = "68856cf6-adb4-54b2-ac16-05837907acb6";
// The album artist comes before the artist. Both getters return a string, so swapping 8 and 9
// would not crash but show the wrong name; the same holds for the other texts.
inline constexpr std::size_t kGetTitle = 6, kGetSubtitle = 7, kGetAlbumArtist = 8, kGetArtist = 9, kGetAlbumTitle = 10,
                             kGetTrackNumber = 11, kGetGenres = 12, kGetAlbumTrackCount = 13, kGetPlaybackType = 14,
                             kGetThumbnail = 15;
}  // namespace media_properties

namespace playback_info {
inline constexpr char kClassName[] = "Windows.Media.Control.GlobalSystemMediaTransportControlsSessionPlaybackInfo";
inline constexpr char kIid[] = "94b4b6cf-e8ba-51ad-87a7-c10ade106127";
// The status is a plain enum, while the playback rate and the shuffle flag come as IReference
// objects that may be null and must be released.
inline constexpr std::size_t kGetControls = 6, kGetPlaybackStatus = 7, kGetPlaybackType = 8, kGetAutoRepeatMode = 9,
                             kGetPlaybackRate = 10, kGetIsShuffleActive = 11;
// GlobalSystemMediaTransportControlsSessionPlaybackStatus
inline constexpr int kClosed = 0, kOpened = 1, kChanging = 2, kStopped = 3, kPlaying = 4, kPaused = 5;
}  // namespace playback_info

namespace timeline_properties {
inline constexpr char kClassName[] =
    "Windows.Media.Control.GlobalSystemMediaTransportControlsSessionTimelineProperties";
inline constexpr char kIid[] = "ede34136-6f25-588d-8ecf-ea5b6735aaa5";
// All six return 64-bit times, the first five as spans and the last as a date, so a wrong slot
// yields a plausible number and not an error.
inline constexpr std::size_t kGetStartTime = 6, kGetEndTime = 7, kGetMinSeekTime = 8, kGetMaxSeekTime = 9,
                             kGetPosition = 10, kGetLastUpdatedTime = 11;
}  // namespace timeline_properties

// Windows.Storage.Streams: the thumbnail's reference, its stream, and the
// buffer a read fills.
namespace buffer {
// Registered beside the manager's class, since a reader asks for the buffer's factory by this
// name.
inline constexpr char kClassName[] = "Windows.Storage.Streams.Buffer";
// The read operation and its handler are parameterized with this IID, so it occurs in their
// signatures too.
inline constexpr char kIid[] = "905a0fe0-bc53-11df-8c49-001e4fc686da";  // IBuffer
inline constexpr std::size_t kGetCapacity = 6, kGetLength = 7, kPutLength = 8;
}  // namespace buffer
namespace buffer_factory {
inline constexpr char kIid[] = "71af914d-c10f-484b-bc50-14bc623b3a27";
// Takes the capacity and returns an IBuffer, unlike ActivateInstance, which takes no arguments.
inline constexpr std::size_t kCreate = 6;
}  // namespace buffer_factory
// IBufferByteAccess derives from IUnknown alone.
namespace buffer_byte_access {
inline constexpr char kIid[] = "905a0fef-bc53-11df-8c49-001e4fc686da";
// Slot 3 and not 6, as there are no IInspectable slots in between.
inline constexpr std::size_t kBuffer = 3;
}  // namespace buffer_byte_access
namespace stream_reference {
inline constexpr char kIid[] = "33ee3134-1dd6-4e3a-8067-d1c162e8642b";  // IRandomAccessStreamReference
inline constexpr std::size_t kOpenReadAsync = 6;
}  // namespace stream_reference
namespace stream_with_content_type {
// Only the class name that the fake's stream is constructed with. The signatures below use the IID
// alone, as the operation's result type is an interface and not a class.
inline constexpr char kClassName[] = "Windows.Storage.Streams.InMemoryRandomAccessStream";
inline constexpr char kIid[] = "cc254827-4b3d-438f-9232-10c76bc7e038";  // IRandomAccessStreamWithContentType
}  // namespace stream_with_content_type
namespace random_access_stream {
inline constexpr char kIid[] = "905a0fe1-bc53-11df-8c49-001e4fc686da";
// The fake's stream gives only kGetSize a method of its own; the others record the rest of the
// layout.
inline constexpr std::size_t kGetSize = 6, kPutSize = 7, kGetInputStreamAt = 8, kGetOutputStreamAt = 9,
                             kGetPosition = 10, kSeek = 11, kCloneStream = 12, kGetCanRead = 13, kGetCanWrite = 14;
}  // namespace random_access_stream
namespace input_stream {
inline constexpr char kIid[] = "905a0fe2-bc53-11df-8c49-001e4fc686da";
// Reached through its own interface: slot 6 of IRandomAccessStream is the size getter, so calling
// ReadAsync there would hit the wrong method.
inline constexpr std::size_t kReadAsync = 6;
// InputStreamOptions
inline constexpr int kNone = 0, kPartial = 1, kReadAhead = 2;
}  // namespace input_stream
namespace content_type_provider {
inline constexpr char kIid[] = "97d098a5-3b99-4de9-88a5-e11d2f50c795";
inline constexpr std::size_t kGetContentType = 6;
}  // namespace content_type_provider
namespace closable {
inline constexpr char kIid[] = "30d5a829-7fa4-4026-83bb-d75bae4ea99e";
// Not to be confused with async_info::kClose, which is slot 10 of another interface.
inline constexpr std::size_t kClose = 6;
}  // namespace closable

// The event arguments: IInspectable only.
namespace current_session_changed_args {
inline constexpr char kClassName[] = "Windows.Media.Control.CurrentSessionChangedEventArgs";
// Like the four argument IIDs after it, this one is repeated in the signature of its event's
// handler, and the two must agree.
inline constexpr char kIid[] = "6969cb39-0bfa-5fe0-8d73-09cc5e5408e1";
}  // namespace current_session_changed_args
namespace sessions_changed_args {
inline constexpr char kClassName[] = "Windows.Media.Control.SessionsChangedEventArgs";
inline constexpr char kIid[] = "bbf0cd32-42c4-5a58-b317-f34bbfbd26e0";
}  // namespace sessions_changed_args
namespace playback_info_changed_args {
inline constexpr char kClassName[] = "Windows.Media.Control.PlaybackInfoChangedEventArgs";
inline constexpr char kIid[] = "786756c2-bc0d-50a5-8807-054291fef139";
}  // namespace playback_info_changed_args
namespace timeline_properties_changed_args {
inline constexpr char kClassName[] = "Windows.Media.Control.TimelinePropertiesChangedEventArgs";
inline constexpr char kIid[] = "29033a2f-c923-5a77-bcaf-055ff415ad32";
}  // namespace timeline_properties_changed_args
namespace media_properties_changed_args {
inline constexpr char kClassName[] = "Windows.Media.Control.MediaPropertiesChangedEventArgs";
inline constexpr char kIid[] = "7d3741cb-adf0-5cef-91ba-cfabcdd77678";
}  // namespace media_properties_changed_args

// The parameterized interfaces: each signature written out whole, and the IID
// the SDK lists for it.
struct Parameterized {
    // For people to read; the IID does not depend on it.
    const char* name;
    // The text that is hashed into the IID, so every character counts, and a stray space would
    // give another IID. A runtime class is written rc(name;{IID}), an interface as its bare {IID},
    // and basic types by short codes such as f8 for Double and u4 for UInt32.
    const char* signature;
    // What the hash must come to. These are name-based UUIDs of version 5, so the third group
    // begins with 5 in each entry, as in 5c27.
    const char* sdkIid;
};

// Positions in kParameterized, which lists its entries in this same order. A new one must go into
// both at the same place, or every index after it names the wrong interface. Unscoped, so a name
// serves directly as an index.
enum ParameterizedIndex : std::size_t {
    kManagerOperation,
    kManagerCompletedHandler,
    kMediaPropertiesOperation,
    kMediaPropertiesCompletedHandler,
    kCurrentSessionChangedHandler,
    kSessionsChangedHandler,
    kPlaybackInfoChangedHandler,
    kMediaPropertiesChangedHandler,
    kSessionVectorView,
    kTimelinePropertiesChangedHandler,
    kDoubleReference,
    // An operation stands just before its completed handler; fake_streams.cpp passes both of a
    // pair to the Operation it makes.
    kOpenReadOperation,
    kOpenReadCompletedHandler,
    kReadOperation,
    kReadCompletedHandler,
    // Must stay last: its value, 15, is the array's size.
    kParameterizedCount,
};

// Each signature is pinterface({IID of the generic};arguments), its literals joined by the
// compiler, so line breaks do not enter the text. Three entries share the generic 9fc2b0bb and
// differ only in the argument, which is enough for three different IIDs. An entry too many does
// not compile, but one too few does and leaves null pointers at the end.
inline constexpr Parameterized kParameterized[kParameterizedCount] = {
    {"IAsyncOperation<GlobalSystemMediaTransportControlsSessionManager>",
     "pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager;{cace8eac-e86e-504a-ab31-5ff8ff1bce49})"
     ")",
     "3eec115e-7346-5c27-8c5f-da78514a277b"},
    {"AsyncOperationCompletedHandler<GlobalSystemMediaTransportControlsSessionManager>",
     "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager;{cace8eac-e86e-504a-ab31-5ff8ff1bce49})"
     ")",
     "10f0074e-923d-5510-8f4a-dde37754ca0e"},
    {"IAsyncOperation<GlobalSystemMediaTransportControlsSessionMediaProperties>",
     "pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionMediaProperties;"
     "{68856cf6-adb4-54b2-ac16-05837907acb6}))",
     "b185e6f3-e0d8-51cb-913f-c98d48c93c46"},
    {"AsyncOperationCompletedHandler<GlobalSystemMediaTransportControlsSessionMediaProperties>",
     "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionMediaProperties;"
     "{68856cf6-adb4-54b2-ac16-05837907acb6}))",
     "84593a3d-951a-55b6-8353-5205e577797b"},
    {"TypedEventHandler<GlobalSystemMediaTransportControlsSessionManager, CurrentSessionChangedEventArgs>",
     "pinterface({9de1c534-6ae1-11e0-84e1-18a905bcc53f};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager;{cace8eac-e86e-504a-ab31-5ff8ff1bce49})"
     ";"
     "rc(Windows.Media.Control.CurrentSessionChangedEventArgs;{6969cb39-0bfa-5fe0-8d73-09cc5e5408e1}))",
     "228bd0ed-1fa2-5e9b-a6ec-42566173103b"},
    {"TypedEventHandler<GlobalSystemMediaTransportControlsSessionManager, SessionsChangedEventArgs>",
     "pinterface({9de1c534-6ae1-11e0-84e1-18a905bcc53f};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager;{cace8eac-e86e-504a-ab31-5ff8ff1bce49})"
     ";"
     "rc(Windows.Media.Control.SessionsChangedEventArgs;{bbf0cd32-42c4-5a58-b317-f34bbfbd26e0}))",
     "2e2a8630-dc8c-530a-9746-bc984d4b029e"},
    {"TypedEventHandler<GlobalSystemMediaTransportControlsSession, PlaybackInfoChangedEventArgs>",
     "pinterface({9de1c534-6ae1-11e0-84e1-18a905bcc53f};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSession;{7148c835-9b14-5ae2-ab85-dc9b1c14e1a8});"
     "rc(Windows.Media.Control.PlaybackInfoChangedEventArgs;{786756c2-bc0d-50a5-8807-054291fef139}))",
     "2bdf1426-d41f-5896-897f-efc0b0fa7392"},
    {"TypedEventHandler<GlobalSystemMediaTransportControlsSession, MediaPropertiesChangedEventArgs>",
     "pinterface({9de1c534-6ae1-11e0-84e1-18a905bcc53f};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSession;{7148c835-9b14-5ae2-ab85-dc9b1c14e1a8});"
     "rc(Windows.Media.Control.MediaPropertiesChangedEventArgs;{7d3741cb-adf0-5cef-91ba-cfabcdd77678}))",
     "0f2ce2b7-afa7-5ed0-8cb6-8c40cf9b3a5f"},
    {"IVectorView<GlobalSystemMediaTransportControlsSession>",
     "pinterface({bbe1fa4c-b0e3-4583-baef-1f1b2e483e56};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSession;{7148c835-9b14-5ae2-ab85-dc9b1c14e1a8}))",
     "9b2672da-5088-5a1d-acd9-a3fc5ef1cfa4"},
    {"TypedEventHandler<GlobalSystemMediaTransportControlsSession, TimelinePropertiesChangedEventArgs>",
     "pinterface({9de1c534-6ae1-11e0-84e1-18a905bcc53f};"
     "rc(Windows.Media.Control.GlobalSystemMediaTransportControlsSession;{7148c835-9b14-5ae2-ab85-dc9b1c14e1a8});"
     "rc(Windows.Media.Control.TimelinePropertiesChangedEventArgs;{29033a2f-c923-5a77-bcaf-055ff415ad32}))",
     "e8bf62af-fac1-5fff-9053-0bf191ae777e"},
    {"IReference<Double>", "pinterface({61c17706-2d65-11e0-9ae8-d48564015472};f8)",
     "2f2d6c29-5473-5f3e-92e7-96572bb990e2"},
    {"IAsyncOperation<IRandomAccessStreamWithContentType>",
     "pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};{cc254827-4b3d-438f-9232-10c76bc7e038})",
     "c4a57c5e-32b0-55b3-ad13-ce1c23041ed6"},
    {"AsyncOperationCompletedHandler<IRandomAccessStreamWithContentType>",
     "pinterface({fcdcf02c-e5d8-4478-915a-4d90b74b83a5};{cc254827-4b3d-438f-9232-10c76bc7e038})",
     "3dddecf4-1d39-58e8-83b1-dbed541c7f35"},
    {"IAsyncOperationWithProgress<IBuffer, UInt32>",
     "pinterface({b5d036d7-e297-498f-ba60-0289e76e23dd};{905a0fe0-bc53-11df-8c49-001e4fc686da};u4)",
     "d26b2819-897f-5c7d-84d6-56d796561431"},
    {"AsyncOperationWithProgressCompletedHandler<IBuffer, UInt32>",
     "pinterface({e85df41d-6aa7-46e3-a8e2-f009d840c627};{905a0fe0-bc53-11df-8c49-001e4fc686da};u4)",
     "06386a7a-e009-5b0b-ab68-a8e48b516647"},
};

// AsyncStatus
inline constexpr int kAsyncStarted = 0, kAsyncCompleted = 1, kAsyncCanceled = 2;

}  // namespace media_table
