#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"

namespace
{
constinit CallbackArray<const char*, const void*> gInternalCallListeners;
}

void AddInternalCallRegistrationListener(InternalCallRegistrationListener listener)
{
    gInternalCallListeners.Register(listener);
}

void RegisterInternalCall(const char* name, const void* function)
{
    gInternalCallListeners.Invoke(name, function);
}

void ResetInternalCallRegistrationListeners()
{
    gInternalCallListeners.Clear();
}
