#pragma once
// The projection a display plug-in hands over: four half-angle tangents
// (left, right, top, bottom) or a whole matrix.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

struct XRProjectionTangents
{
    float left, right, top, bottom;
};

struct XRProjection
{
    enum Kind : int32_t
    {
        kHalfAngles = 0,
        kMatrix = 1,
    };
    int32_t kind;
    union
    {
        XRProjectionTangents tangents;
        Matrix4x4f matrix;
    };
};

// The matrix; tangents all within 1e-4 of zero, or an unknown kind, give the identity.
Matrix4x4f ProjectionToMatrix(const XRProjection& projection, float zNear, float zFar);
bool CompareVector4Approx(const Vector4f& a, const Vector4f& b, float tolerance);
