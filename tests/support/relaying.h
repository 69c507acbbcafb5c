// Whether a receiver window still does its job after whatever a test did to it.
#pragma once

#include "support/copy_data.h"
#include "support/payload.h"
#include "support/status_key.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace relaying {

// An ordinary announcement reaches the status key, from a user without the key.
inline void ExpectStillRelaying(HWND receiver)
{
    SCOPED_TRACE("the receiver still relays");
    status_key::Delete();
    EXPECT_EQ(copy_data::Send(receiver, payload::Utf16(u"ZUNE|Music|1|{0}|T|Ar|Al|")), 0);
    EXPECT_STATUS(1, L"T", L"Ar", L"Al");
}

}  // namespace relaying
