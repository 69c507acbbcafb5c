// Where the status server listens, as every host of it takes it from its
// command line: trackbeacon-status --serve and the tray program read --port
// and --listen the same way, with the same defaults and the same words for a
// mistake.
#pragma once

#include "server_address.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The two options, as every host's table of words names them, with the
// value each takes and what a usage says of them.
inline constexpr std::wstring_view kPortOption = L"--port";
inline constexpr std::wstring_view kListenOption = L"--listen";
inline constexpr wchar_t kPortValue[] = L"PORT";
inline constexpr wchar_t kListenValue[] = L"ADDRESS";
std::wstring PortOptionHelp();
std::wstring ListenOptionHelp();

struct ServeOptions {
    unsigned short port = kDefaultServePort;  // 0: any free port
    std::wstring listenAddress = kDefaultListenAddress;
    bool portGiven = false;
    bool listenGiven = false;
};

enum class ServeOptionTaken {
    Other,    // not --port nor --listen
    Taken,    // taken into the options
    Problem,  // --port or --listen, but wrong; the problem says why
};

// Looks at arguments[index]. When it is --port or --listen, takes it and its
// value into options, leaving index on the value.
ServeOptionTaken TakeServeOption(const std::vector<std::wstring>& arguments, std::size_t& index,
                                 ServeOptions& options, std::wstring& problem);

// A port number, 0 to 65535, in decimal digits only.
std::optional<unsigned short> PortNumber(std::wstring_view text);

// True when the options listen on a numeric address outside the loopback
// network: the status is then visible to other machines.
bool IsVisibleToNetwork(const ServeOptions& options);
