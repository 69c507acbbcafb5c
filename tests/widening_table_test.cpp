// The per-byte table of code page 1252 that the fuzzer holds the host
// widening to. Under Wine the table is checked against Windows' own code page
// 1252, asked for by number; on the host the chunked widening is checked
// against the table, each byte alone and inside chunks of every kind.
#include "reference_widening.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "ansi_text.h"
#endif

#include <gtest/gtest.h>

#include <string>

namespace {

#ifdef _WIN32
constexpr UINT kWesternEuropean = 1252;
const char kSubject[] = "MultiByteToWideChar with code page 1252";

std::wstring Widen(const std::string& bytes)
{
    std::wstring wide(bytes.size(), L'\0');
    const int unitCount = MultiByteToWideChar(kWesternEuropean, 0, bytes.data(), static_cast<int>(bytes.size()),
                                              wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(unitCount > 0 ? unitCount : 0));
    return wide;
}
#else
const char kSubject[] = "the host widening";

std::wstring Widen(const std::string& bytes)
{
    return WidenAnsi(bytes.data(), bytes.size());
}
#endif

// The host widening maps text in chunks of this many bytes.
constexpr std::size_t kChunkBytes = 64;

std::string EveryByte()
{
    std::string bytes;
    for (std::size_t byte = 0; byte < reference::kByteValues; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

struct Arrangement {
    const char* name;
    std::string bytes;
};

TEST(WideningTable, AgreesForEveryByte)
{
    for (std::size_t byte = 0; byte < reference::kByteValues; ++byte) {
        const char value = static_cast<char>(byte);
        const Arrangement arrangements[] = {
            {"alone", std::string(1, value)},
            {"a whole chunk of it", std::string(kChunkBytes, value)},
            {"in a chunk of plain letters", std::string(kChunkBytes / 2, 'a') + value + std::string(kChunkBytes, 'b')},
            {"after a chunk, in the tail", std::string(kChunkBytes, 'c') + value},
        };
        for (const Arrangement& arrangement : arrangements) {
            EXPECT_EQ(Widen(arrangement.bytes), reference::Widen1252(arrangement.bytes))
                << kSubject << ", byte 0x" << std::hex << byte << " " << arrangement.name;
        }
    }
    const std::string all = EveryByte();
    EXPECT_EQ(Widen(all + all), reference::Widen1252(all + all)) << kSubject << ", every byte in a row, twice";
}

}  // namespace
