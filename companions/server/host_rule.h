// Which Host headers the status server answers. Any web page the user visits
// can send requests to the loopback address; a page whose own name was made to
// resolve to 127.0.0.1 (DNS rebinding) still sends its own name as Host, so
// only the machine's own names, with the server's port, are answered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class HostRule {
public:
    // port: the port the server listens on. listenAddress: the numeric address
    // it listens on ("127.0.0.1" by default). A request naming that address
    // itself is answered too (a literal address cannot be rebound); for an
    // unspecified address (0.0.0.0, ::) any literal address is.
    HostRule(unsigned short port, std::string_view listenAddress);

    // host: the Host header's value; empty when the request has none.
    bool Allows(std::string_view host) const;

private:
    unsigned short port_;
    std::vector<std::string> names_;  // lower case, IPv6 in brackets
    bool anyLiteralAddress_ = false;
};

// The numeric address as a URL names it: IPv6 in brackets. For an unspecified
// address (listening on all of them) the loopback address of its family,
// which a browser can open.
std::string UrlHost(std::string_view numericAddress);

// True for a numeric address outside the loopback network (127.0.0.0/8,
// ::1); false for a loopback address and for text that is no address.
bool IsAddressBeyondLoopback(std::string_view numericAddress);
