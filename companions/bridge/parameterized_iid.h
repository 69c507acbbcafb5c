// Interface IDs of the platform's parameterized interfaces (IAsyncOperation<T>,
// TypedEventHandler<S, A>, IVectorView<T>), which no header of mingw-w64
// carries: the platform derives each from its type signature, as a version 5
// name-based UUID (SHA-1 over a fixed namespace ID and the signature's UTF-8).
// Everything here is constexpr, so that each IID the bridge uses can be held
// to the value the SDK lists by a static_assert.
#pragma once

#include "hex_digit.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parameterized_iid {

inline constexpr std::size_t kDigestByteCount = 20;
inline constexpr std::size_t kGuidByteCount = 16;
inline constexpr std::size_t kBlockByteCount = 64;
// Where the message's bit count starts inside its last block.
inline constexpr std::size_t kLengthOffset = 56;
inline constexpr std::size_t kGuidTextUnitCount = 36;  // 8-4-4-4-12 hex digits with four dashes

using Digest = std::array<std::uint8_t, kDigestByteCount>;

constexpr std::uint32_t RotateLeft(std::uint32_t value, int count)
{
    return (value << count) | (value >> (32 - count));
}

// FIPS 180-4 SHA-1.
constexpr Digest Sha1(const std::vector<std::uint8_t>& message)
{
    std::vector<std::uint8_t> padded = message;
    const std::uint64_t bitCount = static_cast<std::uint64_t>(message.size()) * 8;
    padded.push_back(0x80);
    while (padded.size() % kBlockByteCount != kLengthOffset) {
        padded.push_back(0);
    }
    for (int shift = 56; shift >= 0; shift -= 8) {
        padded.push_back(static_cast<std::uint8_t>(bitCount >> shift));
    }

    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    for (std::size_t block = 0; block < padded.size(); block += kBlockByteCount) {
        std::uint32_t w[80] = {};
        for (std::size_t i = 0; i < 16; ++i) {
            const std::size_t at = block + i * 4;
            w[i] = static_cast<std::uint32_t>(padded[at]) << 24 | static_cast<std::uint32_t>(padded[at + 1]) << 16 |
                   static_cast<std::uint32_t>(padded[at + 2]) << 8 | static_cast<std::uint32_t>(padded[at + 3]);
        }
        for (std::size_t i = 16; i < 80; ++i) {
            w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (std::size_t i = 0; i < 80; ++i) {
            std::uint32_t f = 0, k = 0;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const std::uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = RotateLeft(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }

    Digest digest{};
    for (std::size_t i = 0; i < kDigestByteCount; ++i) {
        digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
}

// The 16 bytes of a GUID in the order it is written (Data1..Data3 big-endian).
constexpr std::array<std::uint8_t, kGuidByteCount> WrittenBytes(const GUID& guid)
{
    std::array<std::uint8_t, kGuidByteCount> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(guid.Data1 >> (24 - 8 * i));
    }
    bytes[4] = static_cast<std::uint8_t>(guid.Data2 >> 8);
    bytes[5] = static_cast<std::uint8_t>(guid.Data2);
    bytes[6] = static_cast<std::uint8_t>(guid.Data3 >> 8);
    bytes[7] = static_cast<std::uint8_t>(guid.Data3);
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[8 + i] = guid.Data4[i];
    }
    return bytes;
}

constexpr GUID FromWrittenBytes(const std::array<std::uint8_t, kGuidByteCount>& bytes)
{
    GUID guid{};
    guid.Data1 = static_cast<unsigned long>(bytes[0]) << 24 | static_cast<unsigned long>(bytes[1]) << 16 |
                 static_cast<unsigned long>(bytes[2]) << 8 | static_cast<unsigned long>(bytes[3]);
    guid.Data2 = static_cast<unsigned short>(bytes[4] << 8 | bytes[5]);
    guid.Data3 = static_cast<unsigned short>(bytes[6] << 8 | bytes[7]);
    for (std::size_t i = 0; i < 8; ++i) {
        guid.Data4[i] = bytes[8 + i];
    }
    return guid;
}

// "cace8eac-e86e-504a-ab31-5ff8ff1bce49" as a GUID; text of another shape
// gives the null GUID, which matches no interface.
constexpr GUID GuidFromText(std::string_view text)
{
    std::array<std::uint8_t, kGuidByteCount> bytes{};
    if (text.size() != kGuidTextUnitCount) {
        return GUID{};
    }
    std::size_t byte = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (at == 8 || at == 13 || at == 18 || at == 23) {
            if (text[at] != '-') {
                return GUID{};
            }
            ++at;
            continue;
        }
        const int high = HexValue(text[at]);
        const int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0) {
            return GUID{};
        }
        bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        at += 2;
    }
    return FromWrittenBytes(bytes);
}

// Lower-case, in braces, as signatures write it.
constexpr std::string BracedText(const GUID& guid)
{
    constexpr char kDigits[] = "0123456789abcdef";
    const auto bytes = WrittenBytes(guid);
    std::string text = "{";
    for (std::size_t i = 0; i < kGuidByteCount; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    text += '}';
    return text;
}

constexpr bool SameGuid(const GUID& a, const GUID& b) { return WrittenBytes(a) == WrittenBytes(b); }

// The namespace of every parameterized interface's ID.
inline constexpr GUID kWinRtNamespace = GuidFromText("11f47ad5-7b73-42c0-abae-878b1e16adee");

// Signature of a runtime class: its name and its default interface.
constexpr std::string ClassSignature(std::string_view className, const GUID& defaultInterface)
{
    return "rc(" + std::string(className) + ";" + BracedText(defaultInterface) + ")";
}

// Signature of a parameterized interface: the generic's ID and its arguments.
template <typename... Arguments>
constexpr std::string InterfaceSignature(const GUID& generic, const Arguments&... arguments)
{
    std::string signature = "pinterface(" + BracedText(generic);
    ((signature += ";" + std::string(arguments)), ...);
    return signature + ")";
}

// The platform's rule: SHA-1 over namespace and signature, the first 16
// bytes, with version 5 and the RFC 4122 variant stamped in.
constexpr GUID IidOfSignature(std::string_view signature)
{
    std::vector<std::uint8_t> message;
    for (const std::uint8_t byte : WrittenBytes(kWinRtNamespace)) {
        message.push_back(byte);
    }
    for (const char unit : signature) {
        message.push_back(static_cast<std::uint8_t>(unit));
    }
    const Digest digest = Sha1(message);
    std::array<std::uint8_t, kGuidByteCount> bytes{};
    for (std::size_t i = 0; i < kGuidByteCount; ++i) {
        bytes[i] = digest[i];
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x50);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return FromWrittenBytes(bytes);
}

}  // namespace parameterized_iid
