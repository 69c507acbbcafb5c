// The file that --watch keeps up to date for an overlay. A write can fail
// for a while (a reader holds the file, its folder is on a drive that is
// briefly gone); the watcher must not end over it, nor leave the file stale
// once writing works again.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// While a write fails, how long until it is tried again (each try itself
// waits up to a second for a reader that holds the file).
inline constexpr DWORD kRewriteMs = 1000;

// Holds the latest text given and writes it, in one step, on a thread of its
// own: at once, and after a failed write again every kRewriteMs or as soon
// as a newer text comes, until a write succeeds. Says once per spell of
// failures that writing fails, and once that it works again.
class KeptFile {
public:
    // say: one line for the user (stderr), called from the writing thread.
    KeptFile(std::wstring path, std::function<void(const std::wstring&)> say);
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;
    // Finishes a write under way; a text still unwritten stays unwritten.
    ~KeptFile();

    // Replaces the text to write; returns at once.
    void Keep(std::string bytes);

private:
    void Run();

    const std::wstring path_;
    const std::function<void(const std::wstring&)> say_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> pending_;  // newer than what the file holds
    bool fresh_ = false;                  // pending_ came since the last write began
    bool failing_ = false;
    bool stopping_ = false;
    std::thread writer_;
};
