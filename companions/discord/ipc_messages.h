// The JSON of Discord's local IPC: what the client sends (the handshake and
// SET_ACTIVITY) and what it reads of the server's frames. The server's JSON
// is read by a parser that builds no recursion on the nesting; frames are
// bounded before they get here (ipc_frame.h).
#pragma once

#include "activity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kIpcVersion = 1;
inline constexpr int kListeningActivityType = 2;
// A CLOSE's code for an application id that Discord does not know, and an
// ERROR event's code for the same.
inline constexpr std::int64_t kCloseInvalidClientId = 4000;
inline constexpr std::int64_t kErrorInvalidClientId = 4007;

std::string HandshakePayload(std::string_view applicationId);

// SET_ACTIVITY for this process; none clears the activity.
std::string SetActivityPayload(std::uint32_t processId, const std::optional<Activity>& activity,
                               std::string_view nonce);

enum class AnswerKind {
    Ready,       // the handshake's answer: evt READY
    Answer,      // a command's answer without an error: its nonce
    Error,       // evt ERROR: code and message, and the nonce if it has one
    Other,       // any other event, which nothing here asked for
    Unreadable,  // not a JSON object, or its evt or nonce neither a string nor null
};

struct IpcAnswer {
    AnswerKind kind = AnswerKind::Unreadable;
    std::string nonce;
    std::optional<std::int64_t> code;
    std::string message;  // as Discord sent it: for a person only after PrintableText
};

// A FRAME's payload.
IpcAnswer ReadAnswer(std::string_view payload);

struct IpcClose {
    std::optional<std::int64_t> code;
    std::string message;
};

// A CLOSE's payload; its code and message where it has them.
IpcClose ReadClose(std::string_view payload);

// Whether the server refused the application id: a CLOSE or an ERROR with
// the code for it.
bool RefusesApplicationId(const IpcClose& close);
bool RefusesApplicationId(const IpcAnswer& answer);

// Text the server sent, fit for a line to the user: printable ASCII alone
// (anything else a '?'), at most maxByteCount bytes.
std::string PrintableText(std::string_view text, std::size_t maxByteCount);
