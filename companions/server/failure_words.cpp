#include "failure_words.h"

#include "ansi_text.h"
#include "error_words.h"

#include <boost/system/system_error.hpp>

#include <windows.h>

#include <cstring>

std::wstring ErrorCodeWords(const boost::system::error_code& error)
{
    // On Windows the system category's values are Windows error codes,
    // Winsock's among them.
    if (error.category() == boost::system::system_category()) {
        return ErrorWords(static_cast<DWORD>(error.value()));
    }
    // Asio's and Beast's own categories: words of the library's, which the
    // C++ runtime hands out as narrow text.
    const std::string message = error.message();
    return WidenAnsi(message.data(), message.size());
}

std::wstring ExceptionWords(const std::exception& failure)
{
    if (const auto* systemError = dynamic_cast<const boost::system::system_error*>(&failure)) {
        return ErrorCodeWords(systemError->code());
    }
    const char* what = failure.what();
    return WidenAnsi(what, std::strlen(what));
}
