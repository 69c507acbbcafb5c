// The order of the writer's registry calls, which readers rely on to avoid a
// torn read. This program replaces the import slots of the four registry
// functions with recorders that note each call and then make the real one,
// so the order is seen here and the effects still land in Wine's registry.
#include "status_writer.h"
#include "support/status_key.h"
#include "support/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;
LSTATUS g_createResult = ERROR_SUCCESS;  // anything else stands in for a key that cannot be opened
std::wstring g_failingValue;             // a value whose write is made to fail

template <typename Function>
Function Real(const char* name)
{
    static HMODULE advapi32 = LoadLibraryW(L"advapi32.dll");
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(advapi32, name)));
}

LSTATUS WINAPI RecordCreateKey(HKEY root, LPCWSTR path, DWORD reserved, LPWSTR keyClass, DWORD options,
                               REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition)
{
    g_calls.push_back("create " + text::Narrow(path) + (root == HKEY_CURRENT_USER ? " in HKCU" : " elsewhere") +
                      (reserved == 0 && keyClass == nullptr && security == nullptr ? "" : " with extras") +
                      (options == REG_OPTION_NON_VOLATILE ? " non-volatile" : " volatile") +
                      (access == KEY_ALL_ACCESS ? " all-access" : " other-access"));
    if (g_createResult != ERROR_SUCCESS) {
        return g_createResult;
    }
    return Real<decltype(&RegCreateKeyExW)>("RegCreateKeyExW")(root, path, reserved, keyClass, options, access,
                                                               security, key, disposition);
}

LSTATUS WINAPI RecordSetValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                              DWORD byteCount)
{
    std::string call = "set " + text::Narrow(name);
    if (type == REG_DWORD && byteCount == sizeof(DWORD)) {
        DWORD flag = 0;
        memcpy(&flag, data, sizeof(flag));
        call += " = " + std::to_string(flag);
    } else if (type == REG_SZ) {
        call += " = \"" + text::Narrow(reinterpret_cast<const wchar_t*>(data)) + "\" in " + std::to_string(byteCount) +
                " bytes";
    } else {
        call += " of unexpected type " + std::to_string(type);
    }
    g_calls.push_back(call);
    if (name == g_failingValue) {
        return ERROR_ACCESS_DENIED;
    }
    return Real<decltype(&RegSetValueExW)>("RegSetValueExW")(key, name, reserved, type, data, byteCount);
}

LSTATUS WINAPI RecordFlushKey(HKEY key)
{
    g_calls.push_back("flush");
    return Real<decltype(&RegFlushKey)>("RegFlushKey")(key);
}

LSTATUS WINAPI RecordCloseKey(HKEY key)
{
    g_calls.push_back("close");
    return Real<decltype(&RegCloseKey)>("RegCloseKey")(key);
}

}  // namespace

// The slots through which the writer's dllimport calls go; defining them here
// keeps the linker from taking advapi32's.
extern "C" {
decltype(&RegCreateKeyExW) __imp_RegCreateKeyExW = RecordCreateKey;
decltype(&RegSetValueExW) __imp_RegSetValueExW = RecordSetValue;
decltype(&RegFlushKey) __imp_RegFlushKey = RecordFlushKey;
decltype(&RegCloseKey) __imp_RegCloseKey = RecordCloseKey;
}

namespace {

const char kCreate[] = "create SOFTWARE\\TrackBeacon in HKCU non-volatile all-access";

struct Row {
    const char* name;
    PlaybackNotice notice;
    LSTATUS createResult;
    std::wstring failingValue;
    std::vector<std::string> calls;
};

TEST(WriteStatus, RegistryCallOrder)
{
    const PlaybackNotice playing{NoticeKind::Playing, L"Title", L"Artist", L""};
    const PlaybackNotice stop{NoticeKind::Stopped, {}, {}, {}};
    const Row rows[] = {
        {"playing: the strings, then the raised flag",
         playing,
         ERROR_SUCCESS,
         L"",
         {kCreate, "set Artist = \"Artist\" in 14 bytes", "set Title = \"Title\" in 12 bytes",
          "set Album = \"\" in 2 bytes", "set Playing = 1", "flush", "close"}},
        {"stopped: the lowered flag, then the emptied strings",
         stop,
         ERROR_SUCCESS,
         L"",
         {kCreate, "set Playing = 0", "set Artist = \"\" in 2 bytes", "set Title = \"\" in 2 bytes",
          "set Album = \"\" in 2 bytes", "flush", "close"}},
        {"a key that cannot be opened drops the notice", playing, ERROR_ACCESS_DENIED, L"", {kCreate}},
        {"a failed value write does not stop the others",
         playing,
         ERROR_SUCCESS,
         kTitleValueName,
         {kCreate, "set Artist = \"Artist\" in 14 bytes", "set Title = \"Title\" in 12 bytes",
          "set Album = \"\" in 2 bytes", "set Playing = 1", "flush", "close"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_calls.clear();
        g_createResult = row.createResult;
        g_failingValue = row.failingValue;
        WriteStatus(row.notice);
        EXPECT_EQ(g_calls, row.calls);
    }
    g_createResult = ERROR_SUCCESS;
    g_failingValue.clear();
}

// The recorders pass every call on, so what was recorded also took effect.
TEST(WriteStatus, RecordedCallsReachTheRegistry)
{
    status_key::Delete();
    WriteStatus({NoticeKind::Playing, L"T", L"Ar", L"Al"});
    EXPECT_STATUS(1, L"T", L"Ar", L"Al");
    status_key::Delete();
}

}  // namespace
