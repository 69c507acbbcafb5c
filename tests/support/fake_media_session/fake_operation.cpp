/*
 * Takes an asynchronous operation from Started to one final status and calls its completion
 * handler at most once. Complete and PutCompleted meet under the operation's mutex: whichever
 * comes second finds what the first one left and invokes the handler. CompleteLater only moves the
 * call of Complete to another thread, and Cancel is a Complete without a result. GetResults gives
 * out further references to the result, which the operation itself holds until it is destroyed.
 */
#include "fake_operation.h"

#include "fake_iid.h"

#include <string>

namespace {

namespace table = media_table;

inline constexpr HRESULT kIllegalMethodCall = static_cast<HRESULT>(0x8000000E);  // E_ILLEGAL_METHOD_CALL
inline constexpr HRESULT kIllegalDelegateAssignment =
    static_cast<HRESULT>(0x80000018);  // E_ILLEGAL_DELEGATE_ASSIGNMENT

struct LaterCompletion {
    Operation* operation;  // held
    FakeObject* result;    // held
    DWORD latencyMs;
};

DWORD WINAPI CompleteAfterLatency(void* parameter)
{
    const LaterCompletion* later = static_cast<LaterCompletion*>(parameter);
    Sleep(later->latencyMs);
    // Complete takes over the result's reference, so only the operation's is released here, and
    // only afterwards: it may be the last one.
    later->operation->Complete(later->result);
    later->operation->Release();
    delete later;
    return 0;
}

}  // namespace

Operation::Operation(table::ParameterizedIndex type, table::ParameterizedIndex handlerType, Shape shape,
                     std::atomic<long>* resultsTaken)
    : FakeObject(shape == Shape::Plain ? "Windows.Foundation.IAsyncOperation`1"
                                       : "Windows.Foundation.IAsyncOperationWithProgress`2"),
      handlerType_(handlerType),
      resultsTaken_(resultsTaken)
{
    // Static, because the faces keep pointers into these tables; all operations share them.
    static const Vtable plainVtable = MakeVtable({{table::async_operation::kPutCompleted, SlotOf(&PutCompleted)},
                                                  {table::async_operation::kGetCompleted, SlotOf(&GetCompleted)},
                                                  {table::async_operation::kGetResults, SlotOf(&GetResults)}});
    static const Vtable progressVtable =
        MakeVtable({{table::async_operation_with_progress::kPutProgress, SlotOf(&PutProgress)},
                    {table::async_operation_with_progress::kGetProgress, SlotOf(&GetProgress)},
                    {table::async_operation_with_progress::kPutCompleted, SlotOf(&PutCompleted)},
                    {table::async_operation_with_progress::kGetCompleted, SlotOf(&GetCompleted)},
                    {table::async_operation_with_progress::kGetResults, SlotOf(&GetResults)}});
    static const Vtable infoVtable = MakeVtable({{table::async_info::kGetId, SlotOf(&GetId)},
                                                 {table::async_info::kGetStatus, SlotOf(&GetStatus)},
                                                 {table::async_info::kGetErrorCode, SlotOf(&GetErrorCode)},
                                                 {table::async_info::kCancel, SlotOf(&Cancel)},
                                                 {table::async_info::kClose, SlotOf(&Close)}});
    // Added first, so that Pointer() is the operation's own interface, the sender that handlers
    // get. IAsyncInfo is reached through QueryInterface.
    AddFace(ParameterizedIid(type), shape == Shape::Plain ? plainVtable.data() : progressVtable.data(),
            table::kParameterized[type].name);
    AddFace(ParseIid(table::async_info::kIid), infoVtable.data(), "IAsyncInfo");
}

Operation::~Operation()
{
    if (result_ != nullptr) {
        result_->Release();
    }
}

void Operation::Complete(FakeObject* result, int status)
{
    HeldDelegate handler;
    {
        const std::lock_guard lock(mutex_);
        // Say CompleteLater was given 50 ms and Cancel comes after 20: Cancel sets Canceled and
        // calls the handler. At 50 ms the thread ends up here, and its result is released because
        // the operation will not keep it.
        if (status_ != table::kAsyncStarted) {
            if (result != nullptr) {
                result->Release();
            }
            return;
        }
        result_ = result;
        status_ = status;
        handler = std::move(handler_);
    }
    // Invoked after the lock is gone: a handler that calls GetResults takes the same mutex, which
    // is not recursive, and would deadlock.
    if (handler) {
        handler.Invoke(Pointer(), status, table::kParameterized[handlerType_].name);
    }
}

void Operation::CompleteLater(FakeObject* result, DWORD latencyMs)
{
    AddRef();  // the completing thread's
    auto* later = new LaterCompletion{this, result, latencyMs};
    const HANDLE thread = CreateThread(nullptr, 0, CompleteAfterLatency, later, 0, nullptr);
    // Without a thread the result still arrives, at once and with no latency. The thread's
    // reference goes back first, so the caller's own must keep the operation alive through
    // Complete.
    if (thread == nullptr) {
        delete later;
        Release();
        Complete(result);
        return;
    }
    // Closing the handle does not end the thread, which runs on with the references it was given.
    CloseHandle(thread);
}

HRESULT STDMETHODCALLTYPE Operation::PutCompleted(void* self, IUnknown* handler)
{
    Operation* operation = From<Operation>(self);
    // Checked before the lock is taken, because QueryInterface runs the client's code.
    HeldDelegate held = HeldDelegate::Check(handler, ParameterizedIid(operation->handlerType_),
                                            table::kParameterized[operation->handlerType_].name);
    if (!held) {
        return E_INVALIDARG;
    }
    int status = table::kAsyncStarted;
    {
        const std::lock_guard lock(operation->mutex_);
        // A flag of its own, since handler_ is empty again after completion; a second
        // put_Completed is refused even then.
        if (operation->handlerSet_) {
            return kIllegalDelegateAssignment;
        }
        operation->handlerSet_ = true;
        status = operation->status_;
        if (status == table::kAsyncStarted) {
            operation->handler_ = std::move(held);
            return S_OK;
        }
    }
    // Done already: the handler runs at once, inside this call.
    held.Invoke(operation->Pointer(), status, table::kParameterized[operation->handlerType_].name);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Operation::GetCompleted(void* self, void** handler)
{
    *handler = nullptr;
    RecordProblem(std::string(static_cast<Face*>(self)->name) + ": get_Completed called");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Operation::PutProgress(void* self, IUnknown*)
{
    RecordProblem(std::string(static_cast<Face*>(self)->name) + ": put_Progress called, where put_Completed is meant");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Operation::GetProgress(void* self, void** handler)
{
    *handler = nullptr;
    RecordProblem(std::string(static_cast<Face*>(self)->name) + ": get_Progress called");
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Operation::GetResults(void* self, void** result)
{
    Operation* operation = From<Operation>(self);
    const std::lock_guard lock(operation->mutex_);
    *result = nullptr;
    // A cancelled operation is refused here too, as only Completed passes.
    if (operation->status_ != table::kAsyncCompleted) {
        RecordProblem(std::string(static_cast<Face*>(self)->name) + ": GetResults before the operation completed");
        return kIllegalMethodCall;
    }
    // A null result is a success with a null pointer, and is not counted in resultsTaken_.
    if (operation->result_ != nullptr) {
        operation->result_->AddRef();
        *result = operation->result_->Pointer();
        if (operation->resultsTaken_ != nullptr) {
            ++*operation->resultsTaken_;
        }
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Operation::GetId(void*, UINT32* id)
{
    *id = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Operation::GetStatus(void* self, INT32* status)
{
    Operation* operation = From<Operation>(self);
    const std::lock_guard lock(operation->mutex_);
    *status = operation->status_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Operation::GetErrorCode(void*, HRESULT* error)
{
    *error = S_OK;
    return S_OK;
}

// As the platform does: a cancelled operation completes, Canceled.
HRESULT STDMETHODCALLTYPE Operation::Cancel(void* self)
{
    // A handler already set runs inside this call, with Canceled. An operation that is done keeps
    // its status and result.
    From<Operation>(self)->Complete(nullptr, table::kAsyncCanceled);
    return S_OK;
}

// Frees nothing: the result stays until the destructor.
HRESULT STDMETHODCALLTYPE Operation::Close(void*) { return S_OK; }
