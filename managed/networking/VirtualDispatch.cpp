#include "managed/networking/VirtualDispatch.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexApi.h"

KavexObject* QuarnEngine::Networking::CallOverride(KavexObject* self, KavexClass* base, const char* name, int32_t parameterCount, void** arguments)
{
    KavexMethod* declared = QuarnEngine::CoreFindDeclaredMethod(base, name, parameterCount);
    KavexObject* exception = nullptr;
    KavexObject* result = KavexRuntimeInvoke(KavexObjectGetVirtualMethod(self, declared), self, arguments, &exception);
    if (exception)
        KavexRaiseException(exception);
    return result;
}

bool QuarnEngine::Networking::OverrideAnswer(KavexObject* boxed)
{
    return boxed && *static_cast<const bool*>(KavexObjectUnbox(boxed));
}
