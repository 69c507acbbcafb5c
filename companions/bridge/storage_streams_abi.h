// The binary interface of the parts of Windows.Storage.Streams that the
// bridge reads a player's thumbnail through, declared by hand as
// media_session_abi.h declares Windows.Media.Control, and held to the tests'
// own table the same way. Wine has none of these classes; Windows 10 and 11
// have them all.
#pragma once

#include "media_session_abi.h"

namespace media_abi {

inline constexpr wchar_t kBufferClassName[] = L"Windows.Storage.Streams.Buffer";

// InputStreamOptions: Partial lets a read end with what has come so far.
enum class InputStreamOptions : std::int32_t { None = 0, Partial = 1, ReadAhead = 2 };

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Declared ahead because the handler and the operation name each other in their signatures.
template <typename Result, typename Progress>
struct IAsyncOperationWithProgress;

// AsyncOperationWithProgressCompletedHandler<T, P>, a delegate.
template <typename Result, typename Progress>
struct IAsyncOperationWithProgressCompletedHandler : IUnknown {
    // A delegate derives from IUnknown alone, so Invoke is the fourth slot. Deriving from
    // IInspectable would push it to the seventh, and the runtime would call the wrong entry.
    virtual HRESULT STDMETHODCALLTYPE Invoke(IAsyncOperationWithProgress<Result, Progress>* operation,
                                             AsyncStatus status) = 0;

protected:
    // Not virtual, since a virtual destructor here would add entries to a table whose layout the
    // runtime fixes. Being protected, it also keeps callers from deleting through the interface;
    // Release ends the object's life.
    ~IAsyncOperationWithProgressCompletedHandler() = default;
};

// The progress handler is never set: only its slot matters.
template <typename Result, typename Progress>
struct IAsyncOperationWithProgress : IInspectable {
    // IInspectable fills six slots, so this is the seventh and put_Completed the ninth. Leaving
    // out or reordering a method shifts every later call onto the wrong entry.
    virtual HRESULT STDMETHODCALLTYPE put_Progress(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Progress(IUnknown** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    put_Completed(IAsyncOperationWithProgressCompletedHandler<Result, Progress>* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_Completed(IAsyncOperationWithProgressCompletedHandler<Result, Progress>** handler) = 0;
    // Valid once the operation has completed. The caller owns the reference it receives and must
    // release it.
    virtual HRESULT STDMETHODCALLTYPE GetResults(Result** results) = 0;
};

// These two identify the open generics and are never queried for themselves. They only feed the
// signatures from which the IID of each closed type is computed.
inline constexpr GUID kAsyncOperationWithProgressGeneric = GuidFromText("b5d036d7-e297-498f-ba60-0289e76e23dd");
inline constexpr GUID kAsyncOperationWithProgressCompletedHandlerGeneric =
    GuidFromText("e85df41d-6aa7-46e3-a8e2-f009d840c627");

// The arguments go in as result, then progress; swapping them gives another signature and so
// another IID.
template <typename Result, typename Progress>
inline constexpr GUID kIid<IAsyncOperationWithProgress<Result, Progress>> = IidOfSignature(
    InterfaceSignature(kAsyncOperationWithProgressGeneric, TypeSignature<Result>(), TypeSignature<Progress>()));
template <typename Result, typename Progress>
inline constexpr GUID kIid<IAsyncOperationWithProgressCompletedHandler<Result, Progress>> =
    IidOfSignature(InterfaceSignature(kAsyncOperationWithProgressCompletedHandlerGeneric, TypeSignature<Result>(),
                                      TypeSignature<Progress>()));

struct IBuffer : IInspectable {
    // Capacity is the room allocated, Length the part that holds valid bytes. The reader takes
    // Length bytes, after checking that it is no more than it asked for.
    virtual HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* byteCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Length(UINT32* byteCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Length(UINT32 byteCount) = 0;
};

struct IBufferFactory : IInspectable {
    // Reached through the activation factory of kBufferClassName, not through a buffer.
    virtual HRESULT STDMETHODCALLTYPE Create(UINT32 capacityByteCount, IBuffer** buffer) = 0;
};

// A COM interface, not a runtime one: IUnknown's slots, then Buffer.
struct IBufferByteAccess : IUnknown {
    // Hands out a bare pointer into the buffer's own memory, with no reference of its own. It is
    // good only while the buffer is held, so the reader copies the bytes out before its next
    // ReadAsync reuses that buffer.
    virtual HRESULT STDMETHODCALLTYPE Buffer(BYTE** bytes) = 0;
};

// The aliases and stream methods below need only pointers to these, so IOutputStream can stay
// without a definition here.
struct IInputStream;
struct IOutputStream;

using ReadOperation = IAsyncOperationWithProgress<IBuffer, UINT32>;
using ReadCompletedHandler = IAsyncOperationWithProgressCompletedHandler<IBuffer, UINT32>;

struct IInputStream : IInspectable {
    // The bytes are to be taken from the buffer the operation returns, which need not be the one
    // passed in. A returned length of 0 marks the stream's end.
    virtual HRESULT STDMETHODCALLTYPE ReadAsync(IBuffer* buffer, UINT32 byteCount, InputStreamOptions options,
                                                ReadOperation** operation) = 0;
};

// A runtime interface that requires another does not inherit its slots. IInputStream therefore has
// to be queried for separately, though the same object answers for both.
struct IRandomAccessStream : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT64* byteCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Size(UINT64 byteCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputStreamAt(UINT64 position, IInputStream** stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputStreamAt(UINT64 position, IOutputStream** stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Position(UINT64* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE Seek(UINT64 position) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloneStream(IRandomAccessStream** stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanRead(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CanWrite(boolean* value) = 0;
};

// No methods of its own: the stream, its input and its content type are
// had through QueryInterface.
struct IRandomAccessStreamWithContentType : IInspectable {};

// Windows.Foundation.IClosable: the stream's end.
struct IClosable : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

using OpenReadOperation = IAsyncOperation<IRandomAccessStreamWithContentType>;

struct IRandomAccessStreamReference : IInspectable {
    // Opening reports no progress, so its operation is the plain IAsyncOperation, unlike a read's.
    virtual HRESULT STDMETHODCALLTYPE OpenReadAsync(OpenReadOperation** operation) = 0;
};

#pragma GCC diagnostic pop

// The specializations must precede the assertions below, which compute parameterized IIDs from the
// IIDs of the argument interfaces.
template <>
inline constexpr GUID kIid<IBuffer> = GuidFromText("905a0fe0-bc53-11df-8c49-001e4fc686da");
template <>
inline constexpr GUID kIid<IBufferFactory> = GuidFromText("71af914d-c10f-484b-bc50-14bc623b3a27");
template <>
inline constexpr GUID kIid<IBufferByteAccess> = GuidFromText("905a0fef-bc53-11df-8c49-001e4fc686da");
template <>
inline constexpr GUID kIid<IInputStream> = GuidFromText("905a0fe2-bc53-11df-8c49-001e4fc686da");
// Only the last digit of the first group sets this apart from IInputStream and IBuffer. Swapping
// it with IInputStream's would still compile, as no assertion below depends on either.
template <>
inline constexpr GUID kIid<IRandomAccessStream> = GuidFromText("905a0fe1-bc53-11df-8c49-001e4fc686da");
template <>
inline constexpr GUID kIid<IRandomAccessStreamWithContentType> = GuidFromText("cc254827-4b3d-438f-9232-10c76bc7e038");
template <>
inline constexpr GUID kIid<IClosable> = GuidFromText("30d5a829-7fa4-4026-83bb-d75bae4ea99e");
template <>
inline constexpr GUID kIid<IRandomAccessStreamReference> = GuidFromText("33ee3134-1dd6-4e3a-8067-d1c162e8642b");

// The parameterized IIDs as the SDK's headers list them.
static_assert(SameGuid(kIid<OpenReadOperation>, GuidFromText("c4a57c5e-32b0-55b3-ad13-ce1c23041ed6")));
static_assert(SameGuid(kIid<IAsyncOperationCompletedHandler<IRandomAccessStreamWithContentType>>,
                       GuidFromText("3dddecf4-1d39-58e8-83b1-dbed541c7f35")));
// Checks the two-argument signature as well: a wrong IBuffer IID, generic GUID or UINT32 signature
// stops the build here, instead of making a QueryInterface fail at run time.
static_assert(SameGuid(kIid<ReadOperation>, GuidFromText("d26b2819-897f-5c7d-84d6-56d796561431")));
static_assert(SameGuid(kIid<ReadCompletedHandler>, GuidFromText("06386a7a-e009-5b0b-ab68-a8e48b516647")));

}  // namespace media_abi
