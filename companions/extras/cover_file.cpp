/*
 * Names a cover by a hash of its PNG bytes, checks paths and hashes against the forms made here,
 * and puts the picture on disk. The path check and the hash check let a reader refuse values that
 * this code could not have produced. Failures come back as values for the caller to test: an empty
 * path, an empty hash or a Windows error code.
 */
#include "cover_file.h"

#include "atomic_file.h"
#include "data_folder.h"
#include "owned.h"

#include <bcrypt.h>

#include <array>

namespace {

constexpr ULONG kSha256ByteCount = 32;
constexpr wchar_t kHexDigits[] = L"0123456789abcdef";

// The hash's objects, each closed by its owner.
struct AlgorithmKind {
    using Handle = BCRYPT_ALG_HANDLE;
    static constexpr Handle kNone = nullptr;
    static bool Holds(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { BCryptCloseAlgorithmProvider(handle, 0); }
};
struct HashKind {
    using Handle = BCRYPT_HASH_HANDLE;
    static constexpr Handle kNone = nullptr;
    static bool Holds(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { BCryptDestroyHash(handle); }
};

}  // namespace

std::wstring CoverFilePath()
{
    const std::wstring folder = DataFolderPath();
    return folder.empty() ? std::wstring() : folder + L"\\" + kCoverFileName;
}

bool IsCoverFilePath(std::wstring_view path)
{
    const std::wstring expected = CoverFilePath();
    // Without a data folder nothing matches, not even an empty path.
    return !expected.empty() && path.size() == expected.size() &&
           CompareStringOrdinal(path.data(), static_cast<int>(path.size()), expected.data(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

std::wstring CoverHashOf(std::span<const std::uint8_t> png)
{
    // Declared before the hash: locals are destroyed in reverse order, so the hash goes before the
    // provider it was made from.
    Owned<AlgorithmKind> algorithm;
    Owned<HashKind> hash;
    std::array<UCHAR, kSha256ByteCount> digest{};
    // BCryptHashData takes at most a ULONG at a time; a cover is far smaller.
    if (png.size() > ULONG_MAX ||
        !BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(algorithm.Receive(), BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(BCryptCreateHash(algorithm.get(), hash.Receive(), nullptr, 0, nullptr, 0, 0)) ||
        !BCRYPT_SUCCESS(BCryptHashData(hash.get(), const_cast<PUCHAR>(png.data()), static_cast<ULONG>(png.size()), 0)) ||
        !BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest.data(), kSha256ByteCount, 0))) {
        return {};
    }
    std::wstring text;
    // Only the first 8 of the digest's 32 bytes go into the name, high half first: 0xA3 gives
    // "a3", and the 8 bytes give the 16 digits that IsCoverHash expects.
    for (std::size_t i = 0; i < kCoverHashByteCount; ++i) {
        text += kHexDigits[digest[i] >> 4];
        text += kHexDigits[digest[i] & 0x0F];
    }
    return text;
}

bool IsCoverHash(std::wstring_view hash)
{
    if (hash.size() != kCoverHashDigitCount) {
        return false;
    }
    for (const wchar_t digit : hash) {
        if (!((digit >= L'0' && digit <= L'9') || (digit >= L'a' && digit <= L'f'))) {
            return false;
        }
    }
    return true;
}

CoverPicture MakeCoverPicture(std::vector<std::uint8_t> png)
{
    CoverPicture picture;
    // Hashed first, as the move on the next line takes the bytes out of png.
    picture.hash = CoverHashOf(png);
    picture.png = std::make_shared<const std::vector<std::uint8_t>>(std::move(png));
    return picture;
}

DWORD ReplaceCoverFile(const std::wstring& path, std::span<const std::uint8_t> png)
{
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    DWORD error = ReplaceFileContents(path, bytes);
    // Only a missing folder earns a second try, with the folder taken from the path up to its last
    // backslash. If the folder cannot be made, the first error is returned.
    if (error == ERROR_PATH_NOT_FOUND) {
        const std::size_t folderEnd = path.find_last_of(L'\\');
        if (folderEnd != std::wstring::npos && MakeDataFolder(path.substr(0, folderEnd))) {
            error = ReplaceFileContents(path, bytes);
        }
    }
    return error;
}
