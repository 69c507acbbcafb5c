// The slots and IIDs of Windows.Media.Control and of the generics around it,
// written down once more apart from the bridge's declarations, from the
// platform's published metadata (the SDK's windows.media.control.h, which the
// windows-rs and C++/WinRT projections agree with). The fake runtime class
// builds its vtables from this table and computes its parameterized IIDs
// from the signatures here; the tests hold the bridge's declarations to it.
// Slots count from 0: 0-2 are IUnknown's, 3-5 IInspectable's.
#pragma once

#include <cstddef>

namespace media_table {

namespace unknown {
inline constexpr char kIid[] = "00000000-0000-0000-c000-000000000046";
inline constexpr std::size_t kQueryInterface = 0, kAddRef = 1, kRelease = 2;
}  // namespace unknown

namespace agile_object {
inline constexpr char kIid[] = "94ea2b94-e9cc-49e0-c0ff-ee64ca8f5b90";
}

namespace inspectable {
inline constexpr char kIid[] = "af86e2e0-b12d-4c6a-9c5a-d7aa65101e90";
inline constexpr std::size_t kGetIids = 3, kGetRuntimeClassName = 4, kGetTrustLevel = 5;
}  // namespace inspectable

namespace activation_factory {
inline constexpr char kIid[] = "00000035-0000-0000-c000-000000000046";
inline constexpr std::size_t kActivateInstance = 6;
}  // namespace activation_factory

// Windows.Foundation.IAsyncInfo
namespace async_info {
inline constexpr char kIid[] = "00000036-0000-0000-c000-000000000046";
inline constexpr std::size_t kGetId = 6, kGetStatus = 7, kGetErrorCode = 8, kCancel = 9, kClose = 10;
}  // namespace async_info

// IAsyncOperation<T>
namespace async_operation {
inline constexpr std::size_t kPutCompleted = 6, kGetCompleted = 7, kGetResults = 8;
}  // namespace async_operation

// AsyncOperationCompletedHandler<T> and TypedEventHandler<S, A>: delegates,
// IUnknown and Invoke.
namespace delegate {
inline constexpr std::size_t kInvoke = 3;
}  // namespace delegate

// IVectorView<T>
namespace vector_view {
inline constexpr std::size_t kGetAt = 6, kGetSize = 7, kIndexOf = 8, kGetMany = 9;
}  // namespace vector_view

namespace manager_statics {
inline constexpr char kIid[] = "2050c4ee-11a0-57de-aed7-c97c70338245";
inline constexpr std::size_t kRequestAsync = 6;
}  // namespace manager_statics

namespace manager {
inline constexpr char kClassName[] = "Windows.Media.Control.GlobalSystemMediaTransportControlsSessionManager";
inline constexpr char kIid[] = "cace8eac-e86e-504a-ab31-5ff8ff1bce49";
inline constexpr std::size_t kGetCurrentSession = 6, kGetSessions = 7, kAddCurrentSessionChanged = 8,
                             kRemoveCurrentSessionChanged = 9, kAddSessionsChanged = 10, kRemoveSessionsChanged = 11;
}  // namespace manager

namespace session {
inline constexpr char kClassName[] = "Windows.Media.Control.GlobalSystemMediaTransportControlsSession";
inline constexpr char kIid[] = "7148c835-9b14-5ae2-ab85-dc9b1c14e1a8";
inline constexpr std::size_t kGetSourceAppUserModelId = 6, kTryGetMediaPropertiesAsync = 7, kGetTimelineProperties = 8,
                             kGetPlaybackInfo = 9;
// TryPlayAsync ... TryChangePlaybackPositionAsync, fifteen of them.
inline constexpr std::size_t kTryPlayAsync = 10, kTryChangePlaybackPositionAsync = 24;
inline constexpr std::size_t kAddTimelinePropertiesChanged = 25, kRemoveTimelinePropertiesChanged = 26,
                             kAddPlaybackInfoChanged = 27, kRemovePlaybackInfoChanged = 28,
                             kAddMediaPropertiesChanged = 29, kRemoveMediaPropertiesChanged = 30;
}  // namespace session

namespace media_properties {
inline constexpr char kClassName[] = "Windows.Media.Control.GlobalSystemMediaTransportControlsSessionMediaProperties";
inline constexpr char kIid[] = "68856cf6-adb4-54b2-ac16-05837907acb6";
inline constexpr std::size_t kGetTitle = 6, kGetSubtitle = 7, kGetAlbumArtist = 8, kGetArtist = 9, kGetAlbumTitle = 10,
                             kGetTrackNumber = 11, kGetGenres = 12, kGetAlbumTrackCount = 13, kGetPlaybackType = 14,
                             kGetThumbnail = 15;
}  // namespace media_properties

namespace playback_info {
inline constexpr char kClassName[] = "Windows.Media.Control.GlobalSystemMediaTransportControlsSessionPlaybackInfo";
inline constexpr char kIid[] = "94b4b6cf-e8ba-51ad-87a7-c10ade106127";
inline constexpr std::size_t kGetControls = 6, kGetPlaybackStatus = 7, kGetPlaybackType = 8, kGetAutoRepeatMode = 9,
                             kGetPlaybackRate = 10, kGetIsShuffleActive = 11;
// GlobalSystemMediaTransportControlsSessionPlaybackStatus
inline constexpr int kClosed = 0, kOpened = 1, kChanging = 2, kStopped = 3, kPlaying = 4, kPaused = 5;
}  // namespace playback_info

// The event arguments: IInspectable only.
namespace current_session_changed_args {
inline constexpr char kClassName[] = "Windows.Media.Control.CurrentSessionChangedEventArgs";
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
namespace media_properties_changed_args {
inline constexpr char kClassName[] = "Windows.Media.Control.MediaPropertiesChangedEventArgs";
inline constexpr char kIid[] = "7d3741cb-adf0-5cef-91ba-cfabcdd77678";
}  // namespace media_properties_changed_args

// The parameterized interfaces: each signature written out whole, and the IID
// the SDK lists for it.
struct Parameterized {
    const char* name;
    const char* signature;
    const char* sdkIid;
};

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
    kParameterizedCount,
};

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
};

// AsyncStatus
inline constexpr int kAsyncStarted = 0, kAsyncCompleted = 1;

}  // namespace media_table
