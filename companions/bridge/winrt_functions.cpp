/*
 * Resolves four combase.dll exports into function pointers and wraps them for callers. Load must
 * have returned true before either of the other methods is called, since both call through the
 * pointers unchecked. A string made here is deleted here, and one passed to Take is used up by the
 * call.
 */
#include "winrt_functions.h"

#include <cwchar>

namespace {

inline constexpr wchar_t kRuntimeLibrary[] = L"combase.dll";

template <typename Function>
bool Find(HMODULE module, const char* name, Function& function)
{
    // GetProcAddress gives every export the one type FARPROC; the cast
    // through void* restores the export's own.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

}  // namespace

WinRtFunctions::~WinRtFunctions()
{
    if (module_ != nullptr) {
        FreeLibrary(module_);
    }
}

bool WinRtFunctions::Load()
{
    if (module_ == nullptr) {
        // From the system folder only: never a combase.dll beside the exe.
        module_ = LoadLibraryExW(kRuntimeLibrary, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    // The chain ends at the first export not found and leaves the later pointers null.
    return module_ != nullptr && Find(module_, "RoGetActivationFactory", getActivationFactory_) &&
           Find(module_, "WindowsCreateString", createString_) && Find(module_, "WindowsDeleteString", deleteString_) &&
           Find(module_, "WindowsGetStringRawBuffer", getStringRawBuffer_);
}

HRESULT WinRtFunctions::GetActivationFactory(const wchar_t* className, REFIID iid, void** factory) const
{
    *factory = nullptr;
    HSTRING name = nullptr;
    const HRESULT made = createString_(className, static_cast<UINT32>(std::wcslen(className)), &name);
    if (FAILED(made)) {
        return made;
    }
    const HRESULT found = getActivationFactory_(name, iid, factory);
    // Deleted before the result is returned, so a failed lookup leaks no string.
    deleteString_(name);
    return found;
}

std::wstring WinRtFunctions::Take(HSTRING value) const
{
    if (value == nullptr) {
        return {};  // the runtime's empty string
    }
    UINT32 unitCount = 0;
    const wchar_t* units = getStringRawBuffer_(value, &unitCount);
    // Copied before the delete below, which may free the buffer that units points into.
    std::wstring text(units, unitCount);
    deleteString_(value);
    return text;
}
