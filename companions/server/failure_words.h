// The words for what went wrong in the status server, for a tooltip, a
// balloon or stderr: the system's own (ErrorWords) wherever the failure
// carries a Windows error code, rather than Boost's text, which is in the
// ANSI code page.
#pragma once

#include <boost/system/error_code.hpp>

#include <exception>
#include <string>

// An error of Asio or Beast.
std::wstring ErrorCodeWords(const boost::system::error_code& error);

// What a handler threw.
std::wstring ExceptionWords(const std::exception& failure);
