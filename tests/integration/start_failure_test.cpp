// A start that cannot create the window ends with exit code 1, not with the
// 0 of a normal end. The program registers its class under the name in
// string 109 but creates its window under its own constant name, so a copy
// whose string 109 says something else has no class to create it from.
#include "drive.h"
#include "resource.h"
#include "support/exit_codes.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr WORD kStringsPerBlock = 16;
constexpr WORD kClassStringBlock = ID_CLASS_STRING / kStringsPerBlock + 1;
constexpr WORD kClassStringIndex = ID_CLASS_STRING % kStringsPerBlock;
constexpr WORD kLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Replaces the string block that holds string 109 with one that holds only
// `classString` there.
void RewriteClassString(const std::wstring& path, const std::wstring& classString)
{
    std::vector<WORD> block;
    for (WORD index = 0; index < kStringsPerBlock; ++index) {
        if (index == kClassStringIndex) {
            block.push_back(static_cast<WORD>(classString.size()));
            block.insert(block.end(), classString.begin(), classString.end());
        } else {
            block.push_back(0);
        }
    }
    const HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
    ASSERT_NE(update, nullptr) << "BeginUpdateResourceW failed, error " << GetLastError();
    const BOOL updated = UpdateResourceW(update, RT_STRING, MAKEINTRESOURCEW(kClassStringBlock), kLanguage,
                                         block.data(), static_cast<DWORD>(block.size() * sizeof(WORD)));
    const DWORD error = GetLastError();
    ASSERT_TRUE(EndUpdateResourceW(update, !updated)) << "EndUpdateResourceW failed, error " << GetLastError();
    ASSERT_TRUE(updated) << "UpdateResourceW failed, error " << error;
}

struct Row {
    const char* name;
    std::wstring classString;
    bool starts;
};

TEST(StartFailure, NoWindowEndsWithExitCodeOne)
{
    const Row rows[] = {
        {"string 109 rewritten unchanged (the rewrite itself harms nothing)", kReceiverClassName, true},
        {"string 109 names another class", L"MsnMsgrUIManagerX", false},
        {"string 109 is empty", L"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const process::ProgramCopy copy(process::kProgramFileName);
        ASSERT_NO_FATAL_FAILURE(RewriteClassString(copy.path(), row.classString));

        drive::WindowCreations started(copy.path());
        if (row.starts) {
            EXPECT_NE(process::WaitForWindow(started.program()), nullptr);
            started.program().Stop();
            continue;
        }
        EXPECT_EQ(process::WaitForExit(started.program()), std::optional<DWORD>(exit_code::kNoWindow));
        for (const auto& created : started.Classes()) {
            EXPECT_FALSE(created == kReceiverClassName) << "a receiver window was created";
        }
    }
}

}  // namespace
