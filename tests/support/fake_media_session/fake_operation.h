// The fake's asynchronous operations: IAsyncOperation<T> and
// IAsyncOperationWithProgress<T, P>, each also an IAsyncInfo. An operation
// completes at once, later on a thread of its own, or never (until it is
// cancelled); its handler is called as the platform calls it: inside
// put_Completed when the operation is done already, else at completion.
#pragma once

#include "fake_object.h"
#include "media_session_table.h"

#include <windows.h>

#include <atomic>
#include <mutex>

class Operation final : public FakeObject {
public:
    enum class Shape { Plain, WithProgress };

    // resultsTaken, if given, counts each GetResults that hands a result out.
    Operation(media_table::ParameterizedIndex type, media_table::ParameterizedIndex handlerType,
              Shape shape = Shape::Plain, std::atomic<long>* resultsTaken = nullptr);
    ~Operation() override;

    // Takes over the reference to result (none for a cancel); calls the
    // handler if one is set. Only the first completion counts: a result
    // that comes after it is released.
    void Complete(FakeObject* result, int status = media_table::kAsyncCompleted);

    // Completes with result after latencyMs, on a thread of its own.
    void CompleteLater(FakeObject* result, DWORD latencyMs);

private:
    static HRESULT STDMETHODCALLTYPE PutCompleted(void* self, IUnknown* handler);
    static HRESULT STDMETHODCALLTYPE GetCompleted(void* self, void** handler);
    static HRESULT STDMETHODCALLTYPE PutProgress(void* self, IUnknown* handler);
    static HRESULT STDMETHODCALLTYPE GetProgress(void* self, void** handler);
    static HRESULT STDMETHODCALLTYPE GetResults(void* self, void** result);
    static HRESULT STDMETHODCALLTYPE GetId(void* self, UINT32* id);
    static HRESULT STDMETHODCALLTYPE GetStatus(void* self, INT32* status);
    static HRESULT STDMETHODCALLTYPE GetErrorCode(void* self, HRESULT* error);
    static HRESULT STDMETHODCALLTYPE Cancel(void* self);
    static HRESULT STDMETHODCALLTYPE Close(void* self);

    const media_table::ParameterizedIndex handlerType_;
    std::atomic<long>* const resultsTaken_;
    std::mutex mutex_;
    int status_ = media_table::kAsyncStarted;
    bool handlerSet_ = false;
    HeldDelegate handler_;
    FakeObject* result_ = nullptr;
};
