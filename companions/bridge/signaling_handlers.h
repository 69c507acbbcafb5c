// The delegates the bridge hands the session manager: each posts one signal
// to the inbox and returns. They are agile (the manager calls them on threads
// of its own), keep the inbox alive for as long as the runtime keeps them, and
// are fine being called inside the very call that registered them.
#pragma once

#include "com_ref.h"
#include "media_session_abi.h"
#include "media_signal_inbox.h"

#include <atomic>
#include <memory>
#include <new>

// A delegate's COM side: it answers for its own interface, IUnknown and
// IAgileObject, and is deleted with its last reference.
template <typename Interface>
class AgileDelegate : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualGUID(iid, media_abi::kIidUnknown) || IsEqualGUID(iid, media_abi::kIidAgileObject) ||
            IsEqualGUID(iid, media_abi::kIid<Interface>)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --count_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    AgileDelegate() = default;
    virtual ~AgileDelegate() = default;

private:
    std::atomic<ULONG> count_{1};
};

template <typename Interface>
class SignalingDelegate : public AgileDelegate<Interface> {
protected:
    SignalingDelegate(std::shared_ptr<MediaSignalInbox> inbox, const MediaSignal& signal)
        : inbox_(std::move(inbox)), signal_(signal)
    {
    }

    void Post(AsyncStatus status) const
    {
        MediaSignal signal = signal_;
        signal.status = status;
        inbox_->Post(signal);
    }

private:
    const std::shared_ptr<MediaSignalInbox> inbox_;
    const MediaSignal signal_;
};

template <typename Sender, typename Arguments>
class SignalingEventHandler final : public SignalingDelegate<media_abi::ITypedEventHandler<Sender, Arguments>> {
public:
    // Empty when memory runs out.
    static ComRef<media_abi::ITypedEventHandler<Sender, Arguments>> Make(std::shared_ptr<MediaSignalInbox> inbox,
                                                                         const MediaSignal& signal)
    {
        return ComRef<media_abi::ITypedEventHandler<Sender, Arguments>>::Adopt(
            new (std::nothrow) SignalingEventHandler(std::move(inbox), signal));
    }

    HRESULT STDMETHODCALLTYPE Invoke(Sender*, Arguments*) override
    {
        this->Post(AsyncStatus::Completed);
        return S_OK;
    }

private:
    using SignalingDelegate<media_abi::ITypedEventHandler<Sender, Arguments>>::SignalingDelegate;
};

template <typename Result>
class SignalingCompletedHandler final : public SignalingDelegate<media_abi::IAsyncOperationCompletedHandler<Result>> {
public:
    static ComRef<media_abi::IAsyncOperationCompletedHandler<Result>> Make(std::shared_ptr<MediaSignalInbox> inbox,
                                                                           const MediaSignal& signal)
    {
        return ComRef<media_abi::IAsyncOperationCompletedHandler<Result>>::Adopt(
            new (std::nothrow) SignalingCompletedHandler(std::move(inbox), signal));
    }

    HRESULT STDMETHODCALLTYPE Invoke(media_abi::IAsyncOperation<Result>*, AsyncStatus status) override
    {
        this->Post(status);
        return S_OK;
    }

private:
    using SignalingDelegate<media_abi::IAsyncOperationCompletedHandler<Result>>::SignalingDelegate;
};
