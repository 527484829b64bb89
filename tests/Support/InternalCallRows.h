#pragma once
// The row of the registered internal-call list that has the given name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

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

// Registers the implemented rows whose names start with one of the prefixes
// ("QuarnEngine.Gradient::"), as the engine's registration list does; a test
// unit calls it from a static initialiser, before any test starts the domain.
template <size_t N>
void RegisterInternalCallRowsWithPrefixes(const char* const (&prefixes)[N])
{
    for (int32_t i = 0; i < GetInternalCallListCount(); ++i)
    {
        const char* name = GetInternalCallListName(i);
        for (const char* prefix : prefixes)
        {
            if (strncmp(name, prefix, strlen(prefix)) == 0 && !IsInternalCallListStub(i))
                Scripting::AddInternalCall(name, GetInternalCallListFunction(i));
        }
    }
}
