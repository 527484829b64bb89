#include "Modules/ParticleSystem/Modules/CollisionModule.h"
#include <algorithm>
#include "Modules/ParticleSystem/Modules/ParticlePhysicsBlocks.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ParticlePhysics2D.h"

namespace
{
Vector3f ToVector3(const float (&v)[3])
{
    return Vector3f(v[0], v[1], v[2]);
}

// The particle at the hit, its velocity turned back off the collider; with
// messages the event in world space.
void ApplyParticleCollision2D(ParticleStepContext& context, const ParticleCollision2D& hit, bool recordEvent)
{
    ParticleSystemParticles& p = context.particles;
    const size_t i = static_cast<size_t>(hit.particleIndex);
    const Matrix4x4f* toSimulation = ParticleWorldToSimulation(context);
    const Matrix4x4f* toWorld = ParticleSimulationToWorld(context);
    const Vector3f normal = ToVector3(hit.normal);
    Vector3f velocity(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]);
    if (toWorld)
        velocity = toWorld->MultiplyVector3(velocity);
    velocity -= normal * (2.0f * Dot(velocity, normal));
    const Vector3f worldVelocity = velocity;
    Vector3f position = ToVector3(hit.position);
    if (toSimulation)
    {
        position = toSimulation->MultiplyPoint3(position);
        velocity = toSimulation->MultiplyVector3(velocity);
    }
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        p.position[axis][i] = (&position.x)[axis];
        p.velocity[axis][i] = (&velocity.x)[axis];
    }
    if (!recordEvent)
        return;
    ParticleCollisionEvent& event = p.collisionEvents.emplace_back();
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        event.intersection[axis] = hit.position[axis];
        event.normal[axis] = hit.normal[axis];
        event.velocity[axis] = (&worldVelocity.x)[axis];
    }
    event.colliderInstanceID = hit.colliderInstanceID;
    event.key = hit.rigidbodyOrColliderInstanceID;
}
} // namespace

CollisionModule::CollisionModule(MemLabelId) : ParticleSystemModule(false)
{
    Reset();
}

void CollisionModule::Reset()
{
    SetEnabled(false);
    type = kParticleCollisionPlanes;
    collisionMode = kParticleCollision3D;
    quality = 0;
    collisionMessages = false;
    maxCollisionShapes = 256;
    collidesWith = 0xFFFFFFFFu;
    colliderForce = 0.0f;
    collidesWithDynamic = true;
    multiplyColliderForceByParticleSize = false;
    multiplyColliderForceByParticleSpeed = false;
    multiplyColliderForceByCollisionAngle = true;
}

void CollisionModule::PrepareWorldQuery(const ParticleSystem& system)
{
    m_Physics2D = type == kParticleCollisionWorld && collisionMode == kParticleCollision2D ? GetIPhysics2D() : nullptr;
    const GameObject* gameObject = system.GetGameObjectPtr();
    m_SceneHandle2D = m_Physics2D && gameObject ? m_Physics2D->GetGameObjectSceneHandle(*gameObject) : -1;
}

void CollisionModule::Update(ParticleStepContext& context, size_t from, size_t to, float step)
{
    if (!m_Physics2D || m_SceneHandle2D < 0 || type != kParticleCollisionWorld || collisionMode != kParticleCollision2D)
        return;
    to = std::min(to, static_cast<size_t>(context.particles.count));
    // Medium and low quality share the frame's rays; high quality casts one per particle every step.
    if (quality != 0)
    {
        const uint64_t granted = std::min<uint64_t>(context.state.rayBudget, to > from ? to - from : 0);
        context.state.rayBudget -= granted;
        to = from + static_cast<size_t>(granted);
    }
    if (to <= from)
        return;
    dynamic_array<ParticleCollisionBlock2D> blocks(kMemTempAlloc);
    blocks.resize_uninitialized(ParticleBlockCount(from, to));
    BuildParticleCollisionBlocks(context, from, to, step, blocks.data(), sizeof(ParticleCollisionBlock2D));
    const float steps[4] = {step, step, step, step};
    ParticleCollisionParameters2D parameters;
    parameters.layerMask = static_cast<int32_t>(collidesWith);
    parameters.maxCollisionShapes = maxCollisionShapes;
    parameters.colliderForce = colliderForce;
    parameters.collideWithDynamic = collidesWithDynamic;
    parameters.multiplyBySize = multiplyColliderForceByParticleSize;
    parameters.multiplyBySpeed = multiplyColliderForceByParticleSpeed;
    parameters.multiplyByAngle = multiplyColliderForceByCollisionAngle;
    dynamic_array<ParticleCollision2D> hits(kMemTempAlloc);
    ParticleCollisionOutput2D output{hits, context.state.collisionForces};
    m_Physics2D->FindParticleCollisions(m_SceneHandle2D, steps, blocks.data(), blocks.size(), static_cast<int32_t>(to), parameters, output);
    for (const ParticleCollision2D& hit : hits)
    {
        if (hit.particleIndex >= static_cast<int32_t>(from) && hit.particleIndex < static_cast<int32_t>(to))
            ApplyParticleCollision2D(context, hit, collisionMessages);
    }
}
