#pragma once
// What every particle module shares: the base with its enabled flag, the
// field transfers that hold stored values to their ranges, the runtime state
// record of one particle system, the advance of its cycle time and the
// per-job update record.
#include <algorithm>
#include <cstdint>
#include <limits>
#include "Modules/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ParticlePhysics2D.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;
class Component;
class IPhysics2D;
class ParticleSystem;
class PhysicsRaycast;
struct CollisionPlane;
struct ParticleSystemReadOnlyState;

class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabled) : m_Enabled(enabled) {}

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    template <class TransferFunction>
    void TransferEnabled(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
    }

private:
    bool m_Enabled;
};

// The field transfers of the module transfers. Each transfers one field and
// then holds the value in memory to its range, whatever the transfer kind:
// a writer stores the value as it was and keeps the held one, a tolerant
// read that misses the field still holds the value it keeps. A value that is
// not a number takes the lower end.
inline float ClampParticleSetting(float value, float lo, float hi)
{
    return value >= lo ? (value <= hi ? value : hi) : lo;
}

template <class TransferFunction>
void TransferFloatClamped(float& value, TransferFunction& transfer, const char* name, float lo, float hi)
{
    transfer.Transfer(value, name);
    value = ClampParticleSetting(value, lo, hi);
}
template <class TransferFunction>
void TransferFloatClamped01(float& value, TransferFunction& transfer, const char* name)
{
    TransferFloatClamped(value, transfer, name, 0.0f, 1.0f);
}
// At least 0.0001.
template <class TransferFunction>
void TransferFloatClampedPositive(float& value, TransferFunction& transfer, const char* name)
{
    TransferFloatClamped(value, transfer, name, 0.0001f, std::numeric_limits<float>::infinity());
}
template <class TransferFunction>
void TransferIntClamped(int32_t& value, TransferFunction& transfer, const char* name, int32_t lo, int32_t hi)
{
    transfer.Transfer(value, name);
    value = std::clamp(value, lo, hi);
}
template <class TransferFunction>
void TransferIntClampedNonNegative(int32_t& value, TransferFunction& transfer, const char* name)
{
    TransferIntClamped(value, transfer, name, 0, std::numeric_limits<int32_t>::max());
}

// A range of speeds (x, y): a component at 0 or below, or not a number, becomes 0.
template <class TransferFunction>
void TransferParticleSpeedRange(Vector2f& range, TransferFunction& transfer, const char* name, uint32_t metaFlags = 0)
{
    transfer.Transfer(range, name, metaFlags);
    range.x = ClampParticleSetting(range.x, 0.0f, std::numeric_limits<float>::infinity());
    range.y = ClampParticleSetting(range.y, 0.0f, std::numeric_limits<float>::infinity());
}

// Whether the field just transferred came from stored data: the tolerant
// reader may miss a field of old data, the other kinds never do.
template <class TransferFunction>
bool WasFieldStored(TransferFunction& transfer)
{
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        return transfer.DidReadLastField();
    else
        return true;
}

// A curve field, then one of the curve's own clamp-and-rebuild operations.
template <void (MinMaxCurve::*HoldAndRebuild)(), class TransferFunction>
void TransferHeldMinMaxCurve(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    transfer.Transfer(curve, name);
    (curve.*HoldAndRebuild)();
}
// Any value; the optimized forms rebuilt.
template <class TransferFunction>
void TransferMinMaxCurve(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::Rebuild>(curve, transfer, name);
}
template <class TransferFunction>
void TransferMinMaxCurveReal(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildReal>(curve, transfer, name);
}
template <class TransferFunction>
void TransferMinMaxCurvePositive(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildPositive>(curve, transfer, name);
}
template <class TransferFunction>
void TransferMinMaxCurveNonNegative(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildNonNegative>(curve, transfer, name);
}
template <class TransferFunction>
void TransferMinMaxCurveAngle(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildAngle>(curve, transfer, name);
}
template <class TransferFunction>
void TransferMinMaxCurveLifetime(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildLifetime>(curve, transfer, name);
}
template <class TransferFunction>
void TransferMinMaxCurveRate(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildRate>(curve, transfer, name);
}
template <class TransferFunction>
void TransferMinMaxCurveBelowOne(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildBelowOne>(curve, transfer, name);
}
template <class TransferFunction>
void TransferMinMaxCurveUnit(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildUnit>(curve, transfer, name);
}
template <class TransferFunction>
void TransferMinMaxCurveZeroToTwo(MinMaxCurve& curve, TransferFunction& transfer, const char* name)
{
    TransferHeldMinMaxCurve<&MinMaxCurve::ClampAndBuildZeroToTwo>(curve, transfer, name);
}

// The continuous-emission accumulator of the emission module.
struct EmissionTiming
{
    float fractionOffset = 0.0f;
    float fractionStep = 0.0f;
    float toEmitAccumulator = 0.0f;
};

struct ParticleEmissionState
{
    EmissionTiming timing;
    Rand random;
};

// What one step of a procedural system emitted: its particles are made
// later, in closed form, from this record.
struct ParticleEmissionBatch
{
    float emitTime;     // cycle time at the end of the emitting step
    float age;          // seconds since then
    float spacingStart; // the emission timing's fractionOffset
    float spacing;      // fractionStep times the step's emission time
    uint32_t count;
    uint64_t spacedCount; // the first particles spread over the step
};
static_assert(sizeof(ParticleEmissionBatch) == 32, "32-byte batch records");

// The runtime state of one particle system.
struct ParticleSystemState
{
    explicit ParticleSystemState(MemLabelId label);

    float accumulatedDt;
    float startDelayLeft;
    uint32_t playState; // 0 stopped, 1 playing, 2 paused
    uint8_t needRestart;
    uint8_t stopEmitting;
    uint64_t rayBudget;
    uint64_t nextCollisionQuery; // the particle the world collisions query next, round robin
    uint8_t isSubEmitter;
    uint8_t supportsProcedural;
    uint8_t invalidateProcedural;
    uint8_t refreshTransform;
    uint8_t keep3DRotation;
    uint8_t keep3DSize;
    uint8_t culled;
    uint8_t resetEmitterPosition;
    double cullTime;
    double stopTime;
    uint32_t numLoops;
    Matrix4x4f localToWorld;
    Quaternionf emitterRotation;
    Matrix4x4f emitterToSimulation;
    Matrix4x4f worldToLocal;
    Matrix3x3f emitterRotationMatrix;
    Vector3f previousEmitterPosition;
    Vector3f emitterVelocity;
    Vector3f shapeScale;
    Vector3f emitterScale;
    uint8_t hasRigidbodyVelocity;
    Vector3f rigidbodyPreviousPosition;
    Vector3f rigidbodyPosition;
    Vector3f rigidbodyVelocity;
    Vector3f boundsMin;
    Vector3f boundsMax;
    float maxSize;
    float t; // seconds into the cycle
    int32_t ringBufferIndex;
    dynamic_array<ParticleEmissionBatch> emissionBatches;
    ParticleEmissionState emissionState;
    // Forces on the bodies particles hit, gathered by the job and handed to physics at the next frame's update.
    dynamic_array<ParticleCollisionForce> collisionForces;
};

enum ParticleSystemUpdateFlags : uint32_t
{
    kParticleUpdateFixedStep = 1u << 0,
    kParticleUpdateProcedural = 1u << 1,
    kParticleUpdateNoBacklogCaps = 1u << 2,
};

struct ParticleSystemUpdateData;

// One sub-emitter entry gathered for a job: what its particles inherit, how
// likely a parent particle triggers it, the system it spawns into and, once
// scheduled, that system's own update record.
struct ParticleSubEmitterJobEntry
{
    int32_t trigger;
    ParticleSystem* system;
    ParticleSystemUpdateData* data;
    int32_t inheritFlags = 0;
    float probability = 1.0f;
};

struct ForceFieldParameters;

// A wind zone or force field the external-forces module gathered for one job,
// as it was at gathering: its matrix and kind (-1 a wind zone, 0 to 3 a force
// field's shape); a zone's mode, strength of that moment and radius; a
// field's parameter block, on which the entry holds one reference.
struct ParticleForceFieldEntry
{
    Matrix4x4f localToWorld;
    int16_t kind = -1;
    uint16_t windMode = 0;
    float windStrength = 0.0f;
    float windRadius = 0.0f;
    ForceFieldParameters* parameters = nullptr;
};

// The physics the collision module queries from the job and the scenes of
// the system's game object, found on the main thread before it (null and -1
// where not used).
struct ParticleCollisionWorld
{
    PhysicsRaycast* raycast = nullptr;
    int32_t sceneHandle3D = -1;
    IPhysics2D* physics2D = nullptr;
    int32_t sceneHandle2D = -1;
};

// The trigger module's colliders, found on the main thread before the job:
// the first 3D or 2D collider on each shape's game object.
struct ParticleTriggerColliders
{
    static constexpr uint32_t kMaximum = 6;
    PhysicsRaycast* raycast = nullptr;
    IPhysics2D* physics2D = nullptr;
    Collider* colliders3D[kMaximum] = {};
    uint32_t count3D = 0;
    Component* colliders2D[kMaximum] = {};
    uint32_t count2D = 0;
};

// One scheduled system's records for one frame; lives until its job has run.
struct ParticleSystemUpdateData
{
    ParticleSystemUpdateData(ParticleSystem& system, ParticleSystemReadOnlyState& settings, ParticleSystemState& state, uint32_t flags,
                             float dt);
    // Frees the sub-emitter entries, the collision planes, then the force
    // fields with the references they hold, in that order.
    ~ParticleSystemUpdateData();
    ParticleSystemUpdateData(const ParticleSystemUpdateData&) = delete;
    ParticleSystemUpdateData& operator=(const ParticleSystemUpdateData&) = delete;

    ParticleSystem* system;
    ParticleSystemReadOnlyState* readOnlyState;
    ParticleSystemState* state;
    float dt; // before simulationSpeed
    uint32_t flags;
    int32_t renderMode = 0; // the renderer's, read on the main thread
    // Ordered by trigger type; triggerEntryCounts[t] entries of type t.
    dynamic_array<ParticleSubEmitterJobEntry> subEmitters;
    int32_t triggerEntryCounts[5];
    dynamic_array<uint8_t> scratch;
    // Gathered by the external-forces module before the job.
    dynamic_array<ParticleForceFieldEntry> forceFields;
    float forceFieldTime = 0.0f; // seconds since the scene loaded, when they were gathered: the wind's clock
    // The collision module's planes in simulation space, job memory
    // (kMemTempJobAlloc) owned by the record.
    CollisionPlane* collisionPlanes = nullptr;
    uint64_t collisionPlaneCount = 0;
    ParticleCollisionWorld collisionWorld;
    ParticleTriggerColliders triggerColliders;

    // The first entry of a trigger type, with triggerEntryCounts[type] after it.
    const ParticleSubEmitterJobEntry* SubEmittersOfType(int32_t type) const;
    void FreeCollisionPlanes();
};

// x = seed, then y, z and w each 1812433253 times the word before plus 1.
void SeedParticleRandom(Rand& random, uint32_t seed);

// t moves on by dt; a looping cycle wraps (counting loops), else stops at its end.
void AdvanceTime(ParticleSystemState& state, const ParticleSystemReadOnlyState& settings, float dt);
