/*
 * Decides whether a Host header names this server, by comparing text rather than resolving names.
 * The constructor builds the accepted names once, in lower case with IPv6 in brackets; Allows()
 * splits off the port, checks it, lowers the name's case and looks it up. Only when the server
 * listens on an unspecified address does it go on to parse the name as a literal address. The two
 * free functions work on a numeric address alone and share no state with the rule.
 */
#include "host_rule.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

constexpr std::string_view kLoopbackNames[] = {"localhost", "127.0.0.1", "[::1]"};
// The port a browser leaves out of Host.
constexpr unsigned short kDefaultHttpPort = 80;

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    // std::tolower is undefined for negative values other than EOF, so a byte above 127 goes
    // through unsigned char first.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower;
}

// The address as it appears in a Host header: IPv6 in brackets.
std::string HostForm(const boost::asio::ip::address& address)
{
    if (!address.is_v4()) {
        // Appended rather than "[" + text, which GCC 12 wrongly warns about.
        std::string bracketed(1, '[');
        bracketed.append(address.to_string()).append(1, ']');
        return bracketed;
    }
    return address.to_string();
}

// A literal address in Host form, or none.
bool IsLiteralAddress(std::string_view name)
{
    boost::system::error_code error;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        const auto address = boost::asio::ip::make_address(std::string(name.substr(1, name.size() - 2)), error);
        return !error && address.is_v6();
    }
    const auto address = boost::asio::ip::make_address(std::string(name), error);
    return !error && address.is_v4();
}

}  // namespace

HostRule::HostRule(unsigned short port, std::string_view listenAddress) : port_(port)
{
    names_.assign(std::begin(kLoopbackNames), std::end(kLoopbackNames));
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(std::string(listenAddress), error);
    // Text that is no address leaves just the loopback names.
    if (error) {
        return;
    }
    if (address.is_unspecified()) {
        anyLiteralAddress_ = true;
    } else {
        names_.push_back(LowerCase(HostForm(address)));
    }
}

bool HostRule::Allows(std::string_view host) const
{
    // name[:port]; the name of an IPv6 address is in brackets and holds colons.
    std::string_view name = host;
    std::string_view portText;
    const std::size_t closing = host.rfind(']');
    const std::size_t colon = host.rfind(':');
    // In "[::1]:8080" the last colon, at 5, lies past the bracket at 4, so the name is "[::1]" and
    // the port "8080".
    if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
        name = host.substr(0, colon);
        portText = host.substr(colon + 1);
    }
    if (portText.empty()) {
        if (port_ != kDefaultHttpPort || colon != std::string_view::npos) {
            return false;
        }
    } else {
        unsigned short port = 0;
        const auto [end, problem] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // 70000 overflows the type and sets problem; "8080x" parses as 8080, but end stops short
        // of the text's end.
        if (problem != std::errc{} || end != portText.data() + portText.size() || port != port_) {
            return false;
        }
    }
    const std::string lower = LowerCase(name);
    if (std::find(names_.begin(), names_.end(), lower) != names_.end()) {
        return true;
    }
    // A DNS name that is not in names_ still fails here, even when the server listens on an
    // unspecified address.
    return anyLiteralAddress_ && IsLiteralAddress(lower);
}

std::string UrlHost(std::string_view numericAddress)
{
    boost::system::error_code error;
    auto address = boost::asio::ip::make_address(std::string(numericAddress), error);
    // Text that does not parse comes back unchanged, without brackets.
    if (error) {
        return std::string(numericAddress);
    }
    if (address.is_unspecified()) {
        address = address.is_v6() ? boost::asio::ip::address(boost::asio::ip::address_v6::loopback())
                                   : boost::asio::ip::address(boost::asio::ip::address_v4::loopback());
    }
    return HostForm(address);
}

bool IsAddressBeyondLoopback(std::string_view numericAddress)
{
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address(std::string(numericAddress), error);
    return !error && !address.is_loopback();
}
