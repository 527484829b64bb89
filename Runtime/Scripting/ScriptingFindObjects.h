#pragma once
// Finding every live object of a managed type (Object.FindObjectsOfType,
// Resources.FindObjectsOfTypeAll).
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

namespace Scripting
{
enum FindObjectsMode : int32_t
{
    // Objects without hide flag 4.
    kFindObjectsDefault = 0,
    // Also leaves out assets, inactive game objects and components on them.
    kFindObjectsActiveOnly = 1,
    // Everything, hidden objects and assets included.
    kFindObjectsAll = 2,
};

// A managed array of the type's class holding the wrappers of the kept
// objects in collection order; null (after an error) for an invalid type or
// one outside the engine object hierarchy.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int32_t mode);
} // namespace Scripting
