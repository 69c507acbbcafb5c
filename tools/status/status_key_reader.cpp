/*
 * Opens the status key and reads its four values into a StatusRead. The playing flag decides:
 * ReadStatusValues takes the texts only after a sound flag, and a text that is missing or of
 * another type becomes an empty string. The values are read one by one, so a single result may mix
 * two updates.
 */
#include "status_key_reader.h"

#include "status_writer.h"

#include <vector>

namespace {

// A value that grows between the size query and the read is asked for again,
// a bounded number of times.
constexpr int kMaxSizeRetries = 8;

std::wstring ReadText(HKEY key, const wchar_t* name)
{
    std::vector<BYTE> data;
    DWORD type = REG_NONE;
    DWORD byteCount = 0;
    LSTATUS result = RegQueryValueExW(key, name, nullptr, &type, nullptr, &byteCount);
    for (int attempt = 0; result == ERROR_SUCCESS && attempt < kMaxSizeRetries; ++attempt) {
        data.resize(byteCount);
        result = RegQueryValueExW(key, name, nullptr, &type, data.data(), &byteCount);
        if (result == ERROR_SUCCESS) {
            // The value may have shrunk since its size was asked for.
            data.resize(byteCount);
            break;
        }
        // byteCount now holds the size needed, so the next turn makes the buffer that large.
        if (result == ERROR_MORE_DATA) {
            result = ERROR_SUCCESS;
        }
    }
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    // The stored data need not end with a NUL, nor hold an even byte count.
    const std::size_t unitCount = data.size() / sizeof(wchar_t);
    // An odd last byte is dropped: 7 bytes give 3 units.
    std::wstring text(unitCount, L'\0');
    if (unitCount != 0) {
        memcpy(text.data(), data.data(), unitCount * sizeof(wchar_t));
    }
    // Cuts off the closing NUL and whatever follows it.
    const std::size_t end = text.find(L'\0');
    if (end != std::wstring::npos) {
        text.resize(end);
    }
    return text;
}

}  // namespace

// The caller closes the key; null means that it could not be opened with this access.
HKEY OpenStatusKey(REGSAM access)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStatusKeyPath, 0, access, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

StatusRead ReadStatusValues(HKEY key)
{
    StatusRead read;
    DWORD type = REG_NONE;
    DWORD flag = 0;
    DWORD byteCount = sizeof(flag);
    if (RegQueryValueExW(key, kPlayingValueName, nullptr, &type, reinterpret_cast<BYTE*>(&flag), &byteCount) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || byteCount != sizeof(flag)) {
        return read;
    }
    read.present = true;
    read.status.playing = flag != 0;
    read.status.title = ReadText(key, kTitleValueName);
    read.status.artist = ReadText(key, kArtistValueName);
    read.status.album = ReadText(key, kAlbumValueName);
    return read;
}
