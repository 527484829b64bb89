#pragma once
// Starts the runtime and the object model once per fuzz target, with the
// console silenced: reading errors are expected by the thousand.
#include <cstdarg>
#include <cstdint>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/LogAssert.h"

inline int SwallowFuzzConsoleLine(int32_t, const char*, va_list)
{
    return 0;
}

inline bool StartFuzzObjectModel()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowFuzzConsoleLine);
    InitializeBaseObjectModule();
    return StartObjectModelClasses();
}
