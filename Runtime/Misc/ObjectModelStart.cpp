/*
 * Registers the engine's and the caller's classes, then numbers and initialises them in a fixed
 * order, stopping early when the numbering fails.
 */
#include "Runtime/Misc/ObjectModelStart.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/RegisterAllClasses.h"

bool StartObjectModelClasses(RegisterExtraClassesFunction registerExtraClasses)
{
    RegisterAllClasses();
    // The caller's classes must be registered before InitializeAllTypes, or they miss the
    // numbering.
    if (registerExtraClasses)
        registerExtraClasses();
    TypeManager* types = TypeManager::Get();
    if (!types->InitializeAllTypes())
        return false;
    GetMessageHandler().SetRootTypeAndNumberMessages(Object::GetClassType());
    InitGameManagerTypes();
    types->CallInitializeClasses();
    GetMessageHandler().Initialize();
    return true;
}
