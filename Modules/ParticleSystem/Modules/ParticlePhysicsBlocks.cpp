/*
 * Gathers particle motion, size and position into the rows of four-lane physics blocks.
 * FillParticleLaneBlocks gets a block's seven row pointers from ParticleLaneRows and passes them
 * to WriteParticleLane for each lane in range. Rows are matched by position alone, so both pointer
 * tables and the value table in WriteParticleLane must keep one order.
 */
#include "Modules/ParticleSystem/Modules/ParticlePhysicsBlocks.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemStep.h"
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Math/Matrix4x4.h"

Vector3f ParticleMotion(const ParticleSystemParticles& p, size_t i)
{
    return Vector3f(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                    p.velocity[2][i] + p.animatedVelocity[2][i]);
}

Vector3f ParticleScaledMotion(const ParticleSystemParticles& p, size_t i)
{
    const Vector3f v = ParticleMotion(p, i);
    return p.usesSpeedModifier ? v * p.speedModifier[i] : v;
}

float ParticleCollisionSize(const ParticleSystemParticles& p, size_t i)
{
    // With 3D sizes, axes of 1, 3 and 2 give 3; otherwise only the first channel is read.
    const ParticleSystemParticles::Channel* size = p.usesSize ? p.size : p.startSize;
    if (!p.uses3DSize)
        return size[0][i];
    return std::max(size[0][i], std::max(size[1][i], size[2][i]));
}

const Matrix4x4f* ParticleSimulationToWorld(const ParticleStepContext& context)
{
    // The pointer refers into the context's state, so it must not outlive that state.
    return context.settings.moveWithTransform == kParticleSimulationWorld ? nullptr : &context.state.localToWorld;
}

void ParticleLaneRows(ParticleLaneGroup& group, float* (&rows)[7])
{
    float* const all[7] = {group.startX, group.startY, group.startZ, group.endX, group.endY, group.endZ, group.radius};
    std::copy(all, all + 7, rows);
}

void ParticleLaneRows(ParticleCollisionBlock2D& block, float* (&rows)[7])
{
    float* const all[7] = {block.previousX, block.previousY, block.previousZ, block.currentX, block.currentY, block.currentZ, block.radius};
    std::copy(all, all + 7, rows);
}

void WriteParticleLane(float* (&rows)[7], size_t lane, ParticleLaneValues values, const Matrix4x4f* toWorld)
{
    // Only the two points are converted; the radius is stored as the caller gave it, whatever
    // scale the matrix holds.
    if (toWorld)
    {
        values.start = toWorld->MultiplyPoint3(values.start);
        values.end = toWorld->MultiplyPoint3(values.end);
    }
    const float all[7] = {values.start.x, values.start.y, values.start.z, values.end.x, values.end.y, values.end.z, values.radius};
    for (int row = 0; row < 7; ++row)
        rows[row][lane] = all[row];
}
