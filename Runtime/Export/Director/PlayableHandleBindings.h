#pragma once
// The native bodies of QuarnEngine.Playables.PlayableHandle's internal calls;
// the handle comes by address.
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Director/PlayableNodes.h"

namespace PlayableHandleBindings
{
bool IsValid_Injected(HPlayable& self);
// Raises for an invalid handle and for the null handle.
ScriptingObjectPtr GetPlayableType_Injected(HPlayable& self);
} // namespace PlayableHandleBindings
