#pragma once
// The 2D library's tunables, its fixed constants and its allocation entry
// points. Every routine reads the tunables at the moment it uses them, so a
// settings push takes effect at the next step without rebuilding anything.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/MathConstants.h"

// The job options block, laid out as the serialized 2D physics job options.
struct PhysicsJobOptions2D
{
    uint8_t useMultithreading = 0;
    uint8_t useConsistencySorting = 0;
    int32_t m_InterpolationPosesPerJob = 100;
    int32_t m_NewContactsPerJob = 10;
    int32_t m_CollideContactsPerJob = 100;
    int32_t m_ClearFlagsPerJob = 250;
    int32_t m_ClearBodyForcesPerJob = 250;
    int32_t m_SyncDiscreteFixturesPerJob = 50;
    int32_t m_SyncContinuousFixturesPerJob = 50;
    int32_t m_FindNearestContactsPerJob = 100;
    int32_t m_UpdateTriggerContactsPerJob = 100;
    int32_t m_IslandSolverCostThreshold = 100;
    int32_t m_IslandSolverBodyCostScale = 1;
    int32_t m_IslandSolverContactCostScale = 10;
    int32_t m_IslandSolverJointCostScale = 10;
    int32_t m_IslandSolverBodiesPerJob = 50;
    int32_t m_IslandSolverContactsPerJob = 50;
};

// The squares sit beside their limits so the solver compares squared lengths.
struct r2Settings
{
    float polygonRadius = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 0.13962635f;
    float maxTranslation = 100.0f;
    float maxTranslationSquared = 10000.0f;
    float maxRotation = 157.07964f;
    float maxRotationSquared = 24674.012f;
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 0.03490659f;
    PhysicsJobOptions2D jobOptions;
};

// The process-wide record; the 2D physics settings rewrite it between steps.
r2Settings& r2GetSettings();
// Puts back the initial values.
void r2ResetSettings();

namespace r2
{
inline constexpr float kEpsilon = 1.1920929e-7f;
inline constexpr float kEpsilonSquared = 1.4210855e-14f;
inline constexpr float kLinearSlop = 0.005f;
inline constexpr float kAngularSlop = 0.03490659f;
inline constexpr int kMaxPolygonVertices = 8;
inline constexpr int kMaxManifoldPoints = 2;
inline constexpr float kAabbExtension = 0.1f;
inline constexpr float kAabbMultiplier = 2.0f;
inline constexpr int kMaxSubSteps = 8;
inline constexpr int kMaxTOIContacts = 32;
inline constexpr int kTOIPositionIterations = 20;
inline constexpr int kGjkIterations = 20;
inline constexpr int kTOIIterations = 20;
inline constexpr int kRootFinderIterations = 50;
inline constexpr float kBlockSolverConditionLimit = 1000.0f;
// The engine's own angle constants, by the library's names.
using ::kPi;
using ::kDegreesToRadians;
} // namespace r2

// The library's heap entry points: 16-byte aligned, under the given label.
void* r2Alloc(int32_t size, MemLabelId label);
void r2Free(void* ptr, MemLabelId label);

// Blocks the library holds under each of its two labels ("Physics2D" and
// "TempAlloc"), and how many it has asked for in all: the tests and the
// benchmarks read them to see what a world leaves behind and what a step
// allocates.
struct r2AllocationCounters
{
    int64_t liveBlocks = 0;
    int64_t liveBytes = 0;
    int64_t totalAllocations = 0;
};
r2AllocationCounters r2GetAllocationCounters(MemLabelId label);
