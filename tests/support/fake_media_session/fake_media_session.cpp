// The fake session manager: its runtime's state (sessions, the current one,
// the registered delegates), its objects and the functions the tests drive
// it with.
#include "fake_media_session.h"

#include "fake_iid.h"
#include "fake_object.h"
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
inline constexpr HRESULT kBounds = static_cast<HRESULT>(0x8000000B);             // E_BOUNDS
inline constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000E);  // E_ILLEGAL_METHOD_CALL
inline constexpr HRESULT kIllegalDelegateAssignment =
    static_cast<HRESULT>(0x80000018);  // E_ILLEGAL_DELEGATE_ASSIGNMENT

// The parameterized IIDs, computed once from the table's signatures; each
// must come out as the SDK lists it, or the table itself is wrong.
const GUID& Iid(table::ParameterizedIndex index)
{
    static const std::vector<GUID> computed = [] {
        std::vector<GUID> iids;
        for (const table::Parameterized& row : table::kParameterized) {
            iids.push_back(ComputeIid(row.signature));
            if (!IsEqualGUID(iids.back(), ParseIid(row.sdkIid))) {
                RecordProblem(std::string("the table's signature of ") + row.name + " does not give the SDK's IID");
            }
        }
        return iids;
    }();
    return computed[index];
}

HSTRING MakeString(const std::wstring& text)
{
    HSTRING made = nullptr;
    WindowsCreateString(text.c_str(), static_cast<UINT32>(text.size()), &made);
    return made;
}

std::wstring TextOf(const wchar_t* text) { return text == nullptr ? std::wstring() : std::wstring(text); }

struct Registration {
    INT64 token;
    HeldDelegate delegate;
};

struct Properties {
    std::wstring title, subtitle, artist, albumArtist, albumTitle;
    int trackNumber = 0, albumTrackCount = 0;
};

class Session;
class Manager;

// The runtime's state, behind one lock; no delegate is ever called with it held.
struct Runtime {
    std::mutex mutex;
    std::vector<std::pair<int, Session*>> sessions;  // each held by the list
    int current = 0;
    int lastNumber = 0;
    std::vector<Manager*> managers;  // alive, not held
    INT64 lastToken = 0;
    std::atomic<long> registeredHandlers{0};
    std::atomic<long> activations{0};
    std::atomic<long> propertiesTaken{0};
};

Runtime& TheRuntime()
{
    static Runtime runtime;
    return runtime;
}

// Adds a registration under the runtime's lock.
HRESULT Register(std::vector<Registration>& list, IUnknown* handler, table::ParameterizedIndex type,
                 EventRegistrationToken* token)
{
    HeldDelegate held = HeldDelegate::Check(handler, Iid(type), table::kParameterized[type].name);
    if (!held) {
        return E_INVALIDARG;
    }
    Runtime& runtime = TheRuntime();
    const std::lock_guard lock(runtime.mutex);
    token->value = ++runtime.lastToken;
    list.push_back({token->value, std::move(held)});
    ++runtime.registeredHandlers;
    return S_OK;
}

HRESULT Unregister(std::vector<Registration>& list, EventRegistrationToken token, const char* what)
{
    HeldDelegate removed;
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        const auto found = std::ranges::find(list, token.value, &Registration::token);
        if (found == list.end()) {
            RecordProblem(std::string(what) + ": removal of a handler that is not registered");
            return S_OK;
        }
        removed = std::move(found->delegate);
        list.erase(found);
        --runtime.registeredHandlers;
    }
    return S_OK;
}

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
    EventArgs(const char* className, const char* iid) : FakeObject(className)
    {
        static const Vtable vtable = MakeVtable({});
        AddFace(ParseIid(iid), vtable.data(), className);
    }
};

void Raise(const std::vector<HeldDelegate>& delegates, void* sender, const char* argsClass, const char* argsIid,
           const char* what)
{
    for (const HeldDelegate& delegate : delegates) {
        auto* args = new EventArgs(argsClass, argsIid);
        delegate.Invoke(sender, args->Pointer(), what);
        args->Release();
    }
}

// ---- snapshots -----------------------------------------------------------------

class MediaProperties final : public FakeObject {
public:
    explicit MediaProperties(Properties properties)
        : FakeObject(table::media_properties::kClassName), properties_(std::move(properties))
    {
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
                        {table::media_properties::kGetThumbnail, SlotOf(&Nothing)}});
        AddFace(ParseIid(table::media_properties::kIid), vtable.data(),
                "IGlobalSystemMediaTransportControlsSessionMediaProperties");
    }

private:
    template <std::wstring Properties::*Field>
    static HRESULT STDMETHODCALLTYPE Text(void* self, HSTRING* value)
    {
        *value = MakeString(From<MediaProperties>(self)->properties_.*Field);
        return S_OK;
    }

    template <int Properties::*Field>
    static HRESULT STDMETHODCALLTYPE Number(void* self, INT32* value)
    {
        *value = From<MediaProperties>(self)->properties_.*Field;
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE Nothing(void*, void** value)
    {
        *value = nullptr;
        return S_OK;
    }

    const Properties properties_;
};

class PlaybackInfo final : public FakeObject {
public:
    explicit PlaybackInfo(int status) : FakeObject(table::playback_info::kClassName), status_(status)
    {
        static const Vtable vtable = MakeVtable({{table::playback_info::kGetControls, SlotOf(&Nothing)},
                                                 {table::playback_info::kGetPlaybackStatus, SlotOf(&Status)},
                                                 {table::playback_info::kGetPlaybackType, SlotOf(&Nothing)},
                                                 {table::playback_info::kGetAutoRepeatMode, SlotOf(&Nothing)},
                                                 {table::playback_info::kGetPlaybackRate, SlotOf(&Nothing)},
                                                 {table::playback_info::kGetIsShuffleActive, SlotOf(&Nothing)}});
        AddFace(ParseIid(table::playback_info::kIid), vtable.data(),
                "IGlobalSystemMediaTransportControlsSessionPlaybackInfo");
    }

private:
    static HRESULT STDMETHODCALLTYPE Status(void* self, INT32* value)
    {
        *value = From<PlaybackInfo>(self)->status_;
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE Nothing(void*, void** value)
    {
        *value = nullptr;
        return S_OK;
    }

    const int status_;
};

// ---- asynchronous operations -------------------------------------------------

class Operation final : public FakeObject {
public:
    Operation(table::ParameterizedIndex type, table::ParameterizedIndex handlerType)
        : FakeObject("Windows.Foundation.IAsyncOperation`1"), handlerType_(handlerType)
    {
        static const Vtable operationVtable =
            MakeVtable({{table::async_operation::kPutCompleted, SlotOf(&PutCompleted)},
                        {table::async_operation::kGetCompleted, SlotOf(&GetCompleted)},
                        {table::async_operation::kGetResults, SlotOf(&GetResults)}});
        static const Vtable infoVtable = MakeVtable({{table::async_info::kGetId, SlotOf(&GetId)},
                                                     {table::async_info::kGetStatus, SlotOf(&GetStatus)},
                                                     {table::async_info::kGetErrorCode, SlotOf(&GetErrorCode)},
                                                     {table::async_info::kCancel, SlotOf(&Quietly)},
                                                     {table::async_info::kClose, SlotOf(&Quietly)}});
        AddFace(Iid(type), operationVtable.data(), table::kParameterized[type].name);
        AddFace(ParseIid(table::async_info::kIid), infoVtable.data(), "IAsyncInfo");
    }

    ~Operation() override
    {
        if (result_ != nullptr) {
            result_->Release();
        }
    }

    // Takes over the reference to result; calls the handler if one is set.
    void Complete(FakeObject* result)
    {
        HeldDelegate handler;
        {
            const std::lock_guard lock(mutex_);
            result_ = result;
            completed_ = true;
            handler = std::move(handler_);
        }
        if (handler) {
            handler.Invoke(Pointer(), table::kAsyncCompleted, table::kParameterized[handlerType_].name);
        }
    }

private:
    static HRESULT STDMETHODCALLTYPE PutCompleted(void* self, IUnknown* handler)
    {
        Operation* operation = From<Operation>(self);
        HeldDelegate held = HeldDelegate::Check(handler, Iid(operation->handlerType_),
                                                table::kParameterized[operation->handlerType_].name);
        if (!held) {
            return E_INVALIDARG;
        }
        {
            const std::lock_guard lock(operation->mutex_);
            if (operation->handlerSet_) {
                return kIllegalDelegateAssignment;
            }
            operation->handlerSet_ = true;
            if (!operation->completed_) {
                operation->handler_ = std::move(held);
                return S_OK;
            }
        }
        // Done already: the handler runs at once, inside this call.
        held.Invoke(operation->Pointer(), table::kAsyncCompleted, table::kParameterized[operation->handlerType_].name);
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE GetCompleted(void* self, void** handler)
    {
        *handler = nullptr;
        RecordProblem(std::string(static_cast<Face*>(self)->name) + ": get_Completed called");
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE GetResults(void* self, void** result)
    {
        Operation* operation = From<Operation>(self);
        const std::lock_guard lock(operation->mutex_);
        *result = nullptr;
        if (!operation->completed_) {
            RecordProblem(std::string(static_cast<Face*>(self)->name) + ": GetResults before the operation completed");
            return kIllegalMethodCall;
        }
        if (operation->result_ != nullptr) {
            operation->result_->AddRef();
            *result = operation->result_->Pointer();
            if (operation->handlerType_ == table::kMediaPropertiesCompletedHandler) {
                ++TheRuntime().propertiesTaken;
            }
        }
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE GetId(void*, UINT32* id)
    {
        *id = 1;
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE GetStatus(void* self, INT32* status)
    {
        Operation* operation = From<Operation>(self);
        const std::lock_guard lock(operation->mutex_);
        *status = operation->completed_ ? table::kAsyncCompleted : table::kAsyncStarted;
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE GetErrorCode(void*, HRESULT* error)
    {
        *error = S_OK;
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE Quietly(void*) { return S_OK; }

    const table::ParameterizedIndex handlerType_;
    std::mutex mutex_;
    bool completed_ = false;
    bool handlerSet_ = false;
    HeldDelegate handler_;
    FakeObject* result_ = nullptr;
};

// ---- sessions -------------------------------------------------------------------

class Session final : public FakeObject {
public:
    explicit Session(std::wstring app) : FakeObject(table::session::kClassName), app_(std::move(app))
    {
        static const Vtable vtable =
            MakeVtable({{table::session::kGetSourceAppUserModelId, SlotOf(&App)},
                        {table::session::kTryGetMediaPropertiesAsync, SlotOf(&TryGetMediaPropertiesAsync)},
                        {table::session::kGetPlaybackInfo, SlotOf(&GetPlaybackInfo)},
                        {table::session::kAddPlaybackInfoChanged, SlotOf(&AddPlaybackInfoChanged)},
                        {table::session::kRemovePlaybackInfoChanged, SlotOf(&RemovePlaybackInfoChanged)},
                        {table::session::kAddMediaPropertiesChanged, SlotOf(&AddMediaPropertiesChanged)},
                        {table::session::kRemoveMediaPropertiesChanged, SlotOf(&RemoveMediaPropertiesChanged)}});
        AddFace(ParseIid(table::session::kIid), vtable.data(), "IGlobalSystemMediaTransportControlsSession");
    }

    // Under the runtime's lock.
    int status = table::playback_info::kClosed;
    Properties properties;
    std::vector<Registration> playbackHandlers, propertiesHandlers;

private:
    static HRESULT STDMETHODCALLTYPE App(void* self, HSTRING* value)
    {
        *value = MakeString(From<Session>(self)->app_);
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE TryGetMediaPropertiesAsync(void* self, void** operation)
    {
        Session* session = From<Session>(self);
        Properties snapshot;
        {
            const std::lock_guard lock(TheRuntime().mutex);
            snapshot = session->properties;
        }
        auto* made = new Operation(table::kMediaPropertiesOperation, table::kMediaPropertiesCompletedHandler);
        made->Complete(new MediaProperties(std::move(snapshot)));
        *operation = made->Pointer();
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE GetPlaybackInfo(void* self, void** info)
    {
        Session* session = From<Session>(self);
        int status = 0;
        {
            const std::lock_guard lock(TheRuntime().mutex);
            status = session->status;
        }
        *info = (new PlaybackInfo(status))->Pointer();
        return S_OK;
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

class SessionList final : public FakeObject {
public:
    explicit SessionList(std::vector<Session*> sessions)
        : FakeObject("Windows.Foundation.Collections.IVectorView`1"), sessions_(std::move(sessions))
    {
        static const Vtable vtable = MakeVtable(
            {{table::vector_view::kGetAt, SlotOf(&GetAt)}, {table::vector_view::kGetSize, SlotOf(&GetSize)}});
        AddFace(Iid(table::kSessionVectorView), vtable.data(), table::kParameterized[table::kSessionVectorView].name);
    }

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
        if (index >= sessions.size()) {
            return kBounds;
        }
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
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        runtime.managers.push_back(this);
    }

    ~Manager() override
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        std::erase(runtime.managers, this);
    }

    // Under the runtime's lock.
    std::vector<Registration> currentHandlers, sessionsHandlers;

private:
    static HRESULT STDMETHODCALLTYPE GetCurrentSession(void*, void** result)
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        *result = nullptr;
        for (const auto& [number, session] : runtime.sessions) {
            if (number == runtime.current) {
                session->AddRef();
                *result = session->Pointer();
            }
        }
        return S_OK;
    }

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

DWORD WINAPI CompleteRequestLater(void* parameter)
{
    auto* operation = static_cast<Operation*>(parameter);
    Sleep(kRequestLatencyMs);
    operation->Complete(new Manager());
    operation->Release();
    return 0;
}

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

    static HRESULT STDMETHODCALLTYPE RequestAsync(void*, void** result)
    {
        auto* operation = new Operation(table::kManagerOperation, table::kManagerCompletedHandler);
        operation->AddRef();  // the completing thread's
        const HANDLE thread = CreateThread(nullptr, 0, CompleteRequestLater, operation, 0, nullptr);
        if (thread == nullptr) {
            operation->Release();
            operation->Release();
            *result = nullptr;
            return E_FAIL;
        }
        CloseHandle(thread);
        *result = operation->Pointer();
        return S_OK;
    }
};

// ---- raising events ---------------------------------------------------------------

void RaiseOnManagers(bool currentChanged, bool sessionsChanged)
{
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
                pending.push_back({manager,
                                   currentChanged ? Copies(manager->currentHandlers) : std::vector<HeldDelegate>{},
                                   sessionsChanged ? Copies(manager->sessionsHandlers) : std::vector<HeldDelegate>{}});
            }
        }
    }
    for (Pending& each : pending) {
        Raise(each.sessions, each.manager->Pointer(), table::sessions_changed_args::kClassName,
              table::sessions_changed_args::kIid, table::kParameterized[table::kSessionsChangedHandler].name);
        Raise(each.current, each.manager->Pointer(), table::current_session_changed_args::kClassName,
              table::current_session_changed_args::kIid,
              table::kParameterized[table::kCurrentSessionChangedHandler].name);
        each.manager->Release();
    }
}

// Raises an event of one session, if it is still there.
template <typename Select>
void RaiseOnSession(int number, Select select, const char* argsClass, const char* argsIid,
                    table::ParameterizedIndex type)
{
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
    Runtime& runtime = TheRuntime();
    const std::lock_guard lock(runtime.mutex);
    for (const auto& entry : runtime.sessions) {
        if (entry.first == number) {
            change(*entry.second);
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetActivationFactory(HSTRING className, void** factory)
{
    ++TheRuntime().activations;
    *factory = nullptr;
    static const std::wstring wanted = [] {
        const std::string name = table::manager::kClassName;
        return std::wstring(name.begin(), name.end());
    }();
    UINT32 unitCount = 0;
    const wchar_t* name = WindowsGetStringRawBuffer(className, &unitCount);
    if (name == nullptr || std::wstring_view(name, unitCount) != wanted) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    *factory = (new Factory())->Pointer();
    return S_OK;
}

// The tests hold the DLL as long as they run.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

FAKE_MEDIA_SESSION_API void FakeMediaSession_Reset()
{
    std::vector<std::pair<int, Session*>> gone;
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        gone.swap(runtime.sessions);
        runtime.current = 0;
        runtime.activations = 0;
    }
    for (const auto& entry : gone) {
        entry.second->Release();
    }
    ClearProblems();
}

FAKE_MEDIA_SESSION_API int FakeMediaSession_AddSession(const wchar_t* appId)
{
    auto* session = new Session(TextOf(appId));
    int number = 0;
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        number = ++runtime.lastNumber;
        runtime.sessions.emplace_back(number, session);
    }
    RaiseOnManagers(false, true);
    return number;
}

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
        wasCurrent = runtime.current == number;
        if (wasCurrent) {
            runtime.current = 0;
        }
    }
    gone->Release();
    RaiseOnManagers(wasCurrent, true);
}

FAKE_MEDIA_SESSION_API void FakeMediaSession_SetCurrent(int number)
{
    {
        Runtime& runtime = TheRuntime();
        const std::lock_guard lock(runtime.mutex);
        runtime.current = number;
    }
    RaiseOnManagers(true, false);
}

FAKE_MEDIA_SESSION_API void FakeMediaSession_SetPlayback(int number, int status)
{
    if (ChangeSession(number, [status](Session& session) { session.status = status; })) {
        RaiseOnSession(
            number, [](Session& session) -> std::vector<Registration>& { return session.playbackHandlers; },
            table::playback_info_changed_args::kClassName, table::playback_info_changed_args::kIid,
            table::kPlaybackInfoChangedHandler);
    }
}

FAKE_MEDIA_SESSION_API void FakeMediaSession_SetProperties(int number, const FakeMediaProperties* properties)
{
    Properties set;
    set.title = TextOf(properties->title);
    set.subtitle = TextOf(properties->subtitle);
    set.artist = TextOf(properties->artist);
    set.albumArtist = TextOf(properties->albumArtist);
    set.albumTitle = TextOf(properties->albumTitle);
    set.trackNumber = properties->trackNumber;
    set.albumTrackCount = properties->albumTrackCount;
    if (ChangeSession(number, [&set](Session& session) { session.properties = set; })) {
        RaiseOnSession(
            number, [](Session& session) -> std::vector<Registration>& { return session.propertiesHandlers; },
            table::media_properties_changed_args::kClassName, table::media_properties_changed_args::kIid,
            table::kMediaPropertiesChangedHandler);
    }
}

FAKE_MEDIA_SESSION_API long FakeMediaSession_LiveObjects() { return LiveObjects(); }

FAKE_MEDIA_SESSION_API long FakeMediaSession_RegisteredHandlers() { return TheRuntime().registeredHandlers.load(); }

FAKE_MEDIA_SESSION_API long FakeMediaSession_PropertiesTaken() { return TheRuntime().propertiesTaken.load(); }

FAKE_MEDIA_SESSION_API long FakeMediaSession_Activations() { return TheRuntime().activations.load(); }

FAKE_MEDIA_SESSION_API std::size_t FakeMediaSession_Problems(wchar_t* buffer, std::size_t unitCount)
{
    const std::wstring problems = Problems();
    if (buffer != nullptr && unitCount > 0) {
        const std::size_t copied = std::min(problems.size(), unitCount - 1);
        std::wmemcpy(buffer, problems.data(), copied);
        buffer[copied] = L'\0';
    }
    return problems.size();
}
