// The version resource of each exe, read the way Explorer's Details page
// reads it: through the version API, from the file. The version expected is
// project(VERSION) of CMakeLists.txt, as text (TRACKBEACON_VERSION).
#include "support/process.h"
#include "support/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kVersionText = TRACKBEACON_VERSION;

// The fixed file info's two 32-bit halves for a version such as "1.2.3":
// four 16-bit parts, the missing ones 0.
struct BinaryVersion {
    // The first part in the upper 16 bits, the second in the lower; "1.2.3" gives 0x00010002.
    DWORD high;
    // The third and fourth parts in the same way; "1.2.3" gives 0x00030000.
    DWORD low;
};

BinaryVersion ParseVersion(const std::string& text)
{
    WORD parts[4] = {};
    std::istringstream stream(text);
    std::string part;
    // The index is tested first, so a fifth part is never read; parts the text lacks keep the 0
    // they were initialised with.
    for (int index = 0; index < 4 && std::getline(stream, part, '.'); ++index) {
        // std::stoul throws on a part that does not start with a number, which fails the test.
        parts[index] = static_cast<WORD>(std::stoul(part));
    }
    // The cast comes before the shift: a WORD would be promoted to a signed int, and a part of
    // 0x8000 or more would be shifted into its sign bit.
    const auto half = [](WORD high, WORD low) { return static_cast<DWORD>(high) << 16 | low; };
    return {half(parts[0], parts[1]), half(parts[2], parts[3])};
}

// The file name serves twice: to find the exe and as the OriginalFilename its resource must hold.
struct VersionCase {
    const wchar_t* fileName;
    const wchar_t* description;
};

// The string a language block of the resource holds under `name`.
std::wstring StringValue(const std::vector<BYTE>& block, const std::wstring& language, const wchar_t* name)
{
    // VerQueryValueW sets this to point into the block, so nothing is freed here; the returned
    // wstring is a copy that no longer depends on the block.
    void* value = nullptr;
    UINT unitCount = 0;
    const std::wstring path = L"\\StringFileInfo\\" + language + L"\\" + name;
    // A missing string comes back as a text that matches none of the expected ones, so the
    // comparison fails with a readable message and no null pointer is read.
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &unitCount) || value == nullptr) {
        return L"(missing)";
    }
    return static_cast<const wchar_t*>(value);
}

TEST(VersionResource, EachExeNamesProductVersionAndPurpose)
{
    const VersionCase cases[] = {
        {L"TrackBeacon.exe", L"TrackBeacon now-playing relay"},
        {L"trackbeacon-send.exe", L"TrackBeacon announcement sender"},
        {L"trackbeacon-status.exe", L"TrackBeacon status reader"},
    };
    for (const VersionCase& row : cases) {
        SCOPED_TRACE(text::Narrow(row.fileName));
        const std::wstring path = process::BinFolder() + row.fileName;
        const DWORD byteCount = GetFileVersionInfoSizeW(path.c_str(), nullptr);
        // The size is also 0 when the file cannot be found or opened, so this message may mean a
        // missing exe.
        ASSERT_NE(byteCount, 0u) << "no version resource";
        std::vector<BYTE> block(byteCount);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, byteCount, block.data()));

        // Points into the block after the query, so it is valid only while this row's vector
        // lives.
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedBytes = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedBytes));
        ASSERT_GE(fixedBytes, sizeof(VS_FIXEDFILEINFO));
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        const BinaryVersion expected = ParseVersion(kVersionText);
        EXPECT_EQ(fixed->dwFileVersionMS, expected.high) << "file version is not " << kVersionText;
        EXPECT_EQ(fixed->dwFileVersionLS, expected.low) << "file version is not " << kVersionText;
        EXPECT_EQ(fixed->dwProductVersionMS, expected.high) << "product version is not " << kVersionText;
        EXPECT_EQ(fixed->dwProductVersionLS, expected.low) << "product version is not " << kVersionText;
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

        // Mirrors the layout of the resource's translation list, pairs of 16-bit values with the
        // language first. Only the first pair is used, and the size check below makes sure that
        // there is one.
        struct Translation {
            WORD language;
            WORD codePage;
        }* translations = nullptr;
        UINT translationBytes = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                                   reinterpret_cast<void**>(&translations), &translationBytes));
        ASSERT_GE(translationBytes, sizeof(Translation));
        // Eight hex digits and the terminating NUL.
        wchar_t language[9] = {};
        // The string blocks are named by these digits, each value padded to four: language 0x0409
        // with code page 0x04B0 gives "040904b0". Without the padding the lookup path would not
        // match.
        swprintf(language, 9, L"%04x%04x", translations->language, translations->codePage);

        EXPECT_EQ(text::Narrow(StringValue(block, language, L"ProductName")), "TrackBeacon");
        EXPECT_EQ(text::Narrow(StringValue(block, language, L"FileVersion")), kVersionText);
        EXPECT_EQ(text::Narrow(StringValue(block, language, L"ProductVersion")), kVersionText);
        EXPECT_EQ(text::Narrow(StringValue(block, language, L"FileDescription")), text::Narrow(row.description));
        EXPECT_EQ(text::Narrow(StringValue(block, language, L"OriginalFilename")), text::Narrow(row.fileName));
    }
}

}  // namespace
