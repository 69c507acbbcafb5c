/*
 * Reads the extras key's values into an ExtrasRead, where a bad or missing value becomes unknown
 * and does not fail the whole read. ReadData fetches the bytes of a wanted type, ReadText and
 * ReadNumber shape them, and ReadTimeline and ReadCover accept their values only as a group.
 * ReadExtras opens the key, arms the change event and only then reads, so that a write during the
 * reads is noticed. ReadArmedExtras hands the read and the wait for quiet to SettledValues as two
 * callables.
 */
#include "extras_reader.h"

#include "cover_file.h"
#include "settled_values.h"

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kValueChanges = REG_NOTIFY_CHANGE_LAST_SET;
// A value that grows between the size query and the read is asked for
// again, a bounded number of times.
constexpr int kMaxSizeRetries = 8;

// The value's data if it has the type and at most maxByteCount bytes.
std::optional<std::vector<BYTE>> ReadData(HKEY key, const wchar_t* name, DWORD wantedType, DWORD maxByteCount)
{
    DWORD type = REG_NONE;
    DWORD byteCount = 0;
    LSTATUS result = RegQueryValueExW(key, name, nullptr, &type, nullptr, &byteCount);
    for (int attempt = 0; result == ERROR_SUCCESS && attempt < kMaxSizeRetries; ++attempt) {
        // Checked on each turn before the buffer is made, so a value over the limit is refused
        // without allocating for it.
        if (type != wantedType || byteCount > maxByteCount) {
            return std::nullopt;
        }
        std::vector<BYTE> data(byteCount);
        result = RegQueryValueExW(key, name, nullptr, &type, data.data(), &byteCount);
        if (result == ERROR_SUCCESS) {
            if (type != wantedType) {
                return std::nullopt;
            }
            // The value may have shrunk since its size was asked for; byteCount now says how much
            // was copied.
            data.resize(byteCount);
            return data;
        }
        // The failed call left the size it needs in byteCount, so the next turn allocates that
        // much. Any other error ends the loop and the value is unknown.
        if (result == ERROR_MORE_DATA) {
            result = ERROR_SUCCESS;
        }
    }
    return std::nullopt;
}

std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name)
{
    const auto data = ReadData(key, name, REG_SZ, kMaxExtrasTextByteCount);
    if (!data) {
        return std::nullopt;
    }
    // The stored data need not end with a NUL, nor hold an even byte count.
    std::wstring text(data->size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) {
        std::memcpy(text.data(), data->data(), text.size() * sizeof(wchar_t));
    }
    // Cut at the first NUL: "ab" stored with its NUL is 6 bytes, read as three characters and cut
    // to two.
    const std::size_t end = text.find(L'\0');
    if (end != std::wstring::npos) {
        text.resize(end);
    }
    return text;
}

template <typename Number>
std::optional<Number> ReadNumber(HKEY key, const wchar_t* name, DWORD type)
{
    const auto data = ReadData(key, name, type, sizeof(Number));
    // ReadData has refused longer data already; this refuses shorter data, which would fill only
    // part of the number.
    if (!data || data->size() != sizeof(Number)) {
        return std::nullopt;
    }
    Number number{};
    std::memcpy(&number, data->data(), sizeof(number));
    return number;
}

std::optional<ExtrasTimeline> ReadTimeline(HKEY key)
{
    const auto duration = ReadNumber<std::uint64_t>(key, kDurationValueName, REG_QWORD);
    const auto position = ReadNumber<std::uint64_t>(key, kPositionValueName, REG_QWORD);
    const auto at = ReadNumber<std::uint64_t>(key, kPositionAtValueName, REG_QWORD);
    const auto rate = ReadNumber<std::uint32_t>(key, kRateValueName, REG_DWORD);
    // A rate of 0 and a position equal to the duration pass; a duration of 0 does not.
    if (!duration || !position || !at || !rate || *duration == 0 || *duration > kMaxDurationMs ||
        *position > *duration || *rate > kMaxRatePercent) {
        return std::nullopt;
    }
    return ExtrasTimeline{*duration, *position, *at, *rate};
}

std::optional<ExtrasCover> ReadCover(HKEY key)
{
    std::optional<std::wstring> path = ReadText(key, kCoverValueName);
    std::optional<std::wstring> hash = ReadText(key, kCoverHashValueName);
    if (!path || !hash || !IsCoverFilePath(*path) || !IsCoverHash(*hash)) {
        return std::nullopt;
    }
    return ExtrasCover{std::move(*path), std::move(*hash)};
}

}  // namespace

RegistryKey OpenExtrasKey(REGSAM access)
{
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kExtrasKeyPath, 0, access, key.Receive()) != ERROR_SUCCESS) {
        key.Release();
    }
    return key;
}

ExtrasRead ReadExtrasValues(HKEY key)
{
    ExtrasRead read;
    std::optional<std::wstring> title = ReadText(key, kExtrasTitleValueName);
    std::optional<std::wstring> artist = ReadText(key, kExtrasArtistValueName);
    std::optional<std::wstring> album = ReadText(key, kExtrasAlbumValueName);
    // A value stored as empty text still counts as there, so a track with an empty album is kept.
    if (title && artist && album) {
        read.track = ExtrasTrack{std::move(*title), std::move(*artist), std::move(*album)};
    }
    read.app = ReadText(key, kAppValueName).value_or(std::wstring());
    read.timeline = ReadTimeline(key);
    read.cover = ReadCover(key);
    return read;
}

bool ArmExtrasKey(HKEY key, HANDLE event)
{
    // A closed key handle may signal its pending notification; that stale
    // signal must not count as a change.
    ResetEvent(event);
    // The last argument makes the call return at once and set the event later. One call reports
    // one change, so the key must be armed again after each.
    return RegNotifyChangeKeyValue(key, FALSE, kValueChanges, event, TRUE) == ERROR_SUCCESS;
}

std::optional<ExtrasRead> ReadArmedExtras(HKEY key, HANDLE event, HANDLE stopEvent)
{
    // When both are set the wait reports the lower index, so a pending change comes before the
    // stop.
    const HANDLE events[] = {event, stopEvent};
    // A null handle would make the wait fail, so without a stop event only the first handle is
    // counted.
    const DWORD eventCount = stopEvent != nullptr ? 2 : 1;
    return SettledValues<ExtrasRead>([key] { return ReadExtrasValues(key); },
                                     [key, event, &events, eventCount] {
                                         if (WaitForMultipleObjects(eventCount, events, FALSE, kExtrasQuietMs) !=
                                             WAIT_OBJECT_0) {
                                             return false;
                                         }
                                         // Armed again before the next read starts, so that a
                                         // write during that read is seen too.
                                         ArmExtrasKey(key, event);
                                         return true;
                                     },
                                     kMaxExtrasSettleReads);
}

std::optional<ExtrasRead> ReadExtras()
{
    const RegistryKey key = OpenExtrasKey(KEY_QUERY_VALUE | KEY_NOTIFY);
    if (!key) {
        // A key that cannot be opened reads as one without values; no value at all is kept for a
        // read that could not be armed or did not settle.
        return ExtrasRead{};
    }
    const UniqueHandle event(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!event || !ArmExtrasKey(key.get(), event.get())) {
        return std::nullopt;
    }
    return ReadArmedExtras(key.get(), event.get());
}
