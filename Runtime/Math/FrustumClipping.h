#pragma once
// Clipping polygons by planes, and the part of a camera frustum inside the scene bounds swept
// away from a directional light (the region whose casters can shadow what the camera sees).
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

struct Plane;
struct MinMaxAABB;

// A caller-owned vertex buffer; writes past m_Capacity are refused and set m_Overflowed.
struct ClipVertexBuffer
{
    Vector3f* m_Data;
    int m_Count;
    int m_Capacity;
    bool m_Overflowed;
};

// Sutherland-Hodgman: writes the part of the polygon on the inner side of the plane to out
// (from out.m_Count = 0) and appends each new crossing point to cuts. Polygons of two or fewer
// vertices give nothing. True when the clipped polygon has vertices.
bool ClipPolygonAgainstPlane(int vertexCount, const Vector3f* vertices, const Plane& plane, ClipVertexBuffer& out,
                             ClipVertexBuffer& cuts);

const int kFrustumClipMaxPolygons = 128;
const int kFrustumClipMaxVertices = 256;
const int kFrustumClipMaxCutPoints = 255;

// Clips the frustum (corners in frustum order) to the box, then appends each remaining vertex r
// and, when the ray r - direction * t (t >= 0) meets the box, the point where it leaves it.
// False with out cleared when a working limit above would be passed; true otherwise (out may
// then be empty when the frustum misses the box).
bool ClipFrustumToBoxAndExtrude(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                dynamic_array<Vector3f>& out);
