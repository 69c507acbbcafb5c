// Writes the extras key, and the cover file beside it, in the order that
// keeps a reader from taking one track's extras for another's:
// - a new track: Title deleted first (from then on nothing joins), every
//   other value written or deleted (the cover file replaced before Cover
//   and CoverHash are written), then Artist, Album, and Title last;
// - a change within the same track: only the values that changed.
// A settled read of the key never mixes two moments. Used from one thread.
#pragma once

#include "extras_contract.h"
#include "owned.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ExtrasWriter {
public:
    // coverPath: where the cover file goes (empty: no file is written and no
    // cover named); noCoverPng: what the file holds while there is no cover
    // (a transparent picture, so that an image source shows nothing).
    ExtrasWriter(std::wstring coverPath, std::vector<std::uint8_t> noCoverPng);
    ExtrasWriter(const ExtrasWriter&) = delete;
    ExtrasWriter& operator=(const ExtrasWriter&) = delete;

    // The extras of a track of the media session; app empty: unknown.
    void Publish(const ExtrasTrack& track, std::wstring_view app, const TrackExtras& extras);

    // No extras: a track of a source that has none, a stop, the bridge's
    // start and end. Title first, then every other value; the cover file
    // holds no cover.
    void Clear();

private:
    struct Written {
        std::optional<ExtrasTrack> track;
        std::wstring app;
        std::optional<ExtrasTimeline> timeline;
        std::optional<std::wstring> coverHash;  // Cover and CoverHash name the file
    };

    void Forget();
    bool OpenKey();
    void WriteApp(std::wstring_view app);
    void WriteTimeline(const std::optional<ExtrasTimeline>& timeline, bool whole);
    void WriteCover(const std::optional<CoverPicture>& cover);
    bool FileHolds(const std::vector<std::uint8_t>& png, const std::wstring& hash);
    void SetText(const wchar_t* name, std::wstring_view text);
    void SetQword(const wchar_t* name, std::uint64_t value);
    void SetDword(const wchar_t* name, std::uint32_t value);
    void Delete(const wchar_t* name);

    const std::wstring coverPath_;
    const std::vector<std::uint8_t> noCoverPng_;
    const std::wstring noCoverHash_;
    RegistryKey key_;
    // What the key and the file hold; none until the writer has written
    // them whole, for they may hold anything from an earlier run.
    std::optional<Written> written_;
    std::optional<std::wstring> fileHash_;
    bool failed_ = false;  // a value of this call could not be written
};
