#pragma once
// The module that makes particles collide, with up to six planes given by
// scene transforms or with the colliders of the physics world (3D or 2D).
// Both give hit records that one response turns into a bounce: position and
// velocity reflected with the dampen and bounce factors, lifetime lost,
// particles out of the speed range killed, the collision sub-emitters
// started and, with messages, events recorded for scripts. At the lower
// qualities the world is queried for a budgeted share of the particles and
// the others reuse surfaces kept in a voxel cache.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/Modules/ShapeObjectReference.h"
#include "Runtime/Math/Random/Rand.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"

class ParticleCollisionVoxelCache;
class ParticleSystem;
struct ParticleSystemReadOnlyState;
struct ParticleStepContext;

enum ParticleCollisionType : int32_t
{
    kParticleCollisionPlanes = 0,
    kParticleCollisionWorld = 1,
};

enum ParticleCollisionMode : int32_t
{
    kParticleCollision3D = 0,
    kParticleCollision2D = 1,
};

// One resolved plane in simulation space: the free side is where the unit
// normal points; a point's signed distance is dot(normal, point) + distance.
struct CollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t transformInstanceID;
};

inline constexpr char kCollisionPlaneReference[] = "PPtr<Transform>";

class CollisionModule : public ParticleSystemModule
{
public:
    static constexpr int32_t kMaximumPlanes = 6;
    // The cache forgets everything before an insert that would pass this.
    static constexpr size_t kMaximumCacheEntries = 65536;

    explicit CollisionModule(MemLabelId label);
    ~CollisionModule();
    CollisionModule(const CollisionModule&) = delete;
    CollisionModule& operator=(const CollisionModule&) = delete;
    // The settings' defaults; the planes, the cache and the generator stay.
    void Reset();

    static const char* GetTypeString() { return "CollisionModule"; }

    // The response's generator, from the system's random seed (on load and restart).
    void ResetSeed(const ParticleSystemReadOnlyState& settings);
    // On the main thread before the system's job: the cache made (world at
    // quality 1 or 2) or emptied when the voxel size or the quality changed;
    // for planes, the planes that resolve, in simulation space, into the
    // record; for the world, the physics of the mode and the scene of the
    // system's game object.
    void PrepareWorldQuery(const ParticleSystem& system, ParticleSystemUpdateData& data);
    // Inside the job, after the particles of [from, to) moved; stepTimes:
    // the step time of each lane of a group of four.
    void Update(ParticleStepContext& context, size_t from, size_t to, const float (&stepTimes)[4]);

    const ParticleCollisionVoxelCache* GetCollisionCache() const { return m_CollisionCache; }
    const RandomLanes& GetRandom() const { return m_Random; }

    int32_t type;          // ParticleCollisionType
    int32_t collisionMode; // ParticleCollisionMode, world only
    float colliderForce;   // at least 0, world only
    // In memory angle, speed, size; stored size, speed, angle.
    bool multiplyColliderForceByCollisionAngle;
    bool multiplyColliderForceByParticleSpeed;
    bool multiplyColliderForceByParticleSize;
    ShapeObjectReference<kCollisionPlaneReference> m_Planes[kMaximumPlanes];
    MinMaxCurve m_Dampen;                 // [0, 1]
    MinMaxCurve m_Bounce;                 // [0, 2]
    MinMaxCurve m_EnergyLossOnCollision;  // [0, 1] of the start lifetime per collision
    float minKillSpeed;                   // at least 0
    float maxKillSpeed;                   // at least 0
    float radiusScale;                    // at least 0.0001
    BitField collidesWith;
    int32_t maxCollisionShapes;           // at least 0
    int32_t quality;                      // 0 high, 1 medium, 2 low
    float voxelSize;                      // at least 0.0001
    bool collisionMessages;
    bool collidesWithDynamic;             // quality 0 only
    bool interiorCollisions;              // stored; the simulation does not read it

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    ParticleCollisionVoxelCache* m_CollisionCache = nullptr;
    // The settings the cache's entries were found under.
    float m_CacheVoxelSize = 0.0f;
    int32_t m_CacheQuality = 0;
    RandomLanes m_Random;
};

template <class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    TransferEnabled(transfer);
    TransferIntClamped(type, transfer, "type", kParticleCollisionPlanes, kParticleCollisionWorld);
    TransferIntClamped(collisionMode, transfer, "collisionMode", kParticleCollision3D, kParticleCollision2D);
    TransferFloatClamped(colliderForce, transfer, "colliderForce", 0.0f, std::numeric_limits<float>::infinity());
    transfer.Transfer(multiplyColliderForceByParticleSize, "multiplyColliderForceByParticleSize");
    transfer.Transfer(multiplyColliderForceByParticleSpeed, "multiplyColliderForceByParticleSpeed");
    transfer.Transfer(multiplyColliderForceByCollisionAngle, "multiplyColliderForceByCollisionAngle");
    transfer.Align();
    static const char* const kPlaneNames[kMaximumPlanes] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
    for (int32_t k = 0; k < kMaximumPlanes; ++k)
        transfer.Transfer(m_Planes[k], kPlaneNames[k]);
    TransferMinMaxCurveUnit(m_Dampen, transfer, "m_Dampen");
    TransferMinMaxCurveZeroToTwo(m_Bounce, transfer, "m_Bounce");
    TransferMinMaxCurveUnit(m_EnergyLossOnCollision, transfer, "m_EnergyLossOnCollision");
    TransferFloatClamped(minKillSpeed, transfer, "minKillSpeed", 0.0f, std::numeric_limits<float>::infinity());
    TransferFloatClamped(maxKillSpeed, transfer, "maxKillSpeed", 0.0f, std::numeric_limits<float>::infinity());
    TransferFloatClampedPositive(radiusScale, transfer, "radiusScale");
    transfer.Transfer(collidesWith, "collidesWith");
    TransferIntClampedNonNegative(maxCollisionShapes, transfer, "maxCollisionShapes");
    TransferIntClamped(quality, transfer, "quality", 0, 2);
    TransferFloatClampedPositive(voxelSize, transfer, "voxelSize");
    transfer.Transfer(collisionMessages, "collisionMessages");
    transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
    transfer.Transfer(interiorCollisions, "interiorCollisions");
    transfer.Align();
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // The first version kept the three factors as plain floats: each one
        // stored becomes its curve's scalar, held to the curve's range.
        if (transfer.IsVersionAtMost(1))
        {
            MinMaxCurve* const curves[3] = {&m_Dampen, &m_Bounce, &m_EnergyLossOnCollision};
            static const char* const kNames[3] = {"dampen", "bounce", "energyLossOnCollision"};
            static const float kHighest[3] = {1.0f, 2.0f, 1.0f};
            for (int32_t k = 0; k < 3; ++k)
            {
                float value = 0.0f;
                transfer.Transfer(value, kNames[k]);
                if (!WasFieldStored(transfer))
                    continue;
                curves[k]->SetScalar(ClampParticleSetting(value, 0.0f, kHighest[k]));
                curves[k]->Rebuild();
            }
        }
        // World collisions in 3D used to take a hundredth of the particle size.
        if (transfer.IsVersionAtMost(2) && type == kParticleCollisionWorld && collisionMode == kParticleCollision3D)
            radiusScale = 0.01f;
    }
}
