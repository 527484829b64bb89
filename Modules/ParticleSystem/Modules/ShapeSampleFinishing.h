#pragma once
// The last step of every shape sample, four particles at a time: direction
// and position modifiers, the shape and emitter transforms, the writes into
// the particle buffers and the optional alignment and axis of rotation.
// Include only from .cpp files.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ShapeLaneMath.h"
#include "Modules/ParticleSystem/Modules/ShapeMatrix.h"
#include "Runtime/Math/Matrix3x3.h"

struct ParticleSystemParticles;

// The low byte turns new particles towards their direction, the high byte
// derives their axis of rotation from it.
inline constexpr uint16_t kShapeFinishAlign = 0x0001;
inline constexpr uint16_t kShapeFinishDeriveAxis = 0x0100;

struct ShapeFinishAmounts
{
    float randomDirection;
    float sphericalDirection;
    float randomPosition;
    uint16_t flags;
};

// The group starts at `groupFirst`, a multiple of four; positions end as the
// offsets added to the particles' positions, directions as the blended ones.
void FinishShapeSamples(const Matrix3x3f& emitter, const ShapeMatrix& shape, ParticleSystemParticles& particles, size_t groupFirst,
                        ShapeLaneMath::Vec4x3& positions, ShapeLaneMath::Vec4x3& directions, RandomLanes& random,
                        const ShapeFinishAmounts& amounts);
