/*
 * Opens a file and takes a one-byte lock on it, shared for reading and exclusive for appending.
 * Open polls until it has the lock or the deadline passes, and the destructor gives the lock back
 * before file_ is destroyed.
 */
#include "tracklist_lock.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

LockedFile::~LockedFile()
{
    if (locked_) {
        OVERLAPPED place{};
        // Must name the same byte as Open did. The 64-bit offset is split in halves: 1 << 62 gives
        // 0 here and 1 << 30 in OffsetHigh.
        place.Offset = static_cast<DWORD>(kLockByteOffset);
        place.OffsetHigh = static_cast<DWORD>(kLockByteOffset >> 32);
        UnlockFileEx(file_.get(), 0, 1, 0, &place);
    }
}

DWORD LockedFile::Open(const std::wstring& path, Use use)
{
    const bool append = use == Use::Append;
    file_.Reset(CreateFileW(path.c_str(), append ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, kShareAll, nullptr,
                            append ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) {
        return GetLastError();
    }
    // Readers share the lock among themselves; a round of appends has it alone.
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (append ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    const ULONGLONG deadline = GetTickCount64() + kLockWaitMs;
    for (;;) {
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(kLockByteOffset);
        place.OffsetHigh = static_cast<DWORD>(kLockByteOffset >> 32);
        if (LockFileEx(file_.get(), flags, 0, 1, 0, &place)) {
            locked_ = true;
            return ERROR_SUCCESS;
        }
        const DWORD error = GetLastError();
        // Only a lock held elsewhere is worth waiting for; other errors return at once, with
        // locked_ still false.
        if (error != ERROR_LOCK_VIOLATION || GetTickCount64() >= deadline) {
            return error;
        }
        Sleep(kLockPollMs);
    }
}
