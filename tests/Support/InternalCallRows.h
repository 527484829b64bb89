#pragma once
// The row of the registered internal-call list that has the given name.
#include <cstdint>
#include <cstring>
#include "Runtime/Scripting/RegisterAllInternalCalls.h"

// The row's index, or -1 when no row has that name.
inline int32_t FindInternalCallRow(const char* name)
{
    for (int32_t i = 0; i < GetInternalCallListCount(); ++i)
    {
        if (strcmp(GetInternalCallListName(i), name) == 0)
            return i;
    }
    return -1;
}
