#include "Runtime/Export/Director/PlayableHandleBindings.h"
#include "Runtime/Director/PlayableNodes.h"
#include "Runtime/Scripting/ScriptingExceptionSlot.h"

bool PlayableHandleBindings::IsValid_Injected(HPlayable& self)
{
    return PlayableHandleIsValid(self);
}

ScriptingObjectPtr PlayableHandleBindings::GetPlayableType_Injected(HPlayable& self)
{
    return Scripting::WithExceptionSlot([&](ScriptingExceptionPtr* exception) { return GetPlayableTypeOf(self, exception); });
}
