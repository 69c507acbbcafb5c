/*
 * Turns the record of how a connection ended into one sentence for the user. LinkEndWords picks
 * the wording by the reason, and the helpers add the pipe's name, the server's own words and the
 * time of the next try. Each reason reads only some fields of the record, so whoever fills it must
 * set those: the pipe number and error for a broken pipe, for example, or the code and message for
 * a close.
 */
#include "link_words.h"

#include "ascii_text.h"
#include "discord_options.h"
#include "error_words.h"
#include "ipc_messages.h"
#include "reconnect_policy.h"
#include "seconds_text.h"

namespace {

// Of what a server sends, this much is repeated to the user.
constexpr std::size_t kMaxQuotedByteCount = 120;
constexpr std::size_t kBytesPerKiB = 1024;

// Begins with a semicolon and has no full stop, so it can follow any clause and the caller ends
// the sentence.
std::wstring NextTry(std::int64_t retryDelayMs)
{
    return L"; trying again in " + SecondsText(static_cast<unsigned long>(retryDelayMs)) + L", then up to every " +
           SecondsText(static_cast<unsigned long>(kRetryLongestMs));
}

// " (code 4002: ...)" where the server gave a code or a message.
std::wstring ServerSaid(const LinkEnding& ending)
{
    // The text is reduced to printable ASCII before it is widened, so a newline from the server
    // cannot break the one-line message.
    const std::wstring message = AsciiWidened(PrintableText(ending.message, kMaxQuotedByteCount));
    // Without a code or message the result is empty, and the sentence around it still reads whole.
    // A code alone gives " (code 4002)", a message alone just the quoted text in brackets.
    if (!ending.code.has_value()) {
        return message.empty() ? std::wstring() : L" (\"" + message + L"\")";
    }
    return L" (code " + std::to_wstring(*ending.code) + (message.empty() ? L"" : L": \"" + message + L"\"") + L")";
}

std::wstring PipeName(const LinkEnding& ending)
{
    return L"discord-ipc-" + std::to_wstring(ending.pipeNumber);
}

}  // namespace

std::wstring LinkEndWords(const LinkEnding& ending, std::string_view applicationId, std::int64_t retryDelayMs)
{
    const std::wstring next = NextTry(retryDelayMs);
    switch (ending.why) {
    case LinkEnd::Absent:
        return L"Discord is not running (no discord-ipc pipe is open)" + next + L".";
    case LinkEnd::Busy:
        return L"Discord: every discord-ipc pipe serves another program" + next + L".";
    case LinkEnd::OpenFailed:
        return L"Discord: " + PipeName(ending) + L" could not be opened (" + ErrorWords(ending.error) + L")" + next + L".";
    // The one case that leaves out the next try: it tells the user to check the id instead.
    case LinkEnd::Refused:
        return L"Discord refused the application id " + AsciiWidened(applicationId) + ServerSaid(ending) +
               L". Check that it is the Application ID shown on the application's General Information page "
               L"at " +
               kDeveloperPortalUrl + L", digits only, nothing left out.";
    case LinkEnd::Closed:
        return L"Discord closed the connection" + ServerSaid(ending) + next + L".";
    case LinkEnd::Broken:
        return L"Discord's pipe " + PipeName(ending) + L" ended (" + ErrorWords(ending.error) + L")" + next + L".";
    case LinkEnd::BadFrame:
        return L"Discord's pipe " + PipeName(ending) +
               (ending.fault == FrameFault::TooLong
                    ? L" announced a frame over " + std::to_wstring(kMaxFramePayloadByteCount / kBytesPerKiB) + L" KiB"
                    : std::wstring(L" sent bytes that are not of Discord's protocol")) +
               L"; cut off" + next + L".";
    case LinkEnd::Unreadable:
        return L"Discord's pipe " + PipeName(ending) + L" sent a message that is no answer; cut off" + next + L".";
    case LinkEnd::ErrorEvent:
        return L"Discord answered with an error" + ServerSaid(ending) + L"; cut off" + next + L".";
    case LinkEnd::Silent:
        return L"Discord's pipe " + PipeName(ending) + L" did not answer in time; cut off" + next + L".";
    case LinkEnd::WriteFailed:
        return L"Discord's pipe " + PipeName(ending) + L" took nothing more (" + ErrorWords(ending.error) + L")" + next + L".";
    }
    // Reached only by a value that none of the cases names; the caller then gets an empty line.
    return {};
}
