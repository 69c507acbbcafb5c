/*
 * Keeps the extras key and the cover file in step with the track, writing mostly what differs from
 * written_, the memory of what the key holds. Publish takes Title away before a new track's values
 * go in and puts it back last, while Clear empties the key. Both open the key first, let the
 * registry helpers note a failure in failed_, and end with Forget if there was one. fileHash_
 * stands apart from written_: it tells which picture the file holds, and Forget leaves it alone.
 */
#include "extras_writer.h"

#include "cover_file.h"

#include <windows.h>

#include <span>
#include <utility>

// Members are set in the order the class declares them, so noCoverPng_ must be declared before
// noCoverHash_, which is computed from it.
ExtrasWriter::ExtrasWriter(std::wstring coverPath, std::vector<std::uint8_t> noCoverPng)
    : coverPath_(std::move(coverPath)), noCoverPng_(std::move(noCoverPng)), noCoverHash_(CoverHashOf(noCoverPng_))
{
}

void ExtrasWriter::Publish(const ExtrasTrack& track, std::wstring_view app, const TrackExtras& extras)
{
    if (!OpenKey()) {
        return;
    }
    failed_ = false;
    const bool sameTrack = written_ && written_->track == track;
    if (!sameTrack) {
        Delete(kExtrasTitleValueName);
        if (written_) {
            written_->track.reset();
        }
    }
    // On the first call or after Forget the key may hold values from before. Deleting them makes
    // it match the fresh Written that the helpers compare with; the timeline needs no delete, as
    // sameTrack is false here and it is written whole.
    if (!written_) {
        written_ = Written{};
        Delete(kAppValueName);
        Delete(kCoverValueName);
        Delete(kCoverHashValueName);
    }
    WriteApp(app);
    WriteTimeline(extras.timeline, !sameTrack);
    WriteCover(extras.cover);
    if (!sameTrack) {
        SetText(kExtrasArtistValueName, track.artist);
        SetText(kExtrasAlbumValueName, track.album);
        SetText(kExtrasTitleValueName, track.title);
        written_->track = track;
    }
    if (failed_) {
        Forget();
    }
}

void ExtrasWriter::Clear()
{
    if (!OpenKey()) {
        return;
    }
    failed_ = false;
    // Taken before written_ is filled below, since the timeline's delete further down still
    // depends on it.
    const bool whole = !written_;
    if (whole || written_->track) {
        Delete(kExtrasTitleValueName);
        Delete(kExtrasArtistValueName);
        Delete(kExtrasAlbumValueName);
    }
    if (!written_) {
        written_ = Written{};
        Delete(kAppValueName);
        Delete(kCoverValueName);
        Delete(kCoverHashValueName);
    }
    written_->track.reset();
    WriteApp({});
    WriteTimeline(std::nullopt, whole);
    WriteCover(std::nullopt);
    if (failed_) {
        Forget();
    }
}

// A write that failed leaves the key in a shape the writer does not know
// (or a key deleted under it): the next call opens it again and writes it
// whole.
void ExtrasWriter::Forget()
{
    written_.reset();
    key_.Reset();
}

bool ExtrasWriter::OpenKey()
{
    // Opened only for setting and deleting values: what the key holds is known from written_, not
    // read back. The handle stays open between calls.
    if (!key_ && RegCreateKeyExW(HKEY_CURRENT_USER, kExtrasKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_SET_VALUE, nullptr, key_.Receive(), nullptr) != ERROR_SUCCESS) {
        key_.Release();
        written_.reset();
        return false;
    }
    return true;
}

void ExtrasWriter::WriteApp(std::wstring_view app)
{
    if (written_->app == app) {
        return;
    }
    if (app.empty()) {
        Delete(kAppValueName);
    } else {
        SetText(kAppValueName, app);
    }
    written_->app = app;
}

// whole: every value of the timeline, as for a new track; else only those
// that differ from what the key holds.
void ExtrasWriter::WriteTimeline(const std::optional<ExtrasTimeline>& timeline, bool whole)
{
    // A reference into written_, so the new timeline may be stored there only after the
    // comparisons below.
    const std::optional<ExtrasTimeline>& held = written_->timeline;
    if (!whole && held == timeline) {
        return;
    }
    if (!timeline) {
        for (const wchar_t* name : {kDurationValueName, kPositionValueName, kPositionAtValueName, kRateValueName}) {
            Delete(name);
        }
    } else {
        // After an absent timeline all four values go in, as readers take none without the rest.
        // Otherwise a seek from 10000 to 60000 writes the position and its moment, and leaves an
        // unchanged duration and rate alone.
        const bool all = whole || !held;
        if (all || held->durationMs != timeline->durationMs) {
            SetQword(kDurationValueName, timeline->durationMs);
        }
        if (all || held->positionMs != timeline->positionMs) {
            SetQword(kPositionValueName, timeline->positionMs);
        }
        if (all || held->positionAtUnixMs != timeline->positionAtUnixMs) {
            SetQword(kPositionAtValueName, timeline->positionAtUnixMs);
        }
        if (all || held->ratePercent != timeline->ratePercent) {
            SetDword(kRateValueName, timeline->ratePercent);
        }
    }
    written_->timeline = timeline;
}

// Cover and CoverHash go before the file changes and come back after it,
// so that no reader pairs the new picture with the old name, which a cache
// would keep.
void ExtrasWriter::WriteCover(const std::optional<CoverPicture>& cover)
{
    const bool named = cover && cover->png && !cover->hash.empty() && !coverPath_.empty();
    const std::optional<std::wstring> wanted = named ? std::optional(cover->hash) : std::nullopt;
    // For a real cover the same name is enough. With none wanted, the file must also hold the
    // no-cover picture, so a replacement that failed before is tried again here.
    if (written_->coverHash == wanted && (wanted || fileHash_ == noCoverHash_ || coverPath_.empty())) {
        return;
    }
    if (written_->coverHash) {
        Delete(kCoverValueName);
        Delete(kCoverHashValueName);
        written_->coverHash.reset();
    }
    if (coverPath_.empty()) {
        return;
    }
    const bool shown = named ? FileHolds(*cover->png, cover->hash) : FileHolds(noCoverPng_, noCoverHash_);
    // If the file could not be replaced, both values stay deleted and coverHash stays empty, so
    // the next call with this cover tries again. This does not set failed_.
    if (shown && named) {
        SetText(kCoverValueName, coverPath_);
        SetText(kCoverHashValueName, cover->hash);
        written_->coverHash = cover->hash;
    }
}

bool ExtrasWriter::FileHolds(const std::vector<std::uint8_t>& png, const std::wstring& hash)
{
    if (fileHash_ == hash) {
        return true;
    }
    // Forgotten before the file is touched: after a failure its content counts as unknown, and no
    // later call skips the write on an old hash.
    fileHash_.reset();
    if (png.empty()) {
        // No picture could be made for no cover: no file shows nothing too.
        if (!DeleteFileW(coverPath_.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
            GetLastError() != ERROR_PATH_NOT_FOUND) {
            return false;
        }
    } else if (ReplaceCoverFile(coverPath_, png) != ERROR_SUCCESS) {
        return false;
    }
    fileHash_ = hash;
    return true;
}

void ExtrasWriter::SetText(const wchar_t* name, std::wstring_view text)
{
    const std::wstring terminated(text);
    // The closing NUL is counted, so "ab" is stored as 6 bytes.
    const DWORD byteCount = static_cast<DWORD>((terminated.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key_.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(terminated.c_str()), byteCount) !=
        ERROR_SUCCESS) {
        failed_ = true;
    }
}

void ExtrasWriter::SetQword(const wchar_t* name, std::uint64_t value)
{
    if (RegSetValueExW(key_.get(), name, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) !=
        ERROR_SUCCESS) {
        failed_ = true;
    }
}

void ExtrasWriter::SetDword(const wchar_t* name, std::uint32_t value)
{
    const DWORD data = value;
    if (RegSetValueExW(key_.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) !=
        ERROR_SUCCESS) {
        failed_ = true;
    }
}

void ExtrasWriter::Delete(const wchar_t* name)
{
    const LSTATUS status = RegDeleteValueW(key_.get(), name);
    // A value that was already missing is as wanted, so it is no failure; the deletes on a key of
    // unknown content rely on this.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        failed_ = true;
    }
}
