/*
 * Passes the newest text from the calling thread to one writer thread through a single slot under
 * mutex_, so texts that come faster than the disk takes them replace one another and only the last
 * is written.
 */
#include "kept_file.h"

#include "atomic_file.h"
#include "error_words.h"
#include "seconds_text.h"

#include <chrono>

// writer_ is declared last in the class, so the mutex, condition and flags exist before Run starts
// using them.
KeptFile::KeptFile(std::wstring path, std::function<void(const std::wstring&)> say)
    : path_(std::move(path)), say_(std::move(say)), writer_([this] { Run(); })
{
}

KeptFile::~KeptFile()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    writer_.join();
}

void KeptFile::Keep(std::string bytes)
{
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(bytes);
        fresh_ = true;
    }
    changed_.notify_one();
}

void KeptFile::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (failing_) {
            // A newer text is written at once; the same one after a pause.
            changed_.wait_for(lock, std::chrono::milliseconds(kRewriteMs), [this] { return stopping_ || fresh_; });
        } else {
            changed_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
        }
        if (stopping_) {
            return;
        }
        if (!pending_.has_value()) {
            continue;
        }
        const std::string bytes = *pending_;
        fresh_ = false;
        // The write runs unlocked, so Keep can put in a newer text meanwhile.
        lock.unlock();
        const DWORD error = ReplaceFileContents(path_, bytes);
        lock.lock();
        if (error == ERROR_SUCCESS) {
            // Clears the slot only if it still holds what was written; a newer text stays for the
            // next round.
            if (pending_ == bytes) {
                pending_.reset();
            }
            if (failing_) {
                failing_ = false;
                // Called with mutex_ held, so say_ must not call Keep.
                say_(path_ + L" is written again");
            }
        } else if (!failing_) {
            failing_ = true;
            say_(L"cannot write " + path_ + L" (" + ErrorWords(error) + L"); trying again every " +
                 SecondsText(kRewriteMs) + L", and at each change");
        }
    }
}
