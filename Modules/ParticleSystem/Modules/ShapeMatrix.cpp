/*
 * Builds the affine transform of an emission shape from its rotation, scale and position.
 * BuildShapeMatrix turns the Euler angles into half-angle sines and cosines, ShapeRotationColumns
 * makes a quaternion and then three columns of them, and the two scales are applied last.
 */
#include "Modules/ParticleSystem/Modules/ShapeMatrix.h"
#include <cmath>
#include "Modules/ParticleSystem/Modules/ShapeLaneMath.h"
#include "Modules/ParticleSystem/Modules/ShapeModule.h"

void ShapeRotationColumns(const float (&halfSines)[3], const float (&halfCosines)[3], bool normalize, Vector3f (&columns)[3])
{
    const float sa = halfSines[0], ca = halfCosines[0], sb = halfSines[1], cb = halfCosines[1], sc = halfSines[2], cc = halfCosines[2];
    float qx = cb * cc * sa + sb * ca * sc, qy = sb * ca * cc - cb * sa * sc, qz = cb * ca * sc - sb * cc * sa, qw = cb * ca * cc + sb * sa * sc;
    if (normalize)
    {
        const float lengthSquared = qx * qx + qy * qy + qz * qz + qw * qw;
        // A quaternion of almost no length gets x, y and z zeroed here and w set to 1 below, which
        // yields the identity instead of a division by zero.
        const float inverse = lengthSquared > 1e-30f ? 1.0f / std::sqrt(lengthSquared) : 0.0f;
        qx *= inverse;
        qy *= inverse;
        qz *= inverse;
        qw = lengthSquared > 1e-30f ? qw * inverse : 1.0f;
    }
    columns[0] = Vector3f(1.0f - 2.0f * (qy * qy + qz * qz), 2.0f * (qx * qy + qz * qw), 2.0f * (qx * qz - qy * qw));
    columns[1] = Vector3f(2.0f * (qx * qy - qz * qw), 1.0f - 2.0f * (qx * qx + qz * qz), 2.0f * (qy * qz + qx * qw));
    columns[2] = Vector3f(2.0f * (qx * qz + qy * qw), 2.0f * (qy * qz - qx * qw), 1.0f - 2.0f * (qx * qx + qy * qy));
}

ShapeMatrix BuildShapeMatrix(const ShapeModule& shape, const Vector3f& shapeScale)
{
    using math4::float4;
    using math4::Splat;
    // Half angles in turns; lanes x, y, z hold the three axes.
    const float kHalfTurnsPerDegree = 0.017453292f * 0.5f * 0.15915494f;
    // 90 degrees become 0.125 turns, which is the half angle of 45 degrees.
    const float4 halfTurns = math4::Set(shape.m_Rotation.x, shape.m_Rotation.y, shape.m_Rotation.z, 0.0f) * Splat(kHalfTurnsPerDegree);
    float sines[4], cosines[4];
    math4::Store(sines, ShapeLaneMath::SinTurns(halfTurns));
    math4::Store(cosines, ShapeLaneMath::CosTurns(halfTurns));
    Vector3f rotation[3];
    ShapeRotationColumns({sines[0], sines[1], sines[2]}, {cosines[0], cosines[1], cosines[2]}, false, rotation);
    ShapeMatrix matrix;
    const float scale[3] = {shape.m_Scale.x, shape.m_Scale.y, shape.m_Scale.z};
    // m_Scale stretches a whole column, along the shape's own axis, while shapeScale works on the
    // components, along the emitter's axes; swapping them would change any rotated shape.
    for (int j = 0; j < 3; ++j)
        matrix.column[j] = Scale(shapeScale, rotation[j] * scale[j]);
    matrix.translation = Scale(shapeScale, shape.m_Position);
    return matrix;
}
