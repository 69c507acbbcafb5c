#include "program_contract.h"

#include <windows.h>

bool IsImageName(const wchar_t* exeFile)
{
    // File names compare ordinally without case, as the file system does.
    return CompareStringOrdinal(exeFile, -1, kImageName, -1, TRUE) == CSTR_EQUAL;
}
