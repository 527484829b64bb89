/*
 * Keeps one static table of manager instances and their expected types, addressed by ManagerIndex;
 * the indexed accessors check the range and answer null, false or "" outside it, while
 * GetGameManagerTable() hands out the raw table unchecked.
 */
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
// Zero-initialised at program load: no manager before the loaders run.
constinit GameManagerTable gManagerTable = {};

// The order must match ManagerIndex, since the position is the only link between name and index. A
// list shorter than kManagerCount would still compile and leave null names at its end.
const char* const kManagerClassNames[kManagerCount] = {
    "PlayerSettings",
    "InputManager",
    "TagManager",
    "AudioManager",
    "ScriptMapper",
    "KavexManager",
    "GraphicsSettings",
    "TimeManager",
    "DelayedCallManager",
    "PhysicsManager",
    "BuildSettings",
    "QualitySettings",
    "ResourceManager",
    "NavMeshProjectSettings",
    "Physics2DSettings",
    "ClusterInputManager",
    "RuntimeInitializeOnLoadManager",
    "QuarnConnectSettings",
    "StreamingManager",
    "VFXManager",
    "OcclusionCullingSettings",
    "RenderSettings",
    "LightmapSettings",
    "NavMeshSettings",
};

bool IsValidIndex(int32_t index)
{
    return index >= 0 && index < kManagerCount;
}
}

GameManagerTable& GetGameManagerTable()
{
    return gManagerTable;
}

const char* GetManagerClassName(int32_t index)
{
    return IsValidIndex(index) ? kManagerClassNames[index] : "";
}

Object* GetManagerPtrFromIndex(int32_t index)
{
    return IsValidIndex(index) ? gManagerTable.managers[index] : nullptr;
}

Object* GetManagerFromIndex(int32_t index)
{
    return GetManagerPtrFromIndex(index);
}

bool HasManagerAtIndex(int32_t index)
{
    return GetManagerPtrFromIndex(index) != nullptr;
}

// The old pointer is overwritten, not deleted, so its owner must still free it. Null empties the
// slot.
void SetManagerAtIndex(int32_t index, Object* manager)
{
    if (IsValidIndex(index))
        gManagerTable.managers[index] = manager;
}

// Writes only the type half, so managers already set stay in place. A class registered later is
// picked up only by another call.
void InitGameManagerTypes()
{
    for (int32_t i = 0; i < kManagerCount; ++i)
        gManagerTable.types[i] = FindTypeByNameGlobal(kManagerClassNames[i], 0);
}

void ResetGameManagerTableForTests()
{
    gManagerTable = {};
}
