// The fake session manager: its runtime's state (sessions, the current one,
// the registered delegates), its objects and the functions the tests drive
// it with.
#include "fake_media_session.h"

#include "fake_iid.h"
#include "fake_object.h"
#include "fake_operation.h"
#include "fake_streams.h"
#include "media_session_table.h"

#include <eventtoken.h>
#include <winstring.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace table = media_table;

// How long RequestAsync takes, so that its completion comes after
// put_Completed, on the fake's own thread.
inline constexpr DWORD kRequestLatencyMs = 20;
inline constexpr HRESULT kBounds = static_cast<HRESULT>(0x8000000B);  // E_BOUNDS

// The caller owns the string and has to delete it. Empty text gives a null HSTRING, which is the
// platform's normal form of an empty string.
HSTRING MakeString(const std::wstring& text)
{
    HSTRING made = nullptr;
    WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &made);
    return made;
}

// Null counts as empty text, because building a std::wstring from a null pointer is undefined.
std::wstring TextOf(const wchar_t* text) { return text == nullptr ? std::wstring() : std::wstring(text); }

// One handler on one event. The token is the key by which Unregister finds it again.
struct Registration {
    INT64 token;
    HeldDelegate delegate;
};

// The track's data as plain values. Session keeps the current set and MediaProperties gets its own
// copy, so copying this struct is what makes a snapshot.
struct Properties {
    std::wstring title, subtitle, artist, albumArtist, albumTitle;
    int trackNumber = 0, albumTrackCount = 0;
    HeldObject thumbnail;  // none: no thumbnail
};

// The player's rate; none when it gives none (a null IReference).
struct Playback {
    // A session starts closed and without a rate until a test sets them.
    int status = media_table::playback_info::kClosed;
    std::optional<double> rate;
};

// Declared ahead because Runtime keeps pointers to both, while their methods need the whole
// Runtime.
class Session;
class Manager;

// The runtime's state, behind one lock; no delegate is ever called with it held.
struct Runtime {
    // Not recursive: code that holds it must not call a function here that locks it again, and
    // that includes the destructor of Manager.
    std::mutex mutex;
    std::vector<std::pair<int, Session*>> sessions;  // each held by the list
    // The number of the current session, 0 for none. Sessions are numbered from 1, so 0 never
    // matches one.
    int current = 0;
    // Kept over a reset, so the number of a session that is gone never comes to mean a new one.
    int lastNumber = 0;
    std::vector<Manager*> managers;  // alive, not held
    // One count for the events of all sessions and managers, so a token handed to the remove
    // method of the wrong event is not found there and gets recorded as a problem.
    INT64 lastToken = 0;
    // The counters are atomic so that the exported getters can read them without the lock. This
    // one goes up in Register and down only in Unregister.
    std::atomic<long> registeredHandlers{0};
    std::atomic<long> activations{0};
    std::atomic<long> propertiesTaken{0};
    std::atomic<long> timelinesTaken{0};
};

// The state is made at first use, and the language makes that initialization safe when several
// threads arrive at once.
Runtime& TheRuntime()
{
    static Runtime runtime;
    return runtime;
}

// Adds a registration under the runtime's lock.
HRESULT Register(std::vector<Registration>& list, IUnknown* handler, table::ParameterizedIndex type,
                 EventRegistrationToken* token)
{
    // The check runs before the lock is taken, since it deals with the client's object. A handler
    // that fails it leaves the list, the token and the count as they were.
    HeldDelegate held = HeldDelegate::Check(handler, ParameterizedIid(type), table::kParameterized[type].name);
    if (!held) {
        return E_INVALIDARG;
    }
    Runtime& runtime = TheRuntime();
    const std::lock_guard lock(runtime.mutex);
    // Increments first, so the first token is 1 and 0 is never given out.
    token->value = ++runtime.lastToken;
    list.push_back({token->value, std::move(held)});
    ++runtime.registeredHandlers;
    return S_OK;
}

// Takes a registration out of the list. The name in what only serves the text of the recorded
// problem.
HRESULT Unregister(std::vector<Registration>& list, EventRegistrationToken token, const char* what)
{
    // Declared outside the locked block so that the delegate is let go after the lock is released.
    // Dropping the last reference may run the client's code, which could call back into the fake.
    HeldDelegate removed;
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        const auto found = std::ranges::find(list, token.value, &Registration::token);
        if (found == list.end()) {
            // The client still gets S_OK for an unknown token. The mistake shows only in the
            // problem list that the tests read.
            RecordProblem(std::string(what) + ": removal of a handler that is not registered");
            return S_OK;
        }
        removed = std::move(found->delegate);
        list.erase(found);
        --runtime.registeredHandlers;
    }
    return S_OK;
}

// The caller must hold the runtime's lock. The copies then stand on their own: a handler removed
// after this point is still called by the event already under way.
std::vector<HeldDelegate> Copies(const std::vector<Registration>& list)
{
    std::vector<HeldDelegate> copies;
    for (const Registration& registration : list) {
        copies.push_back(registration.delegate.Copy());
    }
    return copies;
}

// ---- event arguments ---------------------------------------------------------

class EventArgs final : public FakeObject {
public:
    // One class serves the arguments of every event, told apart by class name and IID. They add no
    // methods of their own, so the vtable is made from an empty list of slots and shared by all of
    // them.
    EventArgs(const char* className, const char* iid) : FakeObject(className)
    {
        static const Vtable vtable = MakeVtable({});
        AddFace(ParseIid(iid), vtable.data(), className);
    }
};

// Calls the delegates one after another on the calling thread. The runtime's lock must be free,
// because a handler may well ask for sessions or properties, which locks it. The caller also has
// to keep the sender alive until this returns.
void Raise(const std::vector<HeldDelegate>& delegates, void* sender, const char* argsClass, const char* argsIid,
           const char* what)
{
    for (const HeldDelegate& delegate : delegates) {
        // Each delegate gets arguments of its own. The reference from construction is dropped
        // after the call, so a client that keeps them needs one of its own, and a leaked one stays
        // alive.
        auto* args = new EventArgs(argsClass, argsIid);
        delegate.Invoke(sender, args->Pointer(), what);
        args->Release();
    }
}

// ---- snapshots -----------------------------------------------------------------

class MediaProperties final : public FakeObject {
public:
    // A frozen copy of a session's track. It never changes after construction, so its getters need
    // no lock, and a client keeps seeing the old track after the session has moved on.
    explicit MediaProperties(Properties properties)
        : FakeObject(table::media_properties::kClassName), properties_(std::move(properties))
    {
        // Built once and shared by all instances, as the slot functions are static and find their
        // object from self. It has to be static because the face is given a bare pointer to its
        // data, which must outlive the object.
        static const Vtable vtable =
            MakeVtable({{table::media_properties::kGetTitle, SlotOf(&Text<&Properties::title>)},
                        {table::media_properties::kGetSubtitle, SlotOf(&Text<&Properties::subtitle>)},
                        {table::media_properties::kGetAlbumArtist, SlotOf(&Text<&Properties::albumArtist>)},
                        {table::media_properties::kGetArtist, SlotOf(&Text<&Properties::artist>)},
                        {table::media_properties::kGetAlbumTitle, SlotOf(&Text<&Properties::albumTitle>)},
                        {table::media_properties::kGetTrackNumber, SlotOf(&Number<&Properties::trackNumber>)},
                        {table::media_properties::kGetGenres, SlotOf(&Nothing)},
                        {table::media_properties::kGetAlbumTrackCount, SlotOf(&Number<&Properties::albumTrackCount>)},
                        {table::media_properties::kGetPlaybackType, SlotOf(&Nothing)},
                        {table::media_properties::kGetThumbnail, SlotOf(&Thumbnail)}});
        AddFace(ParseIid(table::media_properties::kIid), vtable.data(),
                "IGlobalSystemMediaTransportControlsSessionMediaProperties");
    }

private:
    // One getter for all texts; the member pointer chosen in the vtable picks the field. Each call
    // makes a new string, which the client has to delete.
    template <std::wstring Properties::*Field>
    static HRESULT STDMETHODCALLTYPE Text(void* self, HSTRING* value)
    {
        *value = MakeString(From<MediaProperties>(self)->properties_.*Field);
        return S_OK;
    }

    // The same for the numbers. A field the test left at 0 is given as 0, not as an error.
    template <int Properties::*Field>
    static HRESULT STDMETHODCALLTYPE Number(void* self, INT32* value)
    {
        *value = From<MediaProperties>(self)->properties_.*Field;
        return S_OK;
    }

    // A track without a thumbnail succeeds with null, so the client has to test the pointer and
    // not just the result.
    static HRESULT STDMETHODCALLTYPE Thumbnail(void* self, void** value)
    {
        FakeObject* thumbnail = From<MediaProperties>(self)->properties_.thumbnail.get();
        *value = nullptr;
        if (thumbnail != nullptr) {
            // The reference for the client. The snapshot keeps its own, so repeated calls give the
            // same object.
            thumbnail->AddRef();
            *value = thumbnail->Pointer();
        }
        return S_OK;
    }

    // For properties the fake has no value for: success with null, as for an optional value that
    // is not set.
    static HRESULT STDMETHODCALLTYPE Nothing(void*, void** value)
    {
        *value = nullptr;
        return S_OK;
    }

    const Properties properties_;
};

// IReference<Double>: the player's rate.
class RateReference final : public FakeObject {
public:
    // Boxes the rate as an object, since the interface can express a missing rate only as a null
    // pointer.
    explicit RateReference(double rate) : FakeObject("Windows.Foundation.IReference`1<Double>"), rate_(rate)
    {
        static const Vtable vtable = MakeVtable({{table::reference::kGetValue, SlotOf(&Value)}});
        AddFace(ParameterizedIid(table::kDoubleReference), vtable.data(),
                table::kParameterized[table::kDoubleReference].name);
    }

private:
    static HRESULT STDMETHODCALLTYPE Value(void* self, DOUBLE* value)
    {
        *value = From<RateReference>(self)->rate_;
        return S_OK;
    }

    const double rate_;
};

// A frozen copy of a session's status and rate, taken in GetPlaybackInfo. Like the other snapshots
// it is const and needs no lock.
class PlaybackInfo final : public FakeObject {
public:
    explicit PlaybackInfo(Playback playback) : FakeObject(table::playback_info::kClassName), playback_(playback)
    {
        static const Vtable vtable = MakeVtable({{table::playback_info::kGetControls, SlotOf(&Nothing)},
                                                 {table::playback_info::kGetPlaybackStatus, SlotOf(&Status)},
                                                 {table::playback_info::kGetPlaybackType, SlotOf(&Nothing)},
                                                 {table::playback_info::kGetAutoRepeatMode, SlotOf(&Nothing)},
                                                 {table::playback_info::kGetPlaybackRate, SlotOf(&Rate)},
                                                 {table::playback_info::kGetIsShuffleActive, SlotOf(&Nothing)}});
        AddFace(ParseIid(table::playback_info::kIid), vtable.data(),
                "IGlobalSystemMediaTransportControlsSessionPlaybackInfo");
    }

private:
    static HRESULT STDMETHODCALLTYPE Status(void* self, INT32* value)
    {
        *value = From<PlaybackInfo>(self)->playback_.status;
        return S_OK;
    }

    // Makes a new boxed rate at each call and passes its first reference to the client. A rate of
    // 0 is still a value and gives an object; only a rate that is not set gives null.
    static HRESULT STDMETHODCALLTYPE Rate(void* self, void** value)
    {
        const std::optional<double> rate = From<PlaybackInfo>(self)->playback_.rate;
        *value = rate ? (new RateReference(*rate))->Pointer() : nullptr;
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE Nothing(void*, void** value)
    {
        *value = nullptr;
        return S_OK;
    }

    const Playback playback_;
};

// A frozen copy of the six times. A client that wants newer ones has to ask the session again.
class TimelineProperties final : public FakeObject {
public:
    explicit TimelineProperties(const FakeTimeline& timeline)
        : FakeObject(table::timeline_properties::kClassName), timeline_(timeline)
    {
        static const Vtable vtable =
            MakeVtable({{table::timeline_properties::kGetStartTime, SlotOf(&Time<&FakeTimeline::startTime>)},
                        {table::timeline_properties::kGetEndTime, SlotOf(&Time<&FakeTimeline::endTime>)},
                        {table::timeline_properties::kGetMinSeekTime, SlotOf(&Time<&FakeTimeline::minSeekTime>)},
                        {table::timeline_properties::kGetMaxSeekTime, SlotOf(&Time<&FakeTimeline::maxSeekTime>)},
                        {table::timeline_properties::kGetPosition, SlotOf(&Time<&FakeTimeline::position>)},
                        {table::timeline_properties::kGetLastUpdatedTime,
                         SlotOf(&Time<&FakeTimeline::lastUpdatedTime>)}});
        AddFace(ParseIid(table::timeline_properties::kIid), vtable.data(),
                "IGlobalSystemMediaTransportControlsSessionTimelineProperties");
    }

private:
    // The value passes through unchanged, with no conversion and no check, so a test can set
    // positions outside the start and end times.
    template <long long FakeTimeline::*Field>
    static HRESULT STDMETHODCALLTYPE Time(void* self, INT64* value)
    {
        *value = From<TimelineProperties>(self)->timeline_.*Field;
        return S_OK;
    }

    const FakeTimeline timeline_;
};

// ---- sessions -------------------------------------------------------------------

class Session final : public FakeObject {
public:
    // A player as the client sees it. Its getters hand out snapshots, its add and remove methods
    // pass on to Register and Unregister, and the tests change its public state through
    // ChangeSession.
    explicit Session(std::wstring app) : FakeObject(table::session::kClassName), app_(std::move(app))
    {
        static const Vtable vtable =
            MakeVtable({{table::session::kGetSourceAppUserModelId, SlotOf(&App)},
                        {table::session::kTryGetMediaPropertiesAsync, SlotOf(&TryGetMediaPropertiesAsync)},
                        {table::session::kGetTimelineProperties, SlotOf(&GetTimelineProperties)},
                        {table::session::kGetPlaybackInfo, SlotOf(&GetPlaybackInfo)},
                        {table::session::kAddTimelinePropertiesChanged, SlotOf(&AddTimelinePropertiesChanged)},
                        {table::session::kRemoveTimelinePropertiesChanged, SlotOf(&RemoveTimelinePropertiesChanged)},
                        {table::session::kAddPlaybackInfoChanged, SlotOf(&AddPlaybackInfoChanged)},
                        {table::session::kRemovePlaybackInfoChanged, SlotOf(&RemovePlaybackInfoChanged)},
                        {table::session::kAddMediaPropertiesChanged, SlotOf(&AddMediaPropertiesChanged)},
                        {table::session::kRemoveMediaPropertiesChanged, SlotOf(&RemoveMediaPropertiesChanged)}});
        AddFace(ParseIid(table::session::kIid), vtable.data(), "IGlobalSystemMediaTransportControlsSession");
    }

    // Under the runtime's lock. A timeline of zeros, as a player that never
    // set one gives it.
    Playback playback;
    FakeTimeline timeline{};
    Properties properties;
    // One list for each event. Register and Unregister lock the runtime themselves, so the methods
    // below must not hold the lock when they call them.
    std::vector<Registration> timelineHandlers, playbackHandlers, propertiesHandlers;

private:
    // Reads without the lock, because the name is fixed at construction.
    static HRESULT STDMETHODCALLTYPE App(void* self, HSTRING* value)
    {
        *value = MakeString(From<Session>(self)->app_);
        return S_OK;
    }

    // Gives an operation that is already complete when the client receives it. The client
    // therefore has to cope with setting its completed handler after the result is there, the
    // opposite of RequestAsync.
    static HRESULT STDMETHODCALLTYPE TryGetMediaPropertiesAsync(void* self, void** operation)
    {
        Session* session = From<Session>(self);
        // Copied under the lock and used after it, so texts and thumbnail belong to the same track
        // even if a test changes them at the same time.
        Properties snapshot;
        {
            const std::lock_guard lock(TheRuntime().mutex);
            snapshot = session->properties;
        }
        // The counter goes to the operation by address and is not raised here.
        auto* made = new Operation(table::kMediaPropertiesOperation, table::kMediaPropertiesCompletedHandler,
                                   Operation::Shape::Plain, &TheRuntime().propertiesTaken);
        made->Complete(new MediaProperties(std::move(snapshot)));
        *operation = made->Pointer();
        return S_OK;
    }

    // Status and rate are copied together in one locked step, so the client never gets the status
    // of one change with the rate of another taken halfway.
    static HRESULT STDMETHODCALLTYPE GetPlaybackInfo(void* self, void** info)
    {
        Session* session = From<Session>(self);
        Playback playback;
        {
            const std::lock_guard lock(TheRuntime().mutex);
            playback = session->playback;
        }
        *info = (new PlaybackInfo(playback))->Pointer();
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE GetTimelineProperties(void* self, void** timeline)
    {
        Session* session = From<Session>(self);
        FakeTimeline snapshot{};
        {
            const std::lock_guard lock(TheRuntime().mutex);
            snapshot = session->timeline;
        }
        // Counts the calls, whether or not the client reads the result. FakeMediaSession_Reset
        // leaves this count, so a test compares it before and after.
        ++TheRuntime().timelinesTaken;
        *timeline = (new TimelineProperties(snapshot))->Pointer();
        return S_OK;
    }

    // The type handed to Register decides which interface the handler must have, so it has to
    // match the list it goes into. The same holds for the other add methods.
    static HRESULT STDMETHODCALLTYPE AddTimelinePropertiesChanged(void* self, IUnknown* handler,
                                                                  EventRegistrationToken* token)
    {
        return Register(From<Session>(self)->timelineHandlers, handler, table::kTimelinePropertiesChangedHandler,
                        token);
    }

    static HRESULT STDMETHODCALLTYPE RemoveTimelinePropertiesChanged(void* self, EventRegistrationToken token)
    {
        return Unregister(From<Session>(self)->timelineHandlers, token, "remove_TimelinePropertiesChanged");
    }

    static HRESULT STDMETHODCALLTYPE AddPlaybackInfoChanged(void* self, IUnknown* handler,
                                                            EventRegistrationToken* token)
    {
        return Register(From<Session>(self)->playbackHandlers, handler, table::kPlaybackInfoChangedHandler, token);
    }

    static HRESULT STDMETHODCALLTYPE RemovePlaybackInfoChanged(void* self, EventRegistrationToken token)
    {
        return Unregister(From<Session>(self)->playbackHandlers, token, "remove_PlaybackInfoChanged");
    }

    static HRESULT STDMETHODCALLTYPE AddMediaPropertiesChanged(void* self, IUnknown* handler,
                                                               EventRegistrationToken* token)
    {
        return Register(From<Session>(self)->propertiesHandlers, handler, table::kMediaPropertiesChangedHandler, token);
    }

    static HRESULT STDMETHODCALLTYPE RemoveMediaPropertiesChanged(void* self, EventRegistrationToken token)
    {
        return Unregister(From<Session>(self)->propertiesHandlers, token, "remove_MediaPropertiesChanged");
    }

    const std::wstring app_;
};

// The sessions as they were when GetSessions was called. Later additions and removals do not show,
// so a client can walk it by index without the size changing under it.
class SessionList final : public FakeObject {
public:
    explicit SessionList(std::vector<Session*> sessions)
        : FakeObject("Windows.Foundation.Collections.IVectorView`1"), sessions_(std::move(sessions))
    {
        static const Vtable vtable = MakeVtable(
            {{table::vector_view::kGetAt, SlotOf(&GetAt)}, {table::vector_view::kGetSize, SlotOf(&GetSize)}});
        AddFace(ParameterizedIid(table::kSessionVectorView), vtable.data(),
                table::kParameterized[table::kSessionVectorView].name);
    }

    // Gives back the references GetSessions took. Until then, a session already removed from the
    // runtime stays usable through this list.
    ~SessionList() override
    {
        for (Session* session : sessions_) {
            session->Release();
        }
    }

private:
    static HRESULT STDMETHODCALLTYPE GetAt(void* self, UINT32 index, void** item)
    {
        const auto& sessions = From<SessionList>(self)->sessions_;
        *item = nullptr;
        // With two sessions the indexes 0 and 1 are valid, and 2 already gives the error. In an
        // empty list every index does.
        if (index >= sessions.size()) {
            return kBounds;
        }
        // The reference for the client, apart from the one the list holds.
        sessions[index]->AddRef();
        *item = sessions[index]->Pointer();
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE GetSize(void* self, UINT32* size)
    {
        *size = static_cast<UINT32>(From<SessionList>(self)->sessions_.size());
        return S_OK;
    }

    const std::vector<Session*> sessions_;  // each held
};

// ---- the manager and its factory ------------------------------------------------

class Manager final : public FakeObject {
public:
    // Each manager has its own handlers, but all of them show the same sessions, as those live in
    // the runtime.
    Manager() : FakeObject(table::manager::kClassName)
    {
        static const Vtable vtable =
            MakeVtable({{table::manager::kGetCurrentSession, SlotOf(&GetCurrentSession)},
                        {table::manager::kGetSessions, SlotOf(&GetSessions)},
                        {table::manager::kAddCurrentSessionChanged, SlotOf(&AddCurrentSessionChanged)},
                        {table::manager::kRemoveCurrentSessionChanged, SlotOf(&RemoveCurrentSessionChanged)},
                        {table::manager::kAddSessionsChanged, SlotOf(&AddSessionsChanged)},
                        {table::manager::kRemoveSessionsChanged, SlotOf(&RemoveSessionsChanged)}});
        AddFace(ParseIid(table::manager::kIid), vtable.data(), "IGlobalSystemMediaTransportControlsSessionManager");
        // Done last, once the faces are in place: from here on another thread that raises an event
        // can find this manager.
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        runtime.managers.push_back(this);
    }

    // Takes the lock to leave the list, so the last reference to a manager must never be dropped
    // by code that holds it; that thread would wait for itself.
    ~Manager() override
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        std::erase(runtime.managers, this);
    }

    // Under the runtime's lock.
    std::vector<Registration> currentHandlers, sessionsHandlers;

private:
    // Looks the current number up among the sessions. No current session, or a number that fits
    // none, gives null with success.
    static HRESULT STDMETHODCALLTYPE GetCurrentSession(void*, void** result)
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        *result = nullptr;
        for (const auto& [number, session] : runtime.sessions) {
            if (number == runtime.current) {
                // Taken while the lock is held, so the session cannot be removed and destroyed
                // between being found and being handed out.
                session->AddRef();
                *result = session->Pointer();
            }
        }
        return S_OK;
    }

    // The references are taken under the lock and pass to the list object, which is made after the
    // lock is free and releases them in its destructor.
    static HRESULT STDMETHODCALLTYPE GetSessions(void*, void** result)
    {
        std::vector<Session*> sessions;
        {
            Runtime& runtime = TheRuntime();
            const std::lock_guard lock(runtime.mutex);
            for (const auto& entry : runtime.sessions) {
                entry.second->AddRef();
                sessions.push_back(entry.second);
            }
        }
        *result = (new SessionList(std::move(sessions)))->Pointer();
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE AddCurrentSessionChanged(void* self, IUnknown* handler,
                                                              EventRegistrationToken* token)
    {
        return Register(From<Manager>(self)->currentHandlers, handler, table::kCurrentSessionChangedHandler, token);
    }

    static HRESULT STDMETHODCALLTYPE RemoveCurrentSessionChanged(void* self, EventRegistrationToken token)
    {
        return Unregister(From<Manager>(self)->currentHandlers, token, "remove_CurrentSessionChanged");
    }

    static HRESULT STDMETHODCALLTYPE AddSessionsChanged(void* self, IUnknown* handler, EventRegistrationToken* token)
    {
        return Register(From<Manager>(self)->sessionsHandlers, handler, table::kSessionsChangedHandler, token);
    }

    static HRESULT STDMETHODCALLTYPE RemoveSessionsChanged(void* self, EventRegistrationToken token)
    {
        return Unregister(From<Manager>(self)->sessionsHandlers, token, "remove_SessionsChanged");
    }
};

// One object with two faces: the general activation factory, and the statics interface through
// which a client really gets a manager. Each face has a vtable of its own.
class Factory final : public FakeObject {
public:
    Factory() : FakeObject(table::manager::kClassName)
    {
        static const Vtable factoryVtable =
            MakeVtable({{table::activation_factory::kActivateInstance, SlotOf(&ActivateInstance)}});
        static const Vtable staticsVtable =
            MakeVtable({{table::manager_statics::kRequestAsync, SlotOf(&RequestAsync)}});
        AddFace(ParseIid(table::activation_factory::kIid), factoryVtable.data(), "IActivationFactory");
        AddFace(ParseIid(table::manager_statics::kIid), staticsVtable.data(),
                "IGlobalSystemMediaTransportControlsSessionManagerStatics");
    }

private:
    static HRESULT STDMETHODCALLTYPE ActivateInstance(void*, void** instance)
    {
        *instance = nullptr;
        return E_NOTIMPL;  // the manager is only had through RequestAsync
    }

    // Every call makes a new manager. It joins the runtime's list at once, before the operation
    // completes, but has no handlers until the client receives it and adds some.
    static HRESULT STDMETHODCALLTYPE RequestAsync(void*, void** result)
    {
        auto* operation = new Operation(table::kManagerOperation, table::kManagerCompletedHandler);
        // Neither object is released here: the manager goes to the operation as its result, and
        // the operation's first reference goes to the client.
        operation->CompleteLater(new Manager(), kRequestLatencyMs);
        *result = operation->Pointer();
        return S_OK;
    }
};

// ---- raising events ---------------------------------------------------------------

void RaiseOnManagers(bool currentChanged, bool sessionsChanged)
{
    // What one manager needs to have raised, gathered under the lock so that the calls can be made
    // without it.
    struct Pending {
        Manager* manager;
        std::vector<HeldDelegate> current, sessions;
    };
    std::vector<Pending> pending;
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        for (Manager* manager : runtime.managers) {
            // Not one already on its way out, its destructor waiting for the lock.
            if (manager->AddRefUnlessGone()) {
                // The reference just taken keeps the manager alive until its events are raised. An
                // event that is not wanted gets an empty list, which makes Raise do nothing.
                pending.push_back({manager,
                                   currentChanged ? Copies(manager->currentHandlers) : std::vector<HeldDelegate>{},
                                   sessionsChanged ? Copies(manager->sessionsHandlers) : std::vector<HeldDelegate>{}});
            }
        }
    }
    for (Pending& each : pending) {
        // The changed list is announced before the changed current session. Both are already in
        // place by then, so a handler of the first event sees the final state.
        Raise(each.sessions, each.manager->Pointer(), table::sessions_changed_args::kClassName,
              table::sessions_changed_args::kIid, table::kParameterized[table::kSessionsChangedHandler].name);
        Raise(each.current, each.manager->Pointer(), table::current_session_changed_args::kClassName,
              table::current_session_changed_args::kIid,
              table::kParameterized[table::kCurrentSessionChangedHandler].name);
        // Has to come after the locked block, because this may be the last reference and the
        // destructor locks the runtime.
        each.manager->Release();
    }
}

// Raises an event of one session, if it is still there.
template <typename Select>
void RaiseOnSession(int number, Select select, const char* argsClass, const char* argsIid,
                    table::ParameterizedIndex type)
{
    // Found by number again, since ChangeSession has already given up the lock and the session may
    // have been removed in between. In that case no event is raised.
    Session* session = nullptr;
    std::vector<HeldDelegate> delegates;
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        for (const auto& entry : runtime.sessions) {
            if (entry.first == number) {
                session = entry.second;
            }
        }
        if (session == nullptr) {
            return;
        }
        // Keeps the session alive as the sender, even if a handler or another thread removes it
        // while the delegates run.
        session->AddRef();
        delegates = Copies(select(*session));
    }
    Raise(delegates, session->Pointer(), argsClass, argsIid, table::kParameterized[type].name);
    session->Release();
}

// Changes the state of a session under the runtime's lock; false if it is gone.
template <typename Change>
bool ChangeSession(int number, Change change)
{
    // Numbers are unique, so the search stops at the first match. Callers raise their event only
    // on true, and only after this has returned and the lock is free.
    Runtime& runtime = TheRuntime();
    const std::lock_guard lock(runtime.mutex);
    for (const auto& entry : runtime.sessions) {
        if (entry.first == number) {
            // Runs with the lock held, so a change may only touch the session's state. Raising an
            // event from it would lock the runtime twice.
            change(*entry.second);
            return true;
        }
    }
    return false;
}

// One event covers both status and rate, so the client has to fetch the playback info to learn
// which of them changed.
void RaisePlaybackInfoChanged(int number)
{
    RaiseOnSession(
        number, [](Session& session) -> std::vector<Registration>& { return session.playbackHandlers; },
        table::playback_info_changed_args::kClassName, table::playback_info_changed_args::kIid,
        table::kPlaybackInfoChangedHandler);
}

// Raised for texts and thumbnail alike; the event does not say which.
void RaiseMediaPropertiesChanged(int number)
{
    RaiseOnSession(
        number, [](Session& session) -> std::vector<Registration>& { return session.propertiesHandlers; },
        table::media_properties_changed_args::kClassName, table::media_properties_changed_args::kIid,
        table::kMediaPropertiesChangedHandler);
}

// Copies the texts, so the test's buffers may go as soon as the call returns. The thumbnail is
// left empty, and each caller decides what belongs there.
Properties PropertiesOf(const FakeMediaProperties& properties)
{
    Properties set;
    set.title = TextOf(properties.title);
    set.subtitle = TextOf(properties.subtitle);
    set.artist = TextOf(properties.artist);
    set.albumArtist = TextOf(properties.albumArtist);
    set.albumTitle = TextOf(properties.albumTitle);
    set.trackNumber = properties.trackNumber;
    set.albumTrackCount = properties.albumTrackCount;
    return set;
}

// A new thumbnail object of the bytes (copied), with one reference.
FakeObject* MadeThumbnail(const FakeThumbnail& thumbnail)
{
    // Shared, so that objects made from this thumbnail can go on using the bytes without copying
    // them again.
    auto bytes = std::make_shared<ThumbnailBytes>();
    bytes->bytes.assign(thumbnail.bytes, thumbnail.bytes + thumbnail.byteCount);
    bytes->latencyMs = thumbnail.latencyMs;
    // The C interface passes an int as a flag; any value but 0 means true.
    bytes->sizeTold = thumbnail.sizeTold != 0;
    return MakeThumbnail(std::move(bytes));
}

// The same, held; none for null.
HeldObject ThumbnailOf(const FakeThumbnail* thumbnail)
{
    // Adopt takes over the reference the new object starts with, so none is added here and none
    // has to be released.
    return thumbnail == nullptr ? HeldObject() : HeldObject::Adopt(MadeThumbnail(*thumbnail));
}

}  // namespace

// The DLL's entry point for activation: gives a factory for the session manager or for buffers.
// Any other class name is refused and leaves the factory null.
extern "C" __declspec(dllexport) HRESULT WINAPI DllGetActivationFactory(HSTRING className, void** factory)
{
    // Counted before the name is looked at, so requests for buffers and for unknown classes count
    // too.
    ++TheRuntime().activations;
    *factory = nullptr;
    // Widens character by character, which is enough because runtime class names are plain ASCII.
    const auto wide = [](std::string_view name) { return std::wstring(name.begin(), name.end()); };
    static const std::wstring manager = wide(table::manager::kClassName);
    static const std::wstring buffer = wide(table::buffer::kClassName);
    UINT32 unitCount = 0;
    const wchar_t* name = WindowsGetStringRawBuffer(className, &unitCount);
    // The length comes from the string itself and not from a terminator. A null name becomes an
    // empty view, which matches neither class.
    const std::wstring_view wanted = name == nullptr ? std::wstring_view() : std::wstring_view(name, unitCount);
    if (wanted == manager) {
        *factory = (new Factory())->Pointer();
    } else if (wanted == buffer) {
        *factory = MakeBufferFactory()->Pointer();
    } else {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return S_OK;
}

// The tests hold the DLL as long as they run.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

// Clears the sessions between tests without raising any event. Managers, their handlers and the
// running numbers stay, so a client still connected keeps its registrations and is not told that
// its sessions went.
FAKE_MEDIA_SESSION_API void FakeMediaSession_Reset()
{
    // The sessions are swapped out under the lock and released after it, because destroying one
    // also lets go of the client's delegates.
    std::vector<std::pair<int, Session*>> gone;
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        gone.swap(runtime.sessions);
        runtime.current = 0;
        // Starts again from 0, as do the thumbnail bytes and the problems below. The other
        // counters run on.
        runtime.activations = 0;
    }
    for (const auto& entry : gone) {
        entry.second->Release();
    }
    ResetThumbnailBytesServed();
    ClearProblems();
}

// The new session does not become the current one; that takes FakeMediaSession_SetCurrent. The
// handlers run before this returns, so they can already see the session while the test does not
// yet have its number.
FAKE_MEDIA_SESSION_API int FakeMediaSession_AddSession(const wchar_t* appId)
{
    auto* session = new Session(TextOf(appId));
    int number = 0;
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        number = ++runtime.lastNumber;
        // The reference from construction now belongs to the list, so it is not released here.
        runtime.sessions.emplace_back(number, session);
    }
    RaiseOnManagers(false, true);
    return number;
}

// Removing the current session leaves none current, and no other takes its place. An unknown
// number does nothing and raises no event.
FAKE_MEDIA_SESSION_API void FakeMediaSession_RemoveSession(int number)
{
    Session* gone = nullptr;
    bool wasCurrent = false;
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        const auto found = std::ranges::find(runtime.sessions, number, &std::pair<int, Session*>::first);
        if (found == runtime.sessions.end()) {
            return;
        }
        gone = found->second;
        runtime.sessions.erase(found);
        // Compared in the same locked step as the removal, so the event raised below fits what
        // really happened.
        wasCurrent = runtime.current == number;
        if (wasCurrent) {
            runtime.current = 0;
        }
    }
    // Drops only the list's reference. A client that still holds the session can go on calling it,
    // as it can with a player that has just closed.
    gone->Release();
    RaiseOnManagers(wasCurrent, true);
}

// The number is not checked: 0 or an unknown one means no current session. The event is raised
// even if the number stays the same, which lets a test send a change that changes nothing.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetCurrent(int number)
{
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        runtime.current = number;
    }
    RaiseOnManagers(true, false);
}

// Leaves the rate as it is and passes the status on unchecked, so a test can also set a value the
// platform does not define. An unknown session number is ignored.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetPlayback(int number, int status)
{
    if (ChangeSession(number, [status](Session& session) { session.playback.status = status; })) {
        RaisePlaybackInfoChanged(number);
    }
}

FAKE_MEDIA_SESSION_API void FakeMediaSession_SetPlaybackRate(int number, double rate, int hasRate)
{
    // The flag decides and the number alone does not: a rate of 1.5 with hasRate 0 gives a session
    // without a rate.
    const std::optional<double> set = hasRate != 0 ? std::optional(rate) : std::nullopt;
    if (ChangeSession(number, [set](Session& session) { session.playback.rate = set; })) {
        RaisePlaybackInfoChanged(number);
    }
}

FAKE_MEDIA_SESSION_API void FakeMediaSession_SetTimeline(int number, const FakeTimeline* timeline)
{
    // The timeline must not be null. It is copied before the lock is taken, so the test's struct
    // is not needed after the call.
    const FakeTimeline set = *timeline;
    if (ChangeSession(number, [&set](Session& session) { session.timeline = set; })) {
        RaiseOnSession(
            number, [](Session& session) -> std::vector<Registration>& { return session.timelineHandlers; },
            table::timeline_properties_changed_args::kClassName, table::timeline_properties_changed_args::kIid,
            table::kTimelinePropertiesChangedHandler);
    }
}

// Replaces the thumbnail and keeps the texts; null takes the thumbnail away.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetThumbnail(int number, const FakeThumbnail* thumbnail)
{
    // Made before the lock is taken, so the copying of the bytes does not hold up other threads.
    // If the session is gone, the object is released on return.
    HeldObject made = ThumbnailOf(thumbnail);
    if (ChangeSession(number, [&made](Session& session) { session.properties.thumbnail = made; })) {
        RaiseMediaPropertiesChanged(number);
    }
}

FAKE_MEDIA_SESSION_API void FakeMediaSession_SetProperties(int number, const FakeMediaProperties* properties)
{
    Properties set = PropertiesOf(*properties);
    // The thumbnail stays as it was, as with a player that sets the texts alone.
    if (ChangeSession(number, [&set](Session& session) {
            // Read inside the change and not before it, so a thumbnail set by another thread in
            // the meantime is not overwritten with an older one.
            set.thumbnail = session.properties.thumbnail;
            session.properties = set;
        })) {
        RaiseMediaPropertiesChanged(number);
    }
}

// Sets texts and thumbnail in one locked step with a single event, so no client can see the new
// title with the old picture. A null thumbnail gives a track without one, whatever the last track
// had.
FAKE_MEDIA_SESSION_API void FakeMediaSession_SetTrack(int number, const FakeMediaProperties* properties,
                                                      const FakeThumbnail* thumbnail)
{
    Properties set = PropertiesOf(*properties);
    set.thumbnail = ThumbnailOf(thumbnail);
    if (ChangeSession(number, [&set](Session& session) { session.properties = set; })) {
        RaiseMediaPropertiesChanged(number);
    }
}

FAKE_MEDIA_SESSION_API long FakeMediaSession_LiveObjects() { return LiveObjects(); }

// A test can check with this that a client has removed its handlers: every registration adds one
// and every successful removal takes one away.
FAKE_MEDIA_SESSION_API long FakeMediaSession_RegisteredHandlers() { return TheRuntime().registeredHandlers.load(); }

FAKE_MEDIA_SESSION_API long FakeMediaSession_PropertiesTaken() { return TheRuntime().propertiesTaken.load(); }

FAKE_MEDIA_SESSION_API long FakeMediaSession_TimelinesTaken() { return TheRuntime().timelinesTaken.load(); }

// Counted since the last FakeMediaSession_Reset.
FAKE_MEDIA_SESSION_API long FakeMediaSession_ThumbnailBytesServed() { return ThumbnailBytesServed(); }

// A thumbnail that belongs to no session. The caller gets its only reference and has to release
// it, and the argument must not be null here, unlike in FakeMediaSession_SetThumbnail.
FAKE_MEDIA_SESSION_API void* FakeMediaSession_MakeThumbnail(const FakeThumbnail* thumbnail)
{
    return MadeThumbnail(*thumbnail)->Pointer();
}

FAKE_MEDIA_SESSION_API long FakeMediaSession_Activations() { return TheRuntime().activations.load(); }

// Copies the recorded problems, cut to fit, and returns their full length without the terminator.
// Calling it with a null buffer therefore tells how much room is needed: the length plus one.
FAKE_MEDIA_SESSION_API std::size_t FakeMediaSession_Problems(wchar_t* buffer, std::size_t unitCount)
{
    const std::wstring problems = Problems();
    if (buffer != nullptr && unitCount > 0) {
        // One unit is kept for the terminator. Ten characters into a buffer of 5 copy 4, end at
        // index 4 and still return 10.
        const std::size_t copied = std::min(problems.size(), unitCount - 1);
        std::wmemcpy(buffer, problems.data(), copied);
        buffer[copied] = L'\0';
    }
    return problems.size();
}
