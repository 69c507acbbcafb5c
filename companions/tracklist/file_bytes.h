// Reads at a place in a file, on a handle that may be shared with writers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Reads byteCount bytes from offset onward (fewer at the file's end) into
// bytes. ERROR_SUCCESS, or the error of the read that failed.
DWORD ReadBytesAt(HANDLE file, std::uint64_t offset, std::size_t byteCount, std::string& bytes);

// The file's size in bytes; ERROR_SUCCESS or the error.
DWORD FileSize(HANDLE file, std::uint64_t& byteCount);
