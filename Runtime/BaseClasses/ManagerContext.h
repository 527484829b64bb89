#pragma once
// The manager table: one instance of each manager class at a fixed index,
// with the type expected there.
#include <cstdint>

class Object;
struct Type;

enum ManagerIndex : int32_t
{
    kManagerPlayerSettings = 0,
    kManagerInputManager = 1,
    kManagerTagManager = 2,
    kManagerAudioManager = 3,
    kManagerScriptMapper = 4,
    kManagerKavexManager = 5,
    kManagerGraphicsSettings = 6,
    kManagerTimeManager = 7,
    kManagerDelayedCallManager = 8,
    kManagerPhysicsManager = 9,
    kManagerBuildSettings = 10,
    kManagerQualitySettings = 11,
    kManagerResourceManager = 12,
    kManagerNavMeshProjectSettings = 13,
    kManagerPhysics2DSettings = 14,
    kManagerClusterInputManager = 15,
    kManagerRuntimeInitializeOnLoadManager = 16,
    kManagerQuarnConnectSettings = 17,
    kManagerStreamingManager = 18,
    kManagerVFXManager = 19,
    kGlobalManagerCount = 20,
    kManagerOcclusionCullingSettings = 20,
    kManagerRenderSettings = 21,
    kManagerLightmapSettings = 22,
    kManagerNavMeshSettings = 23,
    kManagerCount = 24,
};

struct GameManagerTable
{
    Object* managers[kManagerCount];
    const Type* types[kManagerCount];
};

GameManagerTable& GetGameManagerTable();
// The class expected at an index ("KavexManager" at 5).
const char* GetManagerClassName(int32_t index);
Object* GetManagerPtrFromIndex(int32_t index);
Object* GetManagerFromIndex(int32_t index);
bool HasManagerAtIndex(int32_t index);
void SetManagerAtIndex(int32_t index, Object* manager);
// Fills the type half by exact class name; unregistered classes stay null.
void InitGameManagerTypes();
// Empties both halves (tests).
void ResetGameManagerTableForTests();
