// The Windows Runtime's functions, looked up in combase.dll at run time: a
// program that imported them could not even start on Windows 7 or 8.0,
// where combase.dll lacks them or is missing, and the bridge must run there
// with its messenger source alone.
#pragma once

#include <windows.h>

#include <roapi.h>
#include <winstring.h>

#include <string>

class WinRtFunctions {
public:
    WinRtFunctions() = default;
    WinRtFunctions(const WinRtFunctions&) = delete;
    WinRtFunctions& operator=(const WinRtFunctions&) = delete;
    ~WinRtFunctions();

    // False where combase.dll or one of the functions is missing.
    bool Load();

    // The activation factory of className, asked for the interface iid.
    HRESULT GetActivationFactory(const wchar_t* className, REFIID iid, void** factory) const;

    // The text of a string the runtime handed out, which is then deleted.
    std::wstring Take(HSTRING value) const;

private:
    using GetActivationFactoryFunction = decltype(&RoGetActivationFactory);
    using CreateStringFunction = decltype(&WindowsCreateString);
    using DeleteStringFunction = decltype(&WindowsDeleteString);
    using GetStringRawBufferFunction = decltype(&WindowsGetStringRawBuffer);

    HMODULE module_ = nullptr;
    GetActivationFactoryFunction getActivationFactory_ = nullptr;
    CreateStringFunction createString_ = nullptr;
    DeleteStringFunction deleteString_ = nullptr;
    GetStringRawBufferFunction getStringRawBuffer_ = nullptr;
};
