/*
 * Carries one pipe connection from its handshake to its ending, with no thread or timer of its
 * own. Open has to succeed first, since reading and sending use the stream it makes. The owner
 * then waits on the read event, calls OnReadable when it is set, and passes the time to
 * CheckDeadline. Bytes go through the frame reader, and Take turns each whole frame into news, a
 * reply or an ending. A failure comes back as a LinkEnding, and dropping the link is left to the
 * owner.
 */
#include "discord_link.h"

#include "ipc_messages.h"

#include <algorithm>

std::optional<LinkEnding> DiscordLink::Open(std::string_view applicationId, std::int64_t nowMs)
{
    PipeOpening opening = OpenFirstDiscordPipe();
    switch (opening.outcome) {
    case PipeOpenOutcome::Opened:
        break;
    case PipeOpenOutcome::Absent:
        return Ending(LinkEnd::Absent);
    case PipeOpenOutcome::Busy:
        return Ending(LinkEnd::Busy);
    case PipeOpenOutcome::Failed: {
        // pipeNumber_ is not set yet, so the number of the pipe that failed is taken from the
        // opening.
        LinkEnding ending = Ending(LinkEnd::OpenFailed);
        ending.pipeNumber = opening.number;
        ending.error = opening.error;
        return ending;
    }
    }
    pipeNumber_ = opening.number;
    openedAtMs_ = nowMs;
    stream_ = std::make_unique<PipeStream>(std::move(opening.pipe));
    if (!stream_->Start()) {
        LinkEnding ending = Ending(LinkEnd::Broken);
        ending.error = GetLastError();
        return ending;
    }
    if (!stream_->Write(EncodeFrame(IpcOpcode::Handshake, HandshakePayload(applicationId)), kWriteTimeoutMs)) {
        LinkEnding ending = Ending(LinkEnd::WriteFailed);
        ending.error = stream_->error();
        return ending;
    }
    return std::nullopt;
}

std::optional<std::int64_t> DiscordLink::DeadlineAt() const
{
    std::optional<std::int64_t> deadline;
    // The first candidate is compared with itself, later ones with the earliest so far. Opened at
    // 1000 with half a frame since 1500, the link has 6000 and then 3500, so 3500 is the deadline.
    const auto earliest = [&deadline](std::int64_t at) { deadline = std::min(deadline.value_or(at), at); };
    if (!ready_) {
        earliest(openedAtMs_ + kHandshakeTimeoutMs);
    }
    if (awaiting()) {
        earliest(sentAtMs_ + kAnswerTimeoutMs);
    }
    if (partialSinceMs_.has_value()) {
        earliest(*partialSinceMs_ + kFrameCompletionMs);
    }
    return deadline;
}

std::optional<LinkEnding> DiscordLink::CheckDeadline(std::int64_t nowMs) const
{
    const std::optional<std::int64_t> deadline = DeadlineAt();
    if (deadline.has_value() && nowMs >= *deadline) {
        return Ending(LinkEnd::Silent);
    }
    return std::nullopt;
}

LinkNews DiscordLink::OnReadable(std::int64_t nowMs)
{
    LinkNews news;
    if (!stream_->TakeRead(bytes_)) {
        LinkEnding ending = Ending(LinkEnd::Broken);
        ending.error = stream_->error();
        news.ended = ending;
        return news;
    }
    std::string_view bytes = bytes_;
    // One read may bring several frames or a piece of one, so this runs until the view is used up;
    // the reader holds an unfinished frame for the next read.
    while (!bytes.empty()) {
        const FrameStep step = reader_.Take(bytes);
        if (step == FrameStep::Bad) {
            LinkEnding ending = Ending(LinkEnd::BadFrame);
            ending.fault = reader_.fault();
            news.ended = ending;
            return news;
        }
        if (step == FrameStep::Frame) {
            news.ended = Take(reader_.opcode(), reader_.payload(), news);
            // The bytes after an ending frame are dropped, but news from earlier frames of the
            // same read stays: ready and ended can both be set.
            if (news.ended.has_value()) {
                return news;
            }
        }
    }
    // Further pieces do not restart the clock. Only a read that ends on a frame's boundary clears
    // it.
    if (!reader_.Partial()) {
        partialSinceMs_.reset();
    } else if (!partialSinceMs_.has_value()) {
        partialSinceMs_ = nowMs;
    }
    return news;
}

std::optional<LinkEnding> DiscordLink::Take(IpcOpcode opcode, const std::string& payload, LinkNews& news)
{
    switch (opcode) {
    case IpcOpcode::Ping:
        if (!stream_->Write(EncodeFrame(IpcOpcode::Pong, payload), kWriteTimeoutMs)) {
            LinkEnding ending = Ending(LinkEnd::WriteFailed);
            ending.error = stream_->error();
            return ending;
        }
        return std::nullopt;
    case IpcOpcode::Pong:
        return std::nullopt;
    case IpcOpcode::Close: {
        const IpcClose close = ReadClose(payload);
        LinkEnding ending = Ending(RefusesApplicationId(close) ? LinkEnd::Refused : LinkEnd::Closed);
        ending.code = close.code;
        ending.message = close.message;
        return ending;
    }
    case IpcOpcode::Handshake:
        // Only a client sends one.
        return Ending(LinkEnd::Unreadable);
    case IpcOpcode::Frame:
        break;
    }
    const IpcAnswer answer = ReadAnswer(payload);
    switch (answer.kind) {
    case AnswerKind::Ready:
        // Only the connection's first READY is news, and the left side keeps it if another follows
        // in the same read.
        news.ready = news.ready || !ready_;
        ready_ = true;
        return std::nullopt;
    case AnswerKind::Answer:
        // An empty awaitedNonce_ means that nothing is awaited, so without the first test an
        // answer with an empty nonce would match it.
        if (awaiting() && answer.nonce == awaitedNonce_) {
            awaitedNonce_.clear();
            news.answered = true;
        }
        return std::nullopt;
    case AnswerKind::Error: {
        LinkEnding ending = Ending(RefusesApplicationId(answer) ? LinkEnd::Refused : LinkEnd::ErrorEvent);
        ending.code = answer.code;
        ending.message = answer.message;
        return ending;
    }
    case AnswerKind::Other:
        return std::nullopt;
    case AnswerKind::Unreadable:
        break;
    }
    return Ending(LinkEnd::Unreadable);
}

std::optional<LinkEnding> DiscordLink::Send(const std::optional<Activity>& activity, const std::string& nonce,
                                            std::int64_t nowMs)
{
    const std::string payload = SetActivityPayload(static_cast<std::uint32_t>(GetCurrentProcessId()), activity, nonce);
    if (!stream_->Write(EncodeFrame(IpcOpcode::Frame, payload), kWriteTimeoutMs)) {
        LinkEnding ending = Ending(LinkEnd::WriteFailed);
        ending.error = stream_->error();
        return ending;
    }
    // Set only once the write has succeeded. The nonce must not be empty, or awaiting() would be
    // false and no answer deadline would run.
    awaitedNonce_ = nonce;
    sentAtMs_ = nowMs;
    return std::nullopt;
}

LinkEnding DiscordLink::Ending(LinkEnd why) const
{
    LinkEnding ending;
    ending.why = why;
    ending.pipeNumber = pipeNumber_;
    return ending;
}
