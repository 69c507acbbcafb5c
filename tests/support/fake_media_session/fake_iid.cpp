/*
 * Builds interface IDs as GUID values in two ways: by parsing written text, and by hashing a type
 * signature into a name-based one. Both ways meet in ComputeIid, which parses its namespace with
 * ParseIid, lays it out with WrittenBytes and hashes it together with the signature. Failure has
 * one form throughout, the null GUID, so a caller sees it only by comparing.
 */
#include "fake_iid.h"

#include <bcrypt.h>
#include <objbase.h>

#include <array>
#include <string>
#include <vector>

namespace {

inline constexpr char kNamespaceIid[] = "11f47ad5-7b73-42c0-abae-878b1e16adee";
inline constexpr ULONG kSha1ByteCount = 20;

// A GUID's first three fields are little-endian in memory, but the hash needs them in written
// order. Data1 0x11f47ad5 gives 11 f4 7a d5 through shifts of 24, 16, 8 and 0.
std::array<unsigned char, 16> WrittenBytes(const GUID& guid)
{
    std::array<unsigned char, 16> bytes{};
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<unsigned char>(guid.Data1 >> (24 - 8 * i));
    }
    bytes[4] = static_cast<unsigned char>(guid.Data2 >> 8);
    bytes[5] = static_cast<unsigned char>(guid.Data2);
    bytes[6] = static_cast<unsigned char>(guid.Data3 >> 8);
    bytes[7] = static_cast<unsigned char>(guid.Data3);
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[8 + i] = guid.Data4[i];
    }
    return bytes;
}

}  // namespace

GUID ParseIid(std::string_view text)
{
    // IIDFromString accepts only the braced form, so the braces are added here and callers pass
    // bare text.
    std::wstring braced = L"{";
    for (const char unit : text) {
        braced += static_cast<wchar_t>(static_cast<unsigned char>(unit));
    }
    braced += L"}";
    GUID iid{};
    if (FAILED(IIDFromString(braced.c_str(), &iid))) {
        return GUID{};
    }
    return iid;
}

GUID ComputeIid(std::string_view signature)
{
    std::vector<unsigned char> message;
    for (const unsigned char unit : WrittenBytes(ParseIid(kNamespaceIid))) {
        message.push_back(unit);
    }
    message.insert(message.end(), signature.begin(), signature.end());

    std::array<unsigned char, kSha1ByteCount> digest{};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0))) {
        return GUID{};
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool made = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
    made = made && BCRYPT_SUCCESS(BCryptHashData(hash, message.data(), static_cast<ULONG>(message.size()), 0));
    made = made && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), kSha1ByteCount, 0));
    // The hash object goes before its provider is closed, and on the failure paths too.
    if (hash != nullptr) {
        BCryptDestroyHash(hash);
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!made) {
        return GUID{};
    }

    // The high bits are replaced and the rest of the hash kept: 0xA3 becomes 0x53 here, and 0xFF
    // in byte 8 becomes 0xBF.
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    GUID iid{};
    iid.Data1 = static_cast<unsigned long>(digest[0]) << 24 | static_cast<unsigned long>(digest[1]) << 16 |
                static_cast<unsigned long>(digest[2]) << 8 | digest[3];
    iid.Data2 = static_cast<unsigned short>(digest[4] << 8 | digest[5]);
    iid.Data3 = static_cast<unsigned short>(digest[6] << 8 | digest[7]);
    for (std::size_t i = 0; i < 8; ++i) {
        iid.Data4[i] = digest[8 + i];
    }
    return iid;
}
