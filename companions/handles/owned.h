// Windows handles with an owner: each closed when its owner goes, as ComRef
// releases a COM reference. They move and never copy, so that every handle
// is closed once.
#pragma once

#include <windows.h>

#include <utility>

// One handle of the kind Kind describes: its type, the value that holds
// nothing, which values hold something, and how it is closed.
template <typename Kind>
class Owned {
public:
    using Handle = typename Kind::Handle;

    Owned() = default;
    // Takes over a handle the caller already owns.
    explicit Owned(Handle handle) : handle_(handle) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, Kind::kNone)) {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.handle_, Kind::kNone));
        }
        return *this;
    }
    ~Owned() { Reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return Kind::Holds(handle_); }

    // For a call that hands out a handle through a pointer: the old one is
    // closed first.
    Handle* Receive()
    {
        Reset();
        return &handle_;
    }

    // Gives the handle up to a new owner, such as a call that takes it over.
    Handle Release() { return std::exchange(handle_, Kind::kNone); }

    void Reset(Handle handle = Kind::kNone)
    {
        if (Kind::Holds(handle_)) {
            Kind::Close(handle_);
        }
        handle_ = handle;
    }

private:
    Handle handle_ = Kind::kNone;
};

// A kernel object: a process, thread, event, pipe, file, mutex, snapshot.
// Some calls give nullptr for none, others INVALID_HANDLE_VALUE; neither is
// closed.
struct KernelHandleKind {
    using Handle = HANDLE;
    static constexpr Handle kNone = nullptr;
    static bool Holds(Handle handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { CloseHandle(handle); }
};
using UniqueHandle = Owned<KernelHandleKind>;

// An open registry key; the predefined roots (HKEY_CURRENT_USER) are never
// owned.
struct RegistryKeyKind {
    using Handle = HKEY;
    static constexpr Handle kNone = nullptr;
    static bool Holds(Handle key) { return key != nullptr; }
    static void Close(Handle key) { RegCloseKey(key); }
};
using RegistryKey = Owned<RegistryKeyKind>;

// A wait registered with RegisterWaitForSingleObject. Its end waits for a
// callback that is already running, so that none runs after it.
struct RegisteredWaitKind {
    using Handle = HANDLE;
    static constexpr Handle kNone = nullptr;
    static bool Holds(Handle wait) { return wait != nullptr; }
    static void Close(Handle wait) { UnregisterWaitEx(wait, INVALID_HANDLE_VALUE); }
};
using RegisteredWait = Owned<RegisteredWaitKind>;

// A menu that no window owns (a popup menu); a window's own menu goes with
// the window.
struct MenuKind {
    using Handle = HMENU;
    static constexpr Handle kNone = nullptr;
    static bool Holds(Handle menu) { return menu != nullptr; }
    static void Close(Handle menu) { DestroyMenu(menu); }
};
using OwnedMenu = Owned<MenuKind>;

// A view of a file mapping, from MapViewOfFile.
struct MappedViewKind {
    using Handle = void*;
    static constexpr Handle kNone = nullptr;
    static bool Holds(Handle view) { return view != nullptr; }
    static void Close(Handle view) { UnmapViewOfFile(view); }
};
using MappedView = Owned<MappedViewKind>;

// A hook of SetWinEventHook. Its end lets no further event reach the
// callback once the hooking thread next looks at its queue.
struct WinEventHookKind {
    using Handle = HWINEVENTHOOK;
    static constexpr Handle kNone = nullptr;
    static bool Holds(Handle hook) { return hook != nullptr; }
    static void Close(Handle hook) { UnhookWinEvent(hook); }
};
using WinEventHook = Owned<WinEventHookKind>;

// Memory that a call allocated for the caller with LocalAlloc, such as
// FormatMessageW's text or CommandLineToArgvW's list.
template <typename Pointer>
struct LocalMemoryKind {
    using Handle = Pointer;
    static constexpr Handle kNone = nullptr;
    static bool Holds(Handle memory) { return memory != nullptr; }
    static void Close(Handle memory) { LocalFree(memory); }
};
template <typename Pointer>
using LocalMemory = Owned<LocalMemoryKind<Pointer>>;
