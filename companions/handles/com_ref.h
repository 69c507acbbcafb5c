// One counted reference to a COM interface, released when the holder goes.
#pragma once

#include <unknwn.h>

#include <utility>

template <typename Interface>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept
    {
        if (this != &other) {
            Reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ~ComRef() { Reset(); }

    // Takes over a reference the caller already owns.
    static ComRef Adopt(Interface* pointer)
    {
        ComRef ref;
        ref.pointer_ = pointer;
        return ref;
    }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For a call that hands out a reference: the old one is released first.
    Interface** Receive()
    {
        Reset();
        return &pointer_;
    }

    void Reset()
    {
        if (pointer_ != nullptr) {
            std::exchange(pointer_, nullptr)->Release();
        }
    }

private:
    Interface* pointer_ = nullptr;
};
