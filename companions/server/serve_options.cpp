/*
 * Reads the port and listen options for a command-line loop that the caller runs. Each call looks
 * at one argument and either leaves it to the caller, stores its value, or explains a mistake in
 * problem. The options object carries the given flags from call to call, so the same one must be
 * passed throughout for a repeat to be noticed.
 */
#include "serve_options.h"

#include "console_text.h"
#include "host_rule.h"

namespace {

constexpr unsigned long kMaxPort = 65535;

}  // namespace

std::wstring PortOptionHelp()
{
    return L"the port to serve on (default " + std::to_wstring(kDefaultServePort) + L"; 0: any free port)";
}

std::wstring ListenOptionHelp()
{
    return std::wstring(L"listen on ") + kListenValue + L" instead of " + kDefaultListenAddress +
           L" (the status is then visible to the network)";
}

std::optional<unsigned short> PortNumber(std::wstring_view text)
{
    // Five digits hold at most 99999, so value cannot overflow before the range check below.
    // Leading zeros count as digits: "00080" is 80, "000080" is refused.
    constexpr std::size_t kMaxDigitCount = 5;
    if (text.empty() || text.size() > kMaxDigitCount) {
        return std::nullopt;
    }
    unsigned long value = 0;
    for (const wchar_t digit : text) {
        if (digit < L'0' || digit > L'9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned long>(digit - L'0');
    }
    if (value > kMaxPort) {
        return std::nullopt;
    }
    return static_cast<unsigned short>(value);
}

ServeOptionTaken TakeServeOption(const std::vector<std::wstring>& arguments, std::size_t& index,
                                 ServeOptions& options, std::wstring& problem)
{
    const std::wstring& argument = arguments[index];
    const bool hasValue = index + 1 < arguments.size();
    if (argument == kPortOption) {
        // A missing value and a malformed one both end as nullopt and share one message.
        const std::optional<unsigned short> port = hasValue ? PortNumber(arguments[index + 1]) : std::nullopt;
        if (!port.has_value()) {
            problem = std::wstring(kPortOption) + L" needs a " + kPortValue + L" from 0 to " + std::to_wstring(kMaxPort);
            return ServeOptionTaken::Problem;
        }
        // The value is checked before the repeat, so a second --port with a bad value is reported
        // for its value.
        if (options.portGiven) {
            problem = std::wstring(kPortOption) + L" given twice";
            return ServeOptionTaken::Problem;
        }
        options.portGiven = true;
        options.port = *port;
        // index moves only when the option is taken; after a problem it still stands on the option
        // itself.
        ++index;
        return ServeOptionTaken::Taken;
    }
    if (argument == kListenOption) {
        if (!hasValue || arguments[index + 1].empty()) {
            problem = std::wstring(kListenOption) + L" needs an " + kListenValue;
            return ServeOptionTaken::Problem;
        }
        if (options.listenGiven) {
            problem = std::wstring(kListenOption) + L" given twice";
            return ServeOptionTaken::Problem;
        }
        options.listenGiven = true;
        // Any text that is not empty is stored as it stands; whether it is an address is not
        // checked here.
        options.listenAddress = arguments[++index];
        return ServeOptionTaken::Taken;
    }
    return ServeOptionTaken::Other;
}

bool IsVisibleToNetwork(const ServeOptions& options)
{
    return IsAddressBeyondLoopback(ToUtf8(options.listenAddress));
}
