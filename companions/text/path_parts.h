// A Windows path taken apart at its last separator, a backslash or a slash.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::wstring_view kPathSeparators = L"\\/";

// The folder, without the last separator; empty for a bare file name.
inline std::wstring FolderOf(std::wstring_view path)
{
    const std::size_t separator = path.find_last_of(kPathSeparators);
    return std::wstring(separator == std::wstring_view::npos ? std::wstring_view() : path.substr(0, separator));
}

// What follows the last separator: the whole path when it has none.
inline std::wstring_view FileNameOf(std::wstring_view path)
{
    const std::size_t separator = path.find_last_of(kPathSeparators);
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}
