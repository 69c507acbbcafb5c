// Objects of the fake runtime class, with vtables laid out slot by slot from
// the table rather than by a C++ class: a client whose declarations disagree
// with the table calls another method than it means. Each object serves a
// few interfaces ("faces"); an interface pointer points at its face, whose
// first member is the vtable, as COM lays it out.
#pragma once

#include "media_session_table.h"

#include <windows.h>

#include <inspectable.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <initializer_list>

class FakeObject;

struct Face {
    const void* const* vtable;
    FakeObject* owner;
    GUID iid;
    const char* name;  // for the problems list
};

// Recorded for the test to read (FakeMediaSession_Problems).
void RecordProblem(const std::string& problem);
std::wstring Problems();
void ClearProblems();

long LiveObjects();

// The IID of a parameterized interface of the table, computed once from its
// signature; each must come out as the SDK lists it, or the table itself is
// wrong (a problem is recorded).
const GUID& ParameterizedIid(media_table::ParameterizedIndex index);

class FakeObject {
public:
    static constexpr std::size_t kMaxFaces = 6;

    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;

    ULONG AddRef();
    ULONG Release();
    // A reference, unless the count has already come to 0 (the object is
    // being destroyed on another thread).
    bool AddRefUnlessGone();
    HRESULT QueryInterface(REFIID iid, void** object);
    HRESULT GetIids(ULONG* count, IID** iids) const;
    HRESULT GetRuntimeClassName(HSTRING* name) const;

    // The interface pointer of the first face: what the object is passed as.
    void* Pointer() { return &faces_[0]; }

    template <typename Object>
    static Object* From(void* face)
    {
        return static_cast<Object*>(static_cast<Face*>(face)->owner);
    }

protected:
    explicit FakeObject(const char* className);
    virtual ~FakeObject();

    void AddFace(const GUID& iid, const void* const* vtable, const char* name);

private:
    std::atomic<ULONG> references_{1};
    const char* className_;
    std::array<Face, kMaxFaces> faces_{};
    std::size_t faceCount_ = 0;
};

// A counted reference to one of the fake's objects, copied with its count.
class HeldObject {
public:
    HeldObject() = default;
    // Takes over a reference the caller owns.
    static HeldObject Adopt(FakeObject* object)
    {
        HeldObject held;
        held.object_ = object;
        return held;
    }
    HeldObject(const HeldObject& other) : object_(other.object_)
    {
        if (object_ != nullptr) {
            object_->AddRef();
        }
    }
    HeldObject& operator=(const HeldObject& other)
    {
        HeldObject copy(other);
        std::swap(object_, copy.object_);
        return *this;
    }
    ~HeldObject()
    {
        if (object_ != nullptr) {
            object_->Release();
        }
    }

    FakeObject* get() const { return object_; }

private:
    FakeObject* object_ = nullptr;
};

// A slot of a vtable: any function, cast to the one pointer type a table holds.
template <typename Function>
const void* SlotOf(Function function)
{
    return reinterpret_cast<const void*>(function);
}

// Every vtable has this many slots, more than any interface of the class:
// a declaration with a method too many calls one the fake does not serve.
inline constexpr std::size_t kVtableSlotCount = 40;
using Vtable = std::array<const void*, kVtableSlotCount>;

// IUnknown's and IInspectable's slots and the given methods; every other
// slot records a problem when it is called.
Vtable MakeVtable(std::initializer_list<std::pair<std::size_t, const void*>> methods);

// A delegate of the client's, checked and held: QueryInterface for the IID
// the fake computed (the one the runtime would ask for), and for IAgileObject.
// Empty, with the problem recorded, when the delegate does not answer to iid.
class HeldDelegate {
public:
    HeldDelegate() = default;
    static HeldDelegate Check(IUnknown* delegate, const GUID& iid, const char* what);
    HeldDelegate(const HeldDelegate&) = delete;
    HeldDelegate& operator=(const HeldDelegate&) = delete;
    HeldDelegate(HeldDelegate&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    HeldDelegate& operator=(HeldDelegate&& other) noexcept;
    ~HeldDelegate();

    explicit operator bool() const { return pointer_ != nullptr; }
    HeldDelegate Copy() const;

    // Invoke(first, second) through the delegate's slot 3.
    void Invoke(void* first, void* second, const char* what) const;
    void Invoke(void* first, int second, const char* what) const;

private:
    IUnknown* pointer_ = nullptr;
};
