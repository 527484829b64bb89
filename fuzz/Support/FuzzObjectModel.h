#pragma once
// Starts the runtime and the object model once per fuzz target, with the
// console silenced: reading errors are expected by the thousand.
#include <cstdarg>
#include <cstdint>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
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
    RegisterAllClasses();
    if (!TypeManager::Get()->InitializeAllTypes())
        return false;
    GetMessageHandler().SetRootTypeAndNumberMessages(Object::GetClassType());
    InitGameManagerTypes();
    TypeManager::Get()->CallInitializeClasses();
    GetMessageHandler().Initialize();
    return true;
}
