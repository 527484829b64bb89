#include "Modules/ParticleSystem/ParticleSystemBounds.h"
#include <algorithm>
#include <cmath>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemClassHooks.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AABBTransform.h"

namespace ParticleBoundsDetail
{
// The lower and upper end of a curve's values.
void ValueRange(const MinMaxCurve& curve, float& lo, float& hi)
{
    hi = curve.FindMaxValue();
    lo = curve.GetState() == kMinMaxCurveTwoScalars ? std::min(curve.GetMinScalar(), curve.GetScalar()) : hi;
    if (curve.GetState() == kMinMaxCurveScalar)
        lo = hi = curve.GetScalar();
}

constexpr int32_t kParticleBoundsStretchedRenderMode = 1;
constexpr int32_t kParticleBoundsMeshRenderMode = 4;

bool IsStretched(const ParticleSystemRenderer* renderer)
{
    return renderer && renderer->GetRenderMode() == kParticleBoundsStretchedRenderMode;
}

// The far end of a stretched billboard: behind the particle along its motion
// by the velocity scale and its start size times the length scale; a
// particle at rest has no tail.
Vector3f StretchedTail(const ParticleSystemParticles& p, int32_t i, const ParticleSystemRenderer& renderer)
{
    const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
    const Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                     p.velocity[2][i] + p.animatedVelocity[2][i]);
    const float speedSquared = Dot(v, v);
    const float lengthTerm = speedSquared > 1e-30f ? p.startSize[0][i] * renderer.GetLengthScale() / std::sqrt(speedSquared) : 0.0f;
    return position - v * (renderer.GetVelocityScale() + lengthTerm);
}

// How far a mesh particle of size 1 reaches on each axis: twice the larger
// coordinate of the renderer's meshes' combined box, (1, 1, 1) without one.
// Without 3D sizes every axis takes the largest.
Vector3f MeshParticleExtent(const ParticleSystemRenderer& renderer, bool size3D)
{
    Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    for (int slot = 0; slot < ParticleSystemRenderer::kMeshSlotCount; ++slot)
    {
        const int32_t id = renderer.GetMeshInstanceID(slot);
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        if (!object || !object->Is<Mesh>())
            continue;
        const AABB& bounds = static_cast<Mesh*>(object)->GetBounds();
        lo = Min(lo, bounds.GetMin());
        hi = Max(hi, bounds.GetMax());
    }
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z))
        return Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f extent(2.0f * std::max(std::fabs(lo.x), std::fabs(hi.x)), 2.0f * std::max(std::fabs(lo.y), std::fabs(hi.y)),
                    2.0f * std::max(std::fabs(lo.z), std::fabs(hi.z)));
    if (!size3D)
    {
        const float largest = std::max({extent.x, extent.y, extent.z});
        extent = Vector3f(largest, largest, largest);
    }
    return extent;
}

// The largest start size over the axes in use, each stretched by the mesh
// extent when the particles are meshes.
float LargestParticleSize(const ParticleSystemModules& modules, const ParticleSystemRenderer* renderer)
{
    const InitialModule& initial = modules.initial;
    Vector3f extent(1.0f, 1.0f, 1.0f);
    if (renderer && renderer->GetRenderMode() == kParticleBoundsMeshRenderMode)
        extent = MeshParticleExtent(*renderer, initial.size3D);
    float size = initial.startSize.FindMaxValue() * extent.x;
    if (initial.size3D)
        size = std::max({size, initial.startSizeY.FindMaxValue() * extent.y, initial.startSizeZ.FindMaxValue() * extent.z});
    return size;
}
} // namespace ParticleBoundsDetail

void UpdateParticleSystemBounds(ParticleSystem& system)
{
    using namespace ParticleBoundsDetail;
    ParticleSystemState& state = system.GetState();
    const ParticleSystemReadOnlyState& settings = system.GetReadOnlyState();
    const ParticleSystemModules& modules = system.GetModules();
    const ParticleSystemParticles& p = system.GetParticles();
    const bool worldSpace = settings.moveWithTransform == kParticleSimulationWorld;
    const bool procedural = state.supportsProcedural && !state.invalidateProcedural;
    const ParticleSystemRenderer* renderer = ParticleRendererOf(system);
    Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    if (procedural)
    {
        const float lifetime = modules.initial.startLifetime.FindMaxValue();
        float s0 = 0.0f, s1 = 0.0f;
        ValueRange(modules.initial.startSpeed, s0, s1);
        const float nearTravel = lifetime * s0, farTravel = lifetime * s1;
        lo = Vector3f(0.0f, 0.0f, std::min({0.0f, nearTravel, farTravel}));
        hi = Vector3f(0.0f, 0.0f, std::max({0.0f, nearTravel, farTravel}));
        if (modules.shape.GetEnabled())
        {
            Vector3f shapeMin, shapeMax;
            modules.shape.ComputeBounds(shapeMin, shapeMax, state.shapeScale, nearTravel, farTravel);
            lo = Min(lo, shapeMin);
            hi = Max(hi, shapeMax);
        }
        // Where the velocity module can carry a particle over its longest life.
        if (modules.velocity.GetEnabled())
        {
            Vector3f moveMin, moveMax;
            system.GetModules().velocity.GetDisplacementBounds(moveMin, moveMax, state.worldToLocal, lifetime);
            lo = lo + moveMin;
            hi = hi + moveMax;
        }
        if (modules.force.GetEnabled())
        {
            // Wherever a particle starts, the force may carry it by any displacement of its box.
            MinMaxAABB pushed;
            system.GetModules().force.CalculateProceduralBounds(pushed, state.worldToLocal, lifetime);
            lo = lo + pushed.m_Min;
            hi = hi + pushed.m_Max;
        }
        if (IsStretched(renderer))
        {
            const float velocityScale = std::fabs(renderer->GetVelocityScale());
            const float stretch = s1 > 0.000001f
                                      ? s1 * (velocityScale + std::fabs(renderer->GetLengthScale()) * LargestParticleSize(modules, nullptr) / s1)
                                      : s1 * velocityScale;
            const Vector3f grow(stretch, stretch, stretch);
            lo = lo - grow;
            hi = hi + grow;
        }
    }
    else if (p.count > 0)
    {
        const bool trailHeads = modules.trails.GetEnabled() && modules.trails.mode == 0 && p.usesTrails;
        for (int32_t i = 0; i < p.count; ++i)
        {
            const Vector3f position(p.position[0][i], p.position[1][i], p.position[2][i]);
            lo = Min(lo, position);
            hi = Max(hi, position);
            if (IsStretched(renderer))
            {
                const Vector3f tail = StretchedTail(p, i, *renderer);
                lo = Min(lo, tail);
                hi = Max(hi, tail);
            }
            if (trailHeads && size_t(i) < p.trails.GetCapacity() && p.trails.Counts()[i] > 0)
            {
                const ParticleTrailPoint& head = p.trails.At(i, p.trails.Heads()[i]);
                Vector3f point(head.x, head.y, head.z);
                if (modules.trails.worldSpace && !worldSpace)
                    point = state.worldToLocal.MultiplyPoint3(point);
                lo = Min(lo, point);
                hi = Max(hi, point);
            }
        }
    }
    else
    {
        // Nothing to bound: a speck at the emitter, no margins.
        const Vector3f centre = worldSpace ? state.localToWorld.GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        const Vector3f half(0.00001f, 0.00001f, 0.00001f);
        state.boundsMin = centre - half;
        state.boundsMax = centre + half;
        return;
    }
    // The particles' own extent: their largest size, as a sphere's radius
    // (0.71 of the size covers a quad's corners), scaled with the emitter in
    // world space.
    float size = std::max(LargestParticleSize(modules, renderer), state.maxSize);
    if (renderer)
    {
        // An offset pivot moves the quads away from their particles.
        const Vector3f& pivot = renderer->GetPivot();
        const float reach = size * std::max({std::fabs(pivot.x), std::fabs(pivot.y), std::fabs(pivot.z)});
        const Vector3f grow(reach, reach, reach);
        lo = lo - grow;
        hi = hi + grow;
    }
    size *= 0.71f;
    if (worldSpace)
        size *= std::max({state.emitterScale.x, state.emitterScale.y, state.emitterScale.z});
    const Vector3f margin(size, size, size);
    state.boundsMin = lo - margin;
    state.boundsMax = hi + margin;
}

AABB ParticleSystemWorldBounds(const ParticleSystem& system)
{
    return ParticleSystemWorldBounds(system.GetReadOnlyState(), system.GetState());
}

AABB ParticleSystemWorldBounds(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state)
{
    const AABB box((state.boundsMin + state.boundsMax) * 0.5f, (state.boundsMax - state.boundsMin) * 0.5f);
    if (settings.moveWithTransform == kParticleSimulationWorld)
        return box;
    AABB world;
    TransformAABB(box, state.localToWorld, world);
    return world;
}
