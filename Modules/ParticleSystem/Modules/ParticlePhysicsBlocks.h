#pragma once
// The particles of a range as the 2D physics takes them: blocks of four
// lanes in world space, each lane's previous position one step back along
// its velocity and its radius its size. The lanes after the range's end pad
// the last block with the last particle and an index equal to the end.
#include <cstddef>
#include "Runtime/Math/Vector3.h"

struct Matrix4x4f;
struct ParticleCollisionBlock2D;
struct ParticleStepContext;

inline size_t ParticleBlockCount(size_t from, size_t to)
{
    return to > from ? (to - from + 3) / 4 : 0;
}

// One block every stride bytes from first (a collision block starts each record).
void BuildParticleCollisionBlocks(const ParticleStepContext& context, size_t from, size_t to, float step, ParticleCollisionBlock2D* first,
                                  size_t stride);

// Null in world simulation space; else the matrices between simulation space and world space.
const Matrix4x4f* ParticleSimulationToWorld(const ParticleStepContext& context);
const Matrix4x4f* ParticleWorldToSimulation(const ParticleStepContext& context);
