/*
 * Turns four sampled positions and directions at a time into particle data. FinishShapeSamples
 * blends the directions, offsets the positions, applies the shape matrix and then the emitter
 * matrix, and writes position and velocity. The flags then decide whether AlignToDirection and
 * DeriveAxisOfRotation run on what those steps left in directions and positions, so the order of
 * the steps matters. Whole groups are written, so the particle buffers need room up to groupFirst
 * + 3.
 */
#include "Modules/ParticleSystem/Modules/ShapeSampleFinishing.h"
#include <utility>
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace ShapeFinishingDetail
{
using ShapeLaneMath::Vec4x3;
using math4::float4;
using math4::Splat;

Vec4x3 TransformByColumns(const Vector3f (&column)[3], const Vec4x3& v)
{
    return {Splat(column[0].x) * v.x + Splat(column[1].x) * v.y + Splat(column[2].x) * v.z,
            Splat(column[0].y) * v.x + Splat(column[1].y) * v.y + Splat(column[2].y) * v.z,
            Splat(column[0].z) * v.x + Splat(column[1].z) * v.y + Splat(column[2].z) * v.z};
}

Vec4x3 TransformEmitter(const Matrix3x3f& m, const Vec4x3& v)
{
    const Vector3f columns[3] = {m.GetColumn(0), m.GetColumn(1), m.GetColumn(2)};
    return TransformByColumns(columns, v);
}

Vec4x3 Blend(const Vec4x3& from, const Vec4x3& to, float amount)
{
    const float4 t = Splat(amount);
    return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
}

void AddTo(float* channel, float4 value)
{
    math4::Store(channel, math4::Load(channel) + value);
}

void AlignToDirection(ParticleSystemParticles& p, size_t first, const Vec4x3& d)
{
    float dx[4], dy[4], dz[4];
    math4::Store(dx, d.x);
    math4::Store(dy, d.y);
    math4::Store(dz, d.z);
    for (int lane = 0; lane < 4; ++lane)
    {
        const float h = dx[lane] * dx[lane] + dz[lane] * dz[lane];
        float s = dy[lane];
        float c = 0.0f;
        // A direction almost straight up or down has no heading in the XZ plane, so s and c keep
        // their starting values and nothing is divided by a length near zero.
        if (h > 1e-30f)
        {
            const float length = std::sqrt(h);
            s = -dx[lane] / length;
            c = dz[lane] / length;
        }
        // With a heading, k comes out as the horizontal length: (0.6, 0, 0.8) gives s = -0.6, c =
        // 0.8 and k = 0.64 + 0.36 = 1. Both angles are added to the rotation the particle already
        // has.
        const float k = dz[lane] * c - dx[lane] * s;
        p.rotation[0][first + lane] += ShapeLaneMath::Atan2Lane(-dy[lane], k);
        p.rotation[1][first + lane] += ShapeLaneMath::Atan2Lane(-s, -c);
    }
}

// Perpendicular to v in the XY plane when long enough, else from the offset,
// else up.
void DeriveAxisOfRotation(ParticleSystemParticles& p, size_t first, const Vec4x3& d, const Vec4x3& offset)
{
    float values[4][4];
    math4::Store(values[0], d.x);
    math4::Store(values[1], d.y);
    math4::Store(values[2], offset.x);
    math4::Store(values[3], offset.y);
    for (int lane = 0; lane < 4; ++lane)
    {
        Vector3f axis(0.0f, 1.0f, 0.0f);
        for (const auto& [vx, vy] : {std::pair{-values[1][lane], values[0][lane]}, std::pair{-values[3][lane], values[2][lane]}})
        {
            const float lengthSquared = vx * vx + vy * vy;
            // A candidate no longer than 0.1 is skipped: d = (0.05, 0, 1) gives 0.0025 and falls
            // through to the offset, while (0.6, 0.8, 0) gives the axis (-0.8, 0.6, 0).
            if (lengthSquared > 0.01f)
            {
                const float length = std::sqrt(lengthSquared);
                axis = Vector3f(vx / length, vy / length, 0.0f);
                break;
            }
        }
        for (int a = 0; a < 3; ++a)
            p.axisOfRotation[a][first + lane] = (&axis.x)[a];
    }
}
} // namespace ShapeFinishingDetail

void FinishShapeSamples(const Matrix3x3f& emitter, const ShapeMatrix& shape, ParticleSystemParticles& particles, size_t groupFirst,
                        ShapeLaneMath::Vec4x3& positions, ShapeLaneMath::Vec4x3& directions, RandomLanes& random,
                        const ShapeFinishAmounts& amounts)
{
    using namespace ShapeFinishingDetail;
    directions = ShapeLaneMath::NormalizeOrForward(directions);
    if (amounts.randomDirection > 0.0f)
        directions = Blend(directions, ShapeLaneMath::DrawUnitVector(random), amounts.randomDirection);
    // Must come before the random offset and the transforms, because the outward direction is
    // taken from the sampled position in the shape's own space.
    if (amounts.sphericalDirection > 0.0f)
        directions = Blend(directions, ShapeLaneMath::NormalizeOrForward(positions), amounts.sphericalDirection);
    if (amounts.randomPosition > 0.0f)
    {
        const Vec4x3 offset = ShapeLaneMath::DrawUnitVector(random);
        const float4 length = Splat(amounts.randomPosition);
        positions = {positions.x + offset.x * length, positions.y + offset.y * length, positions.z + offset.z * length};
    }
    // The translation is added before the emitter matrix, so the emitter transforms it too.
    Vec4x3 shaped = TransformByColumns(shape.column, positions);
    shaped = {shaped.x + Splat(shape.translation.x), shaped.y + Splat(shape.translation.y), shaped.z + Splat(shape.translation.z)};
    positions = TransformEmitter(emitter, shaped);
    AddTo(&particles.position[0][groupFirst], positions.x);
    AddTo(&particles.position[1][groupFirst], positions.y);
    AddTo(&particles.position[2][groupFirst], positions.z);

    // Normalised between the two matrices: scale in the shape matrix does not change the speed,
    // scale in the emitter matrix does. The translation is left out because it has no meaning for
    // a direction. Velocity is overwritten, while position is added to.
    const Vec4x3 velocity = TransformEmitter(emitter, ShapeLaneMath::NormalizeOrForward(TransformByColumns(shape.column, directions)));
    math4::Store(&particles.velocity[0][groupFirst], velocity.x);
    math4::Store(&particles.velocity[1][groupFirst], velocity.y);
    math4::Store(&particles.velocity[2][groupFirst], velocity.z);

    // The directions passed on here are the blended ones, before either matrix; positions already
    // hold the transformed offsets.
    if (particles.uses3DRotation && (amounts.flags & 0xFF) != 0)
        AlignToDirection(particles, groupFirst, directions);
    if (particles.usesAxisOfRotation && (amounts.flags >> 8) != 0)
        DeriveAxisOfRotation(particles, groupFirst, directions, positions);
}
