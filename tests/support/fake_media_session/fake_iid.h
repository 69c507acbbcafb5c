// IIDs for the fake, found without the bridge's code: written ones parsed by
// the platform, parameterized ones computed with the platform's SHA-1.
#pragma once

#include <windows.h>

#include <string_view>

// "cace8eac-e86e-504a-ab31-5ff8ff1bce49"; the null GUID for bad text.
GUID ParseIid(std::string_view text);

// The parameterized interface's IID from its signature: SHA-1 over the
// namespace 11f47ad5-7b73-42c0-abae-878b1e16adee and the signature, the first
// 16 bytes with version 5 and the RFC 4122 variant. The null GUID if the
// hash cannot be made.
GUID ComputeIid(std::string_view signature);
