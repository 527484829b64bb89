#pragma once
// The module of collisions with planes or the world. Until its full
// simulation arrives it collides particles with the 2D world: each step it
// hands the particles (radius = size) to the 2D physics, moves every
// particle that hit a collider to the hit, turns its velocity back off the
// collider and, with collision messages, records the event; forces on the
// bodies hit gather in the system's state.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class IPhysics2D;
class ParticleSystem;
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

class CollisionModule : public ParticleSystemModule
{
public:
    explicit CollisionModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "CollisionModule"; }

    // On the main thread before the system's job: the 2D physics and the
    // 2D scene of the system's game object (none without 2D physics).
    void PrepareWorldQuery(const ParticleSystem& system);
    // Inside the job, after the particles of [from, to) moved by step.
    void Update(ParticleStepContext& context, size_t from, size_t to, float step);

    int32_t type;
    int32_t collisionMode; // 0 3D, 1 2D
    int32_t quality; // 0 high, 1 medium, 2 low
    bool collisionMessages;
    int32_t maxCollisionShapes;
    // In memory only until the module's stored form arrives.
    uint32_t collidesWith;
    float colliderForce;
    bool collidesWithDynamic;
    bool multiplyColliderForceByParticleSize;
    bool multiplyColliderForceByParticleSpeed;
    bool multiplyColliderForceByCollisionAngle;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(collisionMessages, "collisionMessages");
        transfer.Align();
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    }

private:
    IPhysics2D* m_Physics2D = nullptr;
    int32_t m_SceneHandle2D = -1;
};
