/*
 * Writes the JSON payloads a client sends over the IPC connection and sorts the ones it receives.
 * Incoming text is parsed without exceptions, and unexpected shapes end as an Unreadable answer or
 * as empty fields. ReadAnswer and ReadClose share one reader for code and message, and the
 * RefusesApplicationId overloads then judge their results. Text from the server is kept raw until
 * PrintableText makes it fit to show.
 */
#include "ipc_messages.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

constexpr char kEventReady[] = "READY";
constexpr char kEventError[] = "ERROR";
constexpr char kCommandSetActivity[] = "SET_ACTIVITY";
constexpr char kFirstPrintable = 0x20;
constexpr char kLastPrintable = 0x7E;

std::string Dumped(const Json& value)
{
    // Every text is valid UTF-8 already (field_text.h); the replacement only
    // keeps a fault from becoming an exception.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Parsed without exceptions; a discarded value for anything that is not JSON.
Json Parsed(std::string_view payload)
{
    return Json::parse(payload.begin(), payload.end(), nullptr, false);
}

// A string member, or none; false when the member is there but neither a
// string nor null.
bool OptionalString(const Json& object, const char* name, std::string& out)
{
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return true;
    }
    if (!found->is_string()) {
        return false;
    }
    out = found->get<std::string>();
    return true;
}

// data.code and data.message, where they are of their types.
void ReadCodeAndMessage(const Json& data, std::optional<std::int64_t>& code, std::string& message)
{
    if (!data.is_object()) {
        return;
    }
    const auto foundCode = data.find("code");
    // Signed and unsigned integers both pass; a code sent as 4000.0 or "4000" is left unset, and
    // the message is still read.
    if (foundCode != data.end() && foundCode->is_number_integer()) {
        code = foundCode->get<std::int64_t>();
    }
    const auto foundMessage = data.find("message");
    if (foundMessage != data.end() && foundMessage->is_string()) {
        message = foundMessage->get<std::string>();
    }
}

}  // namespace

std::string HandshakePayload(std::string_view applicationId)
{
    return Dumped(Json{{"v", kIpcVersion}, {"client_id", std::string(applicationId)}});
}

std::string SetActivityPayload(std::uint32_t processId, const std::optional<Activity>& activity,
                               std::string_view nonce)
{
    // The activity key is sent even without an activity, with null as its value, which is what
    // clears it.
    Json shown = nullptr;
    if (activity.has_value()) {
        shown = Json{{"type", kListeningActivityType}, {"status_display_type", static_cast<int>(activity->display)}};
        // Empty texts are left out of the object rather than sent as empty strings.
        if (!activity->details.empty()) {
            shown["details"] = activity->details;
        }
        if (!activity->state.empty()) {
            shown["state"] = activity->state;
        }
        if (activity->stamps.has_value()) {
            Json stamps{{"start", activity->stamps->startUnixMs}};
            if (activity->stamps->endUnixMs.has_value()) {
                stamps["end"] = *activity->stamps->endUnixMs;
            }
            shown["timestamps"] = stamps;
        }
    }
    return Dumped(Json{{"cmd", kCommandSetActivity},
                       {"args", Json{{"pid", processId}, {"activity", shown}}},
                       {"nonce", std::string(nonce)}});
}

IpcAnswer ReadAnswer(std::string_view payload)
{
    // The kind starts as Unreadable, so each early return below reports just that.
    IpcAnswer answer;
    const Json message = Parsed(payload);
    if (!message.is_object()) {
        return answer;
    }
    std::string event;
    if (!OptionalString(message, "evt", event) || !OptionalString(message, "nonce", answer.nonce)) {
        return answer;
    }
    // The error test comes before the nonce is looked at, so a failed command counts as Error and
    // not as Answer, with its nonce still filled in.
    if (event == kEventError) {
        answer.kind = AnswerKind::Error;
        const auto data = message.find("data");
        if (data != message.end()) {
            ReadCodeAndMessage(*data, answer.code, answer.message);
        }
    } else if (event == kEventReady) {
        answer.kind = AnswerKind::Ready;
    } else if (event.empty() && !answer.nonce.empty()) {
        answer.kind = AnswerKind::Answer;
    } else {
        answer.kind = AnswerKind::Other;
    }
    return answer;
}

IpcClose ReadClose(std::string_view payload)
{
    IpcClose close;
    // A payload that is not JSON parses to a discarded value, which is no object, so code and
    // message stay empty.
    ReadCodeAndMessage(Parsed(payload), close.code, close.message);
    return close;
}

bool RefusesApplicationId(const IpcClose& close)
{
    // An absent code compares unequal, so a CLOSE without one is no refusal.
    return close.code == kCloseInvalidClientId;
}

bool RefusesApplicationId(const IpcAnswer& answer)
{
    return answer.kind == AnswerKind::Error && answer.code == kErrorInvalidClientId;
}

std::string PrintableText(std::string_view text, std::size_t maxByteCount)
{
    std::string printable;
    for (const char byte : text.substr(0, maxByteCount)) {
        printable += byte >= kFirstPrintable && byte <= kLastPrintable ? byte : '?';
    }
    return printable;
}
