/*
 * Serves a player's thumbnail bytes through hand-built COM objects, after a chosen delay. Control
 * runs from a thumbnail, whose OpenReadAsync makes a new stream, to that stream's ReadAsync, which
 * copies the next bytes into a Buffer the reader got from the factory. Both hand their result over
 * in an Operation, and the latency decides when it completes. Streams of one thumbnail share its
 * bytes, but each keeps its own position. Two globals span the objects: the count of bytes served,
 * and the mutex-guarded set by which a read recognises a Buffer.
 */
#include "fake_streams.h"

#include "fake_iid.h"
#include "fake_operation.h"
#include "media_session_table.h"

#include <winstring.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

namespace table = media_table;

// No thumbnail comes near it; a reader that asks for more has lost count.
inline constexpr UINT32 kMaxBufferByteCount = 64 * 1024 * 1024;
inline constexpr wchar_t kContentType[] = L"image/png";

// Counted when a read is issued, not when it completes, so a read that never completes still adds
// its bytes.
std::atomic<long> bytesServed{0};

// The IBuffer faces of the buffers alive, for a read to know its buffer is
// one of Windows' own (the fake's).
std::mutex buffersMutex;
// Own looks up the pointer that QueryInterface gives for IBuffer, so Pointer() must stay that same
// face or no buffer would be recognised.
std::set<const void*> liveBuffers;

HRESULT STDMETHODCALLTYPE NotMade(void*, void** instance)
{
    *instance = nullptr;
    return E_NOTIMPL;
}

// Windows.Storage.Streams.Buffer: its bytes, reached through
// IBufferByteAccess, and the length a read leaves in it.
class Buffer final : public FakeObject {
public:
    explicit Buffer(UINT32 capacityByteCount) : FakeObject(table::buffer::kClassName), bytes_(capacityByteCount)
    {
        // Static, because the faces are given a raw pointer into the table: it has to outlive
        // every Buffer, and all of them share it.
        static const Vtable bufferVtable = MakeVtable({{table::buffer::kGetCapacity, SlotOf(&GetCapacity)},
                                                       {table::buffer::kGetLength, SlotOf(&GetLength)},
                                                       {table::buffer::kPutLength, SlotOf(&PutLength)}});
        static const Vtable accessVtable = MakeVtable({{table::buffer_byte_access::kBuffer, SlotOf(&Bytes)}});
        AddFace(ParseIid(table::buffer::kIid), bufferVtable.data(), "IBuffer");
        AddFace(ParseIid(table::buffer_byte_access::kIid), accessVtable.data(), "IBufferByteAccess");
        const std::lock_guard lock(buffersMutex);
        liveBuffers.insert(Pointer());
    }

    ~Buffer() override
    {
        // An address left behind could be reused by another object, which Own would then cast to a
        // Buffer.
        const std::lock_guard lock(buffersMutex);
        liveBuffers.erase(Pointer());
    }

    // The fake's own buffer behind an IBuffer, held; none for another's.
    static Buffer* Own(IUnknown* buffer)
    {
        // QueryInterface adds a reference, which keeps the object alive during the lookup. On a
        // match that reference passes to the caller, who must release it; otherwise it is dropped
        // below.
        void* face = nullptr;
        if (buffer == nullptr || FAILED(buffer->QueryInterface(ParseIid(table::buffer::kIid), &face))) {
            return nullptr;
        }
        {
            const std::lock_guard lock(buffersMutex);
            // The cast comes only after the address is found, since From<Buffer> on a foreign
            // object would read memory that is not a Buffer.
            if (liveBuffers.contains(face)) {
                return From<Buffer>(face);
            }
        }
        static_cast<IUnknown*>(face)->Release();
        return nullptr;
    }

    // What a read puts in; false, with the problem recorded, past the capacity.
    bool Fill(const unsigned char* bytes, UINT32 byteCount)
    {
        if (byteCount > bytes_.size()) {
            RecordProblem("ReadAsync asked for more bytes than its buffer holds");
            return false;
        }
        // An empty vector's data() may be null, and memcpy must not be given null even for 0
        // bytes.
        if (byteCount != 0) {
            std::memcpy(bytes_.data(), bytes, byteCount);
        }
        // Each read replaces the contents from the buffer's start, so the length is set, not added
        // to. At the end of the stream it becomes 0, which tells the reader to stop.
        lengthByteCount_ = byteCount;
        return true;
    }

private:
    static HRESULT STDMETHODCALLTYPE GetCapacity(void* self, UINT32* byteCount)
    {
        *byteCount = static_cast<UINT32>(From<Buffer>(self)->bytes_.size());
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE GetLength(void* self, UINT32* byteCount)
    {
        *byteCount = From<Buffer>(self)->lengthByteCount_;
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE PutLength(void* self, UINT32 byteCount)
    {
        Buffer* buffer = From<Buffer>(self);
        // A length equal to the capacity is accepted. Only the length changes; the bytes stay as
        // they are.
        if (byteCount > buffer->bytes_.size()) {
            return E_INVALIDARG;
        }
        buffer->lengthByteCount_ = byteCount;
        return S_OK;
    }

    // The pointer carries no reference of its own, so it is good only while the caller holds the
    // buffer. It does not move, as bytes_ is never resized.
    static HRESULT STDMETHODCALLTYPE Bytes(void* self, BYTE** bytes)
    {
        *bytes = From<Buffer>(self)->bytes_.data();
        return S_OK;
    }

    std::vector<unsigned char> bytes_;
    UINT32 lengthByteCount_ = 0;
};

class BufferFactory final : public FakeObject {
public:
    BufferFactory() : FakeObject(table::buffer::kClassName)
    {
        // A Buffer needs a capacity, so activation without arguments answers E_NOTIMPL and Create
        // is the way in.
        static const Vtable factoryVtable =
            MakeVtable({{table::activation_factory::kActivateInstance, SlotOf(&NotMade)}});
        static const Vtable createVtable = MakeVtable({{table::buffer_factory::kCreate, SlotOf(&Create)}});
        AddFace(ParseIid(table::activation_factory::kIid), factoryVtable.data(), "IActivationFactory");
        AddFace(ParseIid(table::buffer_factory::kIid), createVtable.data(), "IBufferFactory");
    }

private:
    static HRESULT STDMETHODCALLTYPE Create(void*, UINT32 capacityByteCount, void** buffer)
    {
        *buffer = nullptr;
        // Exactly 67,108,864 bytes still pass; one more is recorded as a problem and refused
        // before anything is allocated.
        if (capacityByteCount > kMaxBufferByteCount) {
            RecordProblem("IBufferFactory::Create asked for " + std::to_string(capacityByteCount) + " bytes");
            return E_OUTOFMEMORY;
        }
        // Handed out as its IBuffer, the factory's result type.
        auto* made = new Buffer(capacityByteCount);
        // The query takes the caller's reference, and the Release after it gives up the one from
        // new. Were the query to fail, that Release would free the buffer.
        const HRESULT result = made->QueryInterface(ParseIid(table::buffer::kIid), buffer);
        made->Release();
        return result;
    }
};

// Completes the operation with result as the thumbnail says: at once, later,
// or never.
void CompleteAsSaid(Operation* operation, FakeObject* result, int latencyMs)
{
    // The caller's reference to result is given away in each branch. With -1 it is released here,
    // as nobody will collect it; with 0 the operation is complete before the reader has its
    // pointer; 250 hands it on for 250 ms later.
    if (latencyMs < 0) {
        result->Release();
    } else if (latencyMs == 0) {
        operation->Complete(result);
    } else {
        operation->CompleteLater(result, static_cast<DWORD>(latencyMs));
    }
}

// The thumbnail's stream, read from its start.
class Stream final : public FakeObject {
public:
    explicit Stream(std::shared_ptr<const ThumbnailBytes> bytes)
        : FakeObject(table::stream_with_content_type::kClassName), bytes_(std::move(bytes))
    {
        // This interface adds no methods of its own, so the table has no entries; size, reading
        // and type are reached through the other faces.
        static const Vtable withTypeVtable = MakeVtable({});
        static const Vtable randomVtable = MakeVtable({{table::random_access_stream::kGetSize, SlotOf(&GetSize)}});
        static const Vtable inputVtable = MakeVtable({{table::input_stream::kReadAsync, SlotOf(&ReadAsync)}});
        static const Vtable typeVtable =
            MakeVtable({{table::content_type_provider::kGetContentType, SlotOf(&GetContentType)}});
        static const Vtable closableVtable = MakeVtable({{table::closable::kClose, SlotOf(&Close)}});
        AddFace(ParseIid(table::stream_with_content_type::kIid), withTypeVtable.data(),
                "IRandomAccessStreamWithContentType");
        AddFace(ParseIid(table::random_access_stream::kIid), randomVtable.data(), "IRandomAccessStream");
        AddFace(ParseIid(table::input_stream::kIid), inputVtable.data(), "IInputStream");
        AddFace(ParseIid(table::content_type_provider::kIid), typeVtable.data(), "IContentTypeProvider");
        AddFace(ParseIid(table::closable::kIid), closableVtable.data(), "IClosable");
    }

private:
    static HRESULT STDMETHODCALLTYPE GetSize(void* self, UINT64* byteCount)
    {
        // With 5,000 bytes and sizeTold false this answers 0, while reads still deliver all 5,000.
        const ThumbnailBytes& bytes = *From<Stream>(self)->bytes_;
        *byteCount = bytes.sizeTold ? bytes.bytes.size() : 0;
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE ReadAsync(void* self, IUnknown* buffer, UINT32 byteCount, INT32 options,
                                               void** operation)
    {
        Stream* stream = From<Stream>(self);
        *operation = nullptr;
        if (stream->closed_) {
            RecordProblem("IInputStream::ReadAsync after Close");
            return kClosed;
        }
        // Unknown options are only recorded and the read goes on; the three known ones are served
        // alike.
        if (options != table::input_stream::kNone && options != table::input_stream::kPartial &&
            options != table::input_stream::kReadAhead) {
            RecordProblem("IInputStream::ReadAsync with options " + std::to_string(options));
        }
        // Only Windows' own Buffer (the fake's) is read into: the stream is
        // the player's, and a buffer of the reader's own would need to marshal.
        Buffer* filled = Buffer::Own(buffer);
        if (filled == nullptr) {
            RecordProblem("IInputStream::ReadAsync into a buffer that is not Windows.Storage.Streams.Buffer");
            return E_INVALIDARG;
        }
        const std::vector<unsigned char>& all = stream->bytes_->bytes;
        // Cannot wrap below 0, as position_ grows by at most what is left. Ten bytes read 4 at a
        // time give 4, 4, 2, then 0.
        const std::size_t left = all.size() - stream->position_;
        const auto count = static_cast<UINT32>(std::min<std::size_t>(byteCount, left));
        // The bytes are copied now, whatever the latency; only the completion waits.
        if (!filled->Fill(all.data() + stream->position_, count)) {
            filled->Release();
            return E_INVALIDARG;
        }
        // Advanced only after a successful Fill, so a refused read skips nothing.
        stream->position_ += count;
        bytesServed += static_cast<long>(count);
        // A read's operation has progress slots, which move its completion slots from 6-8 to 8-10;
        // the plain shape would not match what the reader calls.
        auto* made = new Operation(table::kReadOperation, table::kReadCompletedHandler,
                                   Operation::Shape::WithProgress);
        CompleteAsSaid(made, filled, stream->bytes_->latencyMs);  // the buffer is the result
        *operation = made->Pointer();
        return S_OK;
    }

    // Answers the same type whatever the bytes are. The caller owns the string and frees it with
    // WindowsDeleteString.
    static HRESULT STDMETHODCALLTYPE GetContentType(void*, HSTRING* type)
    {
        return WindowsCreateString(kContentType, static_cast<UINT32>(std::wcslen(kContentType)), type);
    }

    // Stops later reads only: size and content type still answer, and operations already under way
    // are left alone. Closing twice changes nothing.
    static HRESULT STDMETHODCALLTYPE Close(void* self)
    {
        From<Stream>(self)->closed_ = true;
        return S_OK;
    }

    static constexpr HRESULT kClosed = static_cast<HRESULT>(0x80000013);  // RO_E_CLOSED

    const std::shared_ptr<const ThumbnailBytes> bytes_;
    std::size_t position_ = 0;
    bool closed_ = false;
};

class Thumbnail final : public FakeObject {
public:
    explicit Thumbnail(std::shared_ptr<const ThumbnailBytes> bytes)
        : FakeObject("Windows.Storage.Streams.RandomAccessStreamReference"), bytes_(std::move(bytes))
    {
        static const Vtable vtable = MakeVtable({{table::stream_reference::kOpenReadAsync, SlotOf(&OpenReadAsync)}});
        AddFace(ParseIid(table::stream_reference::kIid), vtable.data(), "IRandomAccessStreamReference");
    }

private:
    static HRESULT STDMETHODCALLTYPE OpenReadAsync(void* self, void** operation)
    {
        Thumbnail* thumbnail = From<Thumbnail>(self);
        auto* made = new Operation(table::kOpenReadOperation, table::kOpenReadCompletedHandler);
        // Each opening gets a new stream at position 0, so a thumbnail can be read again. The
        // latency counts here and for each read: at 100 ms, opening and two reads in turn take
        // about 300 ms.
        CompleteAsSaid(made, new Stream(thumbnail->bytes_), thumbnail->bytes_->latencyMs);
        *operation = made->Pointer();
        return S_OK;
    }

    const std::shared_ptr<const ThumbnailBytes> bytes_;
};

}  // namespace

FakeObject* MakeThumbnail(std::shared_ptr<const ThumbnailBytes> bytes) { return new Thumbnail(std::move(bytes)); }

FakeObject* MakeBufferFactory() { return new BufferFactory(); }

long ThumbnailBytesServed() { return bytesServed.load(); }

// Zeroes the one counter all streams share, so call it before the reads to be measured.
void ResetThumbnailBytesServed() { bytesServed = 0; }
