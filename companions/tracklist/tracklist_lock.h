// A tracklist file opened for one read or one round of appends, and locked
// meanwhile: keepers of the same file (the tray and a watcher) append one
// at a time, and a reader never sees a record half written. The lock is on
// a byte far past any file's end, so it stops no one from reading or
// writing the file itself; and the file is opened with every sharing mode,
// so that other programs can read, rename or delete it all the while.
#pragma once

#include "owned.h"

#include <windows.h>

#include <string>

// Far past the end of any tracklist.
inline constexpr unsigned long long kLockByteOffset = 1ULL << 62;
// How long another keeper's round may hold the lock before this one gives
// up for now (and tries again later, as after any failed write).
inline constexpr DWORD kLockWaitMs = 2000;
inline constexpr DWORD kLockPollMs = 5;

class LockedFile {
public:
    enum class Use { Read, Append };

    LockedFile() = default;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile();

    // Append opens the file, making it when it is missing; Read only opens
    // it. ERROR_SUCCESS, or why the file cannot be had now.
    DWORD Open(const std::wstring& path, Use use);

    HANDLE handle() const { return file_.get(); }

private:
    UniqueHandle file_;
    bool locked_ = false;
};
