#pragma once
// What the collision and trigger modules share when they hand particles to
// the physics: the particles' velocities and sizes as both read them, the
// space conversion, and blocks of four lanes (structure of arrays) whose
// spare lanes after a range's end copy lane 0 with the end as their index.
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ParticlePhysics2D.h"
#include "Runtime/Modules/PhysicsRaycast.h"

struct Matrix4x4f;
struct ParticleStepContext;
struct ParticleSystemParticles;

inline size_t ParticleBlockCount(size_t from, size_t to)
{
    return to > from ? (to - from + 3) / 4 : 0;
}

// velocity + animatedVelocity.
Vector3f ParticleMotion(const ParticleSystemParticles& particles, size_t i);
// The motion times the speed modifier when there is one.
Vector3f ParticleScaledMotion(const ParticleSystemParticles& particles, size_t i);
// The current size, else the start size; the largest axis with 3D sizes.
float ParticleCollisionSize(const ParticleSystemParticles& particles, size_t i);

// Null in world simulation space; else the matrix from simulation space to world space.
const Matrix4x4f* ParticleSimulationToWorld(const ParticleStepContext& context);

// Rows 1 to 7 of a block: start x, y, z, end x, y, z, radius.
struct ParticleLaneValues
{
    Vector3f start;
    Vector3f end;
    float radius;
};

void ParticleLaneRows(ParticleLaneGroup& group, float* (&rows)[7]);
void ParticleLaneRows(ParticleCollisionBlock2D& block, float* (&rows)[7]);
inline void ParticleLaneRows(ParticleTriggerBlock2D& block, float* (&rows)[7])
{
    ParticleLaneRows(block.particles, rows);
}
inline int32_t* ParticleLaneIndices(ParticleLaneGroup& group)
{
    return group.index;
}
inline int32_t* ParticleLaneIndices(ParticleCollisionBlock2D& block)
{
    return block.index;
}
inline int32_t* ParticleLaneIndices(ParticleTriggerBlock2D& block)
{
    return block.particles.index;
}

// ⌈(end - first) / 4⌉ blocks for [first, end): lane k of block b is
// particle first + 4b + k, its rows from lane(i, k), start and end brought
// to world space by toWorld when it is given.
template <class Block, class Lane>
void FillParticleLaneBlocks(Block* blocks, size_t first, size_t end, const Matrix4x4f* toWorld, Lane&& lane);

void WriteParticleLane(float* (&rows)[7], size_t lane, ParticleLaneValues values, const Matrix4x4f* toWorld);

template <class Block, class Lane>
void FillParticleLaneBlocks(Block* blocks, size_t first, size_t end, const Matrix4x4f* toWorld, Lane&& lane)
{
    for (size_t b = 0; b < ParticleBlockCount(first, end); ++b)
    {
        Block& block = blocks[b];
        float* rows[7];
        ParticleLaneRows(block, rows);
        int32_t* index = ParticleLaneIndices(block);
        for (size_t k = 0; k < 4; ++k)
        {
            const size_t i = first + 4 * b + k;
            if (i < end)
            {
                index[k] = int32_t(i);
                WriteParticleLane(rows, k, lane(i, k), toWorld);
                continue;
            }
            index[k] = int32_t(end);
            for (float* row : rows)
                row[k] = row[0];
        }
    }
}
