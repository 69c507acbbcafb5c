// Starting a program with exactly the handles meant for it.
#pragma once

#include <windows.h>

#include <span>
#include <string>

// CreateProcessW for `path` with `commandLine` that hands the new process the
// handles in `inherited` and no other: while one thread starts a child with
// the pipe ends meant for it, another thread's pipe ends, inheritable until
// their own child has them, stay out of it; a child holding another's write
// end would keep that pipe from ever ending. Each handle must be inheritable.
// With none, the child inherits nothing. `startup` may name standard handles,
// which must be among `inherited`.
bool StartChild(const std::wstring& path, std::wstring commandLine, std::span<const HANDLE> inherited, DWORD flags,
                STARTUPINFOW& startup, PROCESS_INFORMATION& started);
