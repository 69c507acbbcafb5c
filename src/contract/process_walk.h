// The one walk over the system's process list: TrackBeacon's single-instance
// check and every companion that looks for a copy of it list processes here.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

// Shown each entry of the list in turn; false ends the walk.
using ProcessVisitor = bool (*)(const PROCESSENTRY32W& entry, void* context);

// Takes a snapshot of every process in the system, of any user, and hands
// visit each entry in the snapshot's order until it returns false or no
// entry is left. A snapshot that cannot be made lists nothing; one that can
// always lists the calling process. Entries are fetched with Process32NextW
// alone: a fresh snapshot stands before its first entry, so that the first
// is handed on too (Process32FirstW would only move back to it).
void WalkProcesses(ProcessVisitor visit, void* context);
