#include "bench/Runtime/GameCode/BenchObjectModel.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/RegisterAllClasses.h"

namespace
{
constexpr int kMaxRegistrations = 8;
BenchClassRegistration gRegistrations[kMaxRegistrations];
int gRegistrationCount = 0;

bool StartObjectModel()
{
    InitializeBaseObjectModule();
    RegisterAllClasses();
    for (int i = 0; i < gRegistrationCount; ++i)
        gRegistrations[i]();
    if (!TypeManager::Get()->InitializeAllTypes())
        return false;
    GetMessageHandler().SetRootTypeAndNumberMessages(Object::GetClassType());
    InitGameManagerTypes();
    TypeManager::Get()->CallInitializeClasses();
    GetMessageHandler().Initialize();
    return true;
}
}

bool AddBenchClassRegistration(BenchClassRegistration registration)
{
    if (gRegistrationCount == kMaxRegistrations)
        return false;
    gRegistrations[gRegistrationCount++] = registration;
    return true;
}

bool BenchObjectModelStarted()
{
    static const bool started = StartObjectModel();
    return started;
}
