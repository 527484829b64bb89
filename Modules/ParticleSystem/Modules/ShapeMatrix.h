#pragma once
// The transform from a shape's own space to the emitter's: the shape's
// rotation and scale, its offset, and the emitter's shape scale over both.
#include "Runtime/Math/Vector3.h"

class ShapeModule;

struct ShapeMatrix
{
    Vector3f column[3];
    Vector3f translation;

    Vector3f MultiplyPoint(const Vector3f& p) const
    {
        return column[0] * p.x + column[1] * p.y + column[2] * p.z + translation;
    }
};

// The rotation of Euler angles applied Z, then X, then Y, as columns, from
// the sines and cosines of the half angles (x, y, z); with normalize the
// quaternion is made unit first, a degenerate one giving the identity.
void ShapeRotationColumns(const float (&halfSines)[3], const float (&halfCosines)[3], bool normalize, Vector3f (&columns)[3]);

// Columns shapeScale * R(m_Rotation) * m_Scale per axis, translation
// shapeScale * m_Position; R applies Z, then X, then Y, from the fast
// sine and cosine of the half angles.
ShapeMatrix BuildShapeMatrix(const ShapeModule& shape, const Vector3f& shapeScale);
