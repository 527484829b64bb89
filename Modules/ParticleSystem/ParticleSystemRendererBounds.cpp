// The bounds of particle renderers: they follow the simulation bounds of the
// system beside them, carried from its simulation space into the world, so
// the renderer scene culls the particles where they are.
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleEmitterTransform.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemClassHooks.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/LineTransformUpdate.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformMath.h"

namespace
{
ParticleSystem* SystemOnGameObject(const GameObject& gameObject)
{
    // Null when the game object carries no particle system; both callers pass that on, and the
    // bounds then shrink to a point.
    return static_cast<ParticleSystem*>(gameObject.QueryComponentByType(ParticleSystem::GetClassType()));
}

// The renderer's bounds under the world matrix: the system's simulation box
// carried into the world, or a point at the transform without a system.
void StoreParticleRendererBounds(LineTransformUpdate& data, ParticleSystemRenderer& renderer, const ParticleSystem* system,
                                 const Matrix4x4f& world, uint32_t transformType)
{
    if (!system)
    {
        const AABB point(world.GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
        StoreLineTransformInfo(data, renderer, world, transformType, point, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
        return;
    }
    const ParticleSystemState& state = system->GetState();
    // The state keeps two corners, AABB a centre and half extents: corners (-1, 0, -1) and (3, 2,
    // 1) give centre (1, 1, 0) and extent (2, 1, 1).
    const AABB local((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    // Stays identity for world simulation, whose box already lies in world space; carrying it
    // again would move it twice.
    Matrix4x4f carry = Matrix4x4f::identity;
    if (system->GetReadOnlyState().moveWithTransform != kParticleSimulationWorld)
    {
        carry = state.localToWorld;
        // View-aligned particles keep their shape under a non-uniform scale:
        // the box takes the largest scale on every axis.
        if (renderer.GetData().m_RenderAlignment == kParticleRenderSpaceView)
        {
            const Vector3f& s = state.emitterScale;
            const float largest = std::max(s.x, std::max(s.y, s.z));
            for (int column = 0; column < 3; ++column)
            {
                const float axisScale = (&s.x)[column];
                // Scale (1, 2, 4) gives factors 4, 2 and 1, so each axis ends at 4. An axis at or
                // below 1e-9 keeps factor 1, which avoids dividing by zero.
                const float factor = axisScale > 1e-9f ? largest / axisScale : 1.0f;
                // Scales a whole column, so the axis keeps its direction; the translation in
                // column 3 is untouched.
                for (int row = 0; row < 3; ++row)
                    carry.Get(row, column) *= factor;
            }
        }
    }
    // Half extents of the axis-aligned box around the carried one. The absolute values add up each
    // axis's reach; signed terms could cancel and shrink the box. Turned 45 degrees about z,
    // extent (1, 1, 1) becomes about (1.41, 1.41, 1).
    Vector3f extent;
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(carry.Get(row, 0)) * local.m_Extent.x + std::fabs(carry.Get(row, 1)) * local.m_Extent.y +
                      std::fabs(carry.Get(row, 2)) * local.m_Extent.z;
    // Only the centre takes the translation; the extent is a size and uses just the 3x3 part.
    const AABB worldBounds(carry.MultiplyPoint3(local.m_Center), extent);
    StoreLineTransformInfo(data, renderer, world, transformType, worldBounds, local);
}

LineTransformUpdate MakeBoundsUpdate()
{
    LineTransformUpdate data;
    data.scene = &GetRendererScene();
    const TimeManager* time = GetTimeManagerPtr();
    data.frame = time ? time->GetFrameCount() : 0;
    return data;
}
} // namespace

// Runs over a batch of changed transforms and stores new bounds for each one with a particle
// renderer. The base data must really be a LineTransformUpdate, as the cast is unchecked.
void ParticleSystemRenderer::UpdateBoundsCallback(RendererUpdateJobData& base, const TransformAccess* accesses, const uint64_t* changeBits,
                                                  uint32_t count)
{
    LineTransformUpdate& data = static_cast<LineTransformUpdate&>(base);
    const int32_t interest = GetParticleSystemTRSInterest();
    // A negative interest means no bit to test: the mask becomes 0 and no emitter transform is
    // updated below, while bounds are still stored. Interest 5 gives mask 32.
    const uint64_t particleBit = interest >= 0 ? uint64_t(1) << interest : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = accesses[i];
        const Transform* transform = access.hierarchy->transforms[access.index];
        const GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        if (!gameObject)
            continue;
        auto* renderer = static_cast<ParticleSystemRenderer*>(gameObject->QueryComponentByType(ParticleSystemRenderer::GetClassType()));
        if (!renderer)
            continue;
        ParticleSystem* system = SystemOnGameObject(*gameObject);
        const Matrix4x4f world = CalculateLocalToWorldMatrix(access);
        // Must come before the bounds are stored, because they read the state's localToWorld and
        // emitterScale.
        if (system && (changeBits[i] & particleBit) != 0 && !system->ShapeUsesOtherTransform())
            UpdateParticleEmitterTransform(*system);
        StoreParticleRendererBounds(data, *renderer, system, world, GetCombinedScaleKind(access));
    }
}

// Does the callback's work at once for this one renderer, but takes the emitter state as it
// stands. Without a game object or transform it changes nothing, and the notice count stays.
void ParticleSystemRenderer::RefreshSystemBounds()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (!transform)
        return;
    LineTransformUpdate data = MakeBoundsUpdate();
    const TransformAccess access = transform->GetTransformAccess();
    // A transform outside a hierarchy has no access to compute from, so its own matrix and scale
    // kind 0 are used.
    const Matrix4x4f world = access.hierarchy ? CalculateLocalToWorldMatrix(access) : transform->GetLocalToWorldMatrix();
    const uint32_t type = access.hierarchy ? GetCombinedScaleKind(access) : 0;
    StoreParticleRendererBounds(data, *this, SystemOnGameObject(*gameObject), world, type);
    ++m_BoundsNotices;
}
