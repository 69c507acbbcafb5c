/*
 * Starts a process that inherits a chosen set of handles, by giving CreateProcessW an attribute
 * list that names them. Without handles it takes a plain path with inheritance off; otherwise it
 * drops duplicates, fills the list and starts the child from an extended copy of the caller's
 * startup data.
 */
#include "child_start.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// An initialised attribute list in storage of its own, deleted with it.
class AttributeList {
public:
    explicit AttributeList(DWORD attributeCount)
    {
        SIZE_T byteCount = 0;
        // This call is expected to fail: with no list to fill, it only reports the bytes needed.
        InitializeProcThreadAttributeList(nullptr, attributeCount, 0, &byteCount);
        storage_ = std::make_unique<std::byte[]>(byteCount);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (!InitializeProcThreadAttributeList(list_, attributeCount, 0, &byteCount)) {
            // Null marks the failure, so the destructor deletes nothing and StartChild returns
            // false.
            list_ = nullptr;
        }
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList()
    {
        if (list_ != nullptr) {
            DeleteProcThreadAttributeList(list_);
        }
    }

    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

private:
    std::unique_ptr<std::byte[]> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

bool StartChild(const std::wstring& path, std::wstring commandLine, std::span<const HANDLE> inherited, DWORD flags,
                STARTUPINFOW& startup, PROCESS_INFORMATION& started)
{
    if (inherited.empty()) {
        // CreateProcessW may write into the command line buffer, which is why commandLine is taken
        // by value and passed through data().
        return CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                              &startup, &started) != 0;
    }
    // The list is read when the process is made, so it lives until then; a
    // handle named twice is refused.
    std::vector<HANDLE> handles;
    for (const HANDLE handle : inherited) {
        if (std::find(handles.begin(), handles.end(), handle) == handles.end()) {
            handles.push_back(handle);
        }
    }
    // One attribute is enough however many handles there are, since the whole array is a single
    // value.
    const AttributeList attributes(1);
    if (attributes.get() == nullptr ||
        !UpdateProcThreadAttribute(attributes.get(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                   handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
        return false;
    }
    STARTUPINFOEXW extended{};
    extended.StartupInfo = startup;
    // The size must be that of the extended structure, replacing whatever the caller's copy
    // carried, to match EXTENDED_STARTUPINFO_PRESENT.
    extended.StartupInfo.cb = sizeof(extended);
    extended.lpAttributeList = attributes.get();
    // Inheritance must be TRUE for the handle list to work; the list then narrows it to the named
    // handles.
    return CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          flags | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &extended.StartupInfo,
                          &started) != 0;
}
