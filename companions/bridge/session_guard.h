// One bridge per logon session: two would announce everything twice.
#pragma once

#include "owned.h"

class SessionGuard {
public:
    // False when another bridge of this session holds it.
    bool Take();
    void Release() { mutex_.Reset(); }

private:
    UniqueHandle mutex_;
};
