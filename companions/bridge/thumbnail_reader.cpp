#include "thumbnail_reader.h"

#include "cover_file.h"
#include "signaling_handlers.h"

#include <objbase.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

using namespace media_abi;

struct ThumbnailRequest {
    ComRef<IRandomAccessStreamReference> thumbnail;
    std::uint64_t ticket = 0;
};

// Shared by the reader and the completion handlers it hands the runtime,
// which may keep them, and call them, after the reader has given up a call.
struct ThumbnailMailbox {
    std::mutex mutex;
    std::condition_variable woken;
    std::optional<ThumbnailRequest> request;  // the newest one not yet taken
    bool stopping = false;
    std::uint64_t call = 0;                // the async call waited for
    std::optional<AsyncStatus> completed;  // how that call completed
};

namespace {

using Clock = std::chrono::steady_clock;

enum class ReadEnd {
    TooLarge,
    Unreadable,  // the stream failed, or did not answer in time
    GivenUp,     // a newer request came, or the stop
};

template <typename Wanted>
ComRef<Wanted> Query(IUnknown* object, const GUID& iid = kIid<Wanted>)
{
    ComRef<Wanted> wanted;
    if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(wanted.Receive())))) {
        wanted.Reset();
    }
    return wanted;
}

template <typename Handler, typename Operation>
class WakingHandler final : public AgileDelegate<Handler> {
public:
    static ComRef<Handler> Make(std::shared_ptr<ThumbnailMailbox> mailbox, std::uint64_t call)
    {
        return ComRef<Handler>::Adopt(new (std::nothrow) WakingHandler(std::move(mailbox), call));
    }

    HRESULT STDMETHODCALLTYPE Invoke(Operation*, AsyncStatus status) override
    {
        {
            const std::lock_guard lock(mailbox_->mutex);
            if (mailbox_->call == call_) {
                mailbox_->completed = status;
            }
        }
        mailbox_->woken.notify_all();
        return S_OK;
    }

private:
    WakingHandler(std::shared_ptr<ThumbnailMailbox> mailbox, std::uint64_t call)
        : mailbox_(std::move(mailbox)), call_(call)
    {
    }

    const std::shared_ptr<ThumbnailMailbox> mailbox_;
    const std::uint64_t call_;
};

// One thumbnail's read, every call of it within one deadline.
class StreamRead {
public:
    StreamRead(std::shared_ptr<ThumbnailMailbox> mailbox, Clock::time_point deadline)
        : mailbox_(std::move(mailbox)), deadline_(deadline)
    {
    }

    // The operation's results once it has completed; the end of the read
    // when it failed, the deadline passed or the read was given up.
    template <typename Handler, typename Result, typename Operation>
    std::expected<ComRef<Result>, ReadEnd> Await(Operation& operation)
    {
        std::uint64_t call = 0;
        {
            const std::lock_guard lock(mailbox_->mutex);
            call = ++mailbox_->call;
            mailbox_->completed.reset();
        }
        // Outside the lock: an operation done already calls the handler at once.
        const ComRef<Handler> handler = WakingHandler<Handler, Operation>::Make(mailbox_, call);
        if (!handler || FAILED(operation.put_Completed(handler.get()))) {
            return std::unexpected(ReadEnd::Unreadable);
        }
        std::optional<AsyncStatus> status;
        bool givenUp = false;
        {
            std::unique_lock lock(mailbox_->mutex);
            mailbox_->woken.wait_until(lock, deadline_, [this] {
                return mailbox_->completed || mailbox_->request || mailbox_->stopping;
            });
            status = mailbox_->completed;
            givenUp = mailbox_->request || mailbox_->stopping;
        }
        if (!status) {
            // Let the runtime stop what nobody waits for any more.
            if (const auto info = Query<IAsyncInfo>(&operation, kIidAsyncInfo)) {
                info->Cancel();
            }
            return std::unexpected(givenUp ? ReadEnd::GivenUp : ReadEnd::Unreadable);
        }
        ComRef<Result> result;
        if (*status != AsyncStatus::Completed || FAILED(operation.GetResults(result.Receive())) || !result) {
            return std::unexpected(ReadEnd::Unreadable);
        }
        return result;
    }

private:
    const std::shared_ptr<ThumbnailMailbox> mailbox_;
    const Clock::time_point deadline_;
};

// Piece by piece into a buffer of Windows' own: the stream is served from
// the player's process, and Windows' Buffer marshals as such a stream needs.
std::expected<std::vector<std::uint8_t>, ReadEnd> ReadStream(IRandomAccessStreamWithContentType& stream,
                                                             IBufferFactory& factory, StreamRead& read)
{
    UINT64 sizeByteCount = 0;
    const auto random = Query<IRandomAccessStream>(&stream);
    if (random && SUCCEEDED(random->get_Size(&sizeByteCount)) && sizeByteCount > kMaxThumbnailByteCount) {
        return std::unexpected(ReadEnd::TooLarge);
    }
    const auto input = Query<IInputStream>(&stream);
    ComRef<IBuffer> buffer;
    if (!input || FAILED(factory.Create(kThumbnailPieceByteCount, buffer.Receive())) || !buffer) {
        return std::unexpected(ReadEnd::Unreadable);
    }
    std::vector<std::uint8_t> bytes;
    for (;;) {
        // One byte past the bound at most: enough to tell it was passed.
        const std::size_t roomByteCount = kMaxThumbnailByteCount + 1 - bytes.size();
        const auto askedByteCount =
            static_cast<UINT32>(std::min<std::size_t>(kThumbnailPieceByteCount, roomByteCount));
        ComRef<ReadOperation> reading;
        if (FAILED(input->ReadAsync(buffer.get(), askedByteCount, InputStreamOptions::None, reading.Receive())) ||
            !reading) {
            return std::unexpected(ReadEnd::Unreadable);
        }
        auto filled = read.Await<ReadCompletedHandler, IBuffer>(*reading.get());
        if (!filled) {
            return std::unexpected(filled.error());
        }
        UINT32 lengthByteCount = 0;
        BYTE* data = nullptr;
        const auto access = Query<IBufferByteAccess>(filled->get());
        if (FAILED((*filled)->get_Length(&lengthByteCount)) || lengthByteCount > askedByteCount || !access ||
            FAILED(access->Buffer(&data)) || (lengthByteCount != 0 && data == nullptr)) {
            return std::unexpected(ReadEnd::Unreadable);
        }
        if (lengthByteCount == 0) {
            return bytes;  // the stream's end
        }
        bytes.insert(bytes.end(), data, data + lengthByteCount);
        if (bytes.size() > kMaxThumbnailByteCount) {
            return std::unexpected(ReadEnd::TooLarge);
        }
    }
}

std::expected<std::vector<std::uint8_t>, ReadEnd> ReadThumbnail(IRandomAccessStreamReference& thumbnail,
                                                                IBufferFactory* factory, StreamRead& read)
{
    ComRef<OpenReadOperation> opening;
    if (factory == nullptr || FAILED(thumbnail.OpenReadAsync(opening.Receive())) || !opening) {
        return std::unexpected(ReadEnd::Unreadable);
    }
    using OpenedHandler = IAsyncOperationCompletedHandler<IRandomAccessStreamWithContentType>;
    auto stream = read.Await<OpenedHandler, IRandomAccessStreamWithContentType>(*opening.get());
    opening.Reset();
    if (!stream) {
        return std::unexpected(stream.error());
    }
    auto bytes = ReadStream(*stream->get(), *factory, read);
    if (const auto closable = Query<IClosable>(stream->get())) {
        closable->Close();
    }
    return bytes;
}

CoverOutcome CoverOf(std::expected<std::vector<std::uint8_t>, ReadEnd> bytes)
{
    if (!bytes) {
        return std::unexpected(bytes.error() == ReadEnd::TooLarge ? CoverProblem::TooLarge : CoverProblem::Unreadable);
    }
    auto cover = MakeCover(*bytes);
    if (!cover) {
        return std::unexpected(cover.error());
    }
    CoverPicture picture = MakeCoverPicture(std::move(cover->png));
    if (picture.hash.empty()) {
        return std::unexpected(CoverProblem::NoImaging);
    }
    return picture;
}

}  // namespace

ThumbnailReader::ThumbnailReader(const WinRtFunctions& functions, Done done, std::chrono::milliseconds patience)
    : functions_(functions), done_(std::move(done)), patience_(patience), mailbox_(std::make_shared<ThumbnailMailbox>())
{
}

ThumbnailReader::~ThumbnailReader() { Stop(); }

void ThumbnailReader::Read(ComRef<IRandomAccessStreamReference> thumbnail, std::uint64_t ticket)
{
    std::optional<ThumbnailRequest> replaced = ThumbnailRequest{std::move(thumbnail), ticket};
    {
        const std::lock_guard lock(mailbox_->mutex);
        if (mailbox_->stopping) {
            return;
        }
        std::swap(replaced, mailbox_->request);
    }
    // The one replaced is let go outside the lock: a release may call the
    // player's process.
    replaced.reset();
    mailbox_->woken.notify_all();
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { Run(); });
    }
}

void ThumbnailReader::Stop()
{
    std::optional<ThumbnailRequest> dropped;
    {
        const std::lock_guard lock(mailbox_->mutex);
        mailbox_->stopping = true;
        std::swap(dropped, mailbox_->request);
    }
    dropped.reset();
    mailbox_->woken.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// In the multithreaded apartment, as the source's thread: the runtime's
// objects are handed between them, and the imaging component needs COM.
void ThumbnailReader::Run()
{
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        ComRef<IBufferFactory> factory;
        if (FAILED(functions_.GetActivationFactory(kBufferClassName, kIid<IBufferFactory>,
                                                   reinterpret_cast<void**>(factory.Receive())))) {
            factory.Reset();
        }
        for (;;) {
            ThumbnailRequest request;
            {
                std::unique_lock lock(mailbox_->mutex);
                mailbox_->woken.wait(lock, [this] { return mailbox_->stopping || mailbox_->request; });
                if (mailbox_->stopping) {
                    break;
                }
                request = std::move(*mailbox_->request);
                mailbox_->request.reset();
            }
            if (!request.thumbnail) {
                continue;
            }
            StreamRead read(mailbox_, Clock::now() + patience_);
            auto bytes = ReadThumbnail(*request.thumbnail.get(), factory.get(), read);
            request.thumbnail.Reset();
            if (!bytes && bytes.error() == ReadEnd::GivenUp) {
                continue;
            }
            done_(request.ticket, CoverOf(std::move(bytes)));
        }
    }
    if (SUCCEEDED(apartment)) {
        CoUninitialize();
    }
}
