/*
 * Carries the COM mechanics that the fake's objects share: reference counts, QueryInterface over a
 * table of faces, vtables built slot by slot, and references to the client's delegates. A call
 * enters through a slot function with a face as self, goes on to the face's owner and ends in a
 * FakeObject method, so all faces of an object share one count. Problems recorded on any thread
 * gather in one string under a mutex.
 */
#include "fake_object.h"

#include "fake_iid.h"

#include <objbase.h>
#include <winstring.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex problemsMutex;
std::wstring problems;

std::atomic<long> liveObjects{0};

// Widens byte by byte, with no decoding. The step through unsigned char keeps a byte such as 0xE9
// at 0x00E9, where a signed char would extend to 0xFFE9.
std::wstring Widen(const std::string& text)
{
    std::wstring wide;
    for (const char unit : text) {
        wide += static_cast<wchar_t>(static_cast<unsigned char>(unit));
    }
    return wide;
}

HRESULT STDMETHODCALLTYPE QueryInterfaceSlot(void* self, REFIID iid, void** object)
{
    return FakeObject::From<FakeObject>(self)->QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE AddRefSlot(void* self) { return FakeObject::From<FakeObject>(self)->AddRef(); }

ULONG STDMETHODCALLTYPE ReleaseSlot(void* self) { return FakeObject::From<FakeObject>(self)->Release(); }

HRESULT STDMETHODCALLTYPE GetIidsSlot(void* self, ULONG* count, IID** iids)
{
    return FakeObject::From<FakeObject>(self)->GetIids(count, iids);
}

HRESULT STDMETHODCALLTYPE GetRuntimeClassNameSlot(void* self, HSTRING* name)
{
    return FakeObject::From<FakeObject>(self)->GetRuntimeClassName(name);
}

HRESULT STDMETHODCALLTYPE GetTrustLevelSlot(void*, TrustLevel* level)
{
    *level = BaseTrust;
    return S_OK;
}

// A slot the fake does not serve: the client's declarations put a method
// where the platform has another.
template <std::size_t Slot>
HRESULT STDMETHODCALLTYPE UnservedSlot(void* self)
{
    // Only self is read, since a misplaced call may bring any arguments. The slot number comes
    // from the template, as the caller passes none.
    RecordProblem(std::string(static_cast<Face*>(self)->name) + ": slot " + std::to_string(Slot) +
                  " called, a method the bridge never uses: its declarations are out of place");
    return E_NOTIMPL;
}

// Instantiates one function for each index, so that entry 7 of the array is UnservedSlot<7> and
// reports its own number.
template <std::size_t... Slots>
std::array<const void*, sizeof...(Slots)> UnservedSlots(std::index_sequence<Slots...>)
{
    return {SlotOf(&UnservedSlot<Slots>)...};
}

using InvokePointers = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, void*, void*);
using InvokePointerAndStatus = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, void*, int);

template <typename Function>
Function SlotFunction(IUnknown* object, std::size_t slot)
{
    const void* const* vtable = *reinterpret_cast<const void* const* const*>(object);
    return reinterpret_cast<Function>(vtable[slot]);
}

}  // namespace

void RecordProblem(const std::string& problem)
{
    const std::lock_guard lock(problemsMutex);
    problems += Widen(problem) + L"\n";
}

std::wstring Problems()
{
    const std::lock_guard lock(problemsMutex);
    return problems;
}

void ClearProblems()
{
    const std::lock_guard lock(problemsMutex);
    problems.clear();
}

long LiveObjects() { return liveObjects.load(); }

const GUID& ParameterizedIid(media_table::ParameterizedIndex index)
{
    // Computed at the first call, once even if threads race, and kept in the table's row order so
    // that index picks its row. A mismatch is recorded at that call only; a later ClearProblems
    // drops it for good.
    static const std::vector<GUID> computed = [] {
        std::vector<GUID> iids;
        for (const media_table::Parameterized& row : media_table::kParameterized) {
            iids.push_back(ComputeIid(row.signature));
            if (!IsEqualGUID(iids.back(), ParseIid(row.sdkIid))) {
                RecordProblem(std::string("the table's signature of ") + row.name + " does not give the SDK's IID");
            }
        }
        return iids;
    }();
    return computed[index];
}

FakeObject::FakeObject(const char* className) : className_(className) { ++liveObjects; }

FakeObject::~FakeObject() { --liveObjects; }

// The order of calls matters: the first face added is the object's identity and its Pointer(). At
// most kMaxFaces fit, and vtable is kept as a pointer, so it must outlive the object.
void FakeObject::AddFace(const GUID& iid, const void* const* vtable, const char* name)
{
    faces_[faceCount_++] = Face{vtable, this, iid, name};
}

ULONG FakeObject::AddRef() { return ++references_; }

bool FakeObject::AddRefUnlessGone()
{
    ULONG count = references_.load();
    while (count != 0) {
        // A failed exchange reloads count, so the loop tests for 0 again. If another thread
        // releases the last reference after count was read as 1, the exchange fails, count becomes
        // 0 and the answer is false; a plain increment would hand out an object already in
        // destruction.
        if (references_.compare_exchange_weak(count, count + 1)) {
            return true;
        }
    }
    return false;
}

ULONG FakeObject::Release()
{
    // Kept in a local because the members are gone after delete.
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT FakeObject::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // Whichever face is asked, these three IIDs give the first one: COM clients compare IUnknown
    // pointers to tell whether two interfaces belong to one object.
    if (IsEqualGUID(iid, ParseIid(media_table::unknown::kIid)) ||
        IsEqualGUID(iid, ParseIid(media_table::agile_object::kIid)) ||
        IsEqualGUID(iid, ParseIid(media_table::inspectable::kIid))) {
        *object = &faces_[0];  // one identity for every face
    }
    for (std::size_t i = 0; i < faceCount_ && *object == nullptr; ++i) {
        if (IsEqualGUID(iid, faces_[i].iid)) {
            *object = &faces_[i];
        }
    }
    if (*object == nullptr) {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// The array passes to the caller, who frees it with CoTaskMemFree.
HRESULT FakeObject::GetIids(ULONG* count, IID** iids) const
{
    *iids = static_cast<IID*>(CoTaskMemAlloc(sizeof(IID) * faceCount_));
    if (*iids == nullptr) {
        *count = 0;
        return E_OUTOFMEMORY;
    }
    for (std::size_t i = 0; i < faceCount_; ++i) {
        (*iids)[i] = faces_[i].iid;
    }
    *count = static_cast<ULONG>(faceCount_);
    return S_OK;
}

HRESULT FakeObject::GetRuntimeClassName(HSTRING* name) const
{
    const std::wstring wide = Widen(className_);
    return WindowsCreateString(wide.c_str(), static_cast<UINT32>(wide.size()), name);
}

Vtable MakeVtable(std::initializer_list<std::pair<std::size_t, const void*>> methods)
{
    // The order counts: first every slot reports a problem, then IUnknown and IInspectable take
    // theirs, then the given methods replace what is at their slots.
    Vtable vtable = UnservedSlots(std::make_index_sequence<kVtableSlotCount>());
    vtable[media_table::unknown::kQueryInterface] = SlotOf(&QueryInterfaceSlot);
    vtable[media_table::unknown::kAddRef] = SlotOf(&AddRefSlot);
    vtable[media_table::unknown::kRelease] = SlotOf(&ReleaseSlot);
    vtable[media_table::inspectable::kGetIids] = SlotOf(&GetIidsSlot);
    vtable[media_table::inspectable::kGetRuntimeClassName] = SlotOf(&GetRuntimeClassNameSlot);
    vtable[media_table::inspectable::kGetTrustLevel] = SlotOf(&GetTrustLevelSlot);
    for (const auto& [slot, method] : methods) {
        vtable[slot] = method;
    }
    return vtable;
}

// The reference from QueryInterface becomes the one that the HeldDelegate owns and its destructor
// releases. A missing IAgileObject is only recorded and the delegate is still returned; the other
// two failures return an empty one.
HeldDelegate HeldDelegate::Check(IUnknown* delegate, const GUID& iid, const char* what)
{
    HeldDelegate held;
    if (delegate == nullptr) {
        RecordProblem(std::string(what) + ": no delegate given");
        return held;
    }
    void* typed = nullptr;
    if (FAILED(delegate->QueryInterface(iid, &typed)) || typed == nullptr) {
        RecordProblem(std::string(what) + ": the delegate does not answer to the IID of its type");
        return held;
    }
    held.pointer_ = static_cast<IUnknown*>(typed);
    void* agile = nullptr;
    if (FAILED(delegate->QueryInterface(ParseIid(media_table::agile_object::kIid), &agile)) || agile == nullptr) {
        RecordProblem(std::string(what) + ": the delegate is not agile, yet it is called on the runtime's threads");
    } else {
        static_cast<IUnknown*>(agile)->Release();
    }
    return held;
}

HeldDelegate& HeldDelegate::operator=(HeldDelegate&& other) noexcept
{
    // Without this test, moving an object onto itself would release the reference and then keep
    // the pointer.
    if (this != &other) {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
        pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
}

HeldDelegate::~HeldDelegate()
{
    if (pointer_ != nullptr) {
        pointer_->Release();
    }
}

HeldDelegate HeldDelegate::Copy() const
{
    HeldDelegate copy;
    if (pointer_ != nullptr) {
        pointer_->AddRef();
        copy.pointer_ = pointer_;
    }
    return copy;
}

// The object must hold a delegate, as pointer_ is not tested here. A failing HRESULT goes into the
// problems list, not back to the caller.
void HeldDelegate::Invoke(void* first, void* second, const char* what) const
{
    const HRESULT result =
        SlotFunction<InvokePointers>(pointer_, media_table::delegate::kInvoke)(pointer_, first, second);
    if (FAILED(result)) {
        RecordProblem(std::string(what) + ": the delegate failed");
    }
}

void HeldDelegate::Invoke(void* first, int second, const char* what) const
{
    const HRESULT result =
        SlotFunction<InvokePointerAndStatus>(pointer_, media_table::delegate::kInvoke)(pointer_, first, second);
    if (FAILED(result)) {
        RecordProblem(std::string(what) + ": the delegate failed");
    }
}
