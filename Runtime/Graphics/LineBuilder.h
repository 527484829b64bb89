#pragma once
// The ribbon of one polyline as one triangle strip. Positions are carried into
// alignment space, offset sideways there in the x-y plane by half the width,
// and carried back into world space. Every point gives a pair of vertices:
// first the one on the negative side (v = 1), then the positive side (v = 0),
// both with the point's colour and u. A rounded corner turns the outer side
// around the point in as many extra pairs as the corner vertex count, the
// inner side staying put; a rounded cap is a half-disc fan of rim vertices
// alternating with the end point (v = 0.5), before the first pair and after
// the last one. Work runs four lanes at a time with polynomial sine, cosine
// and arc tangent.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct LineParameters;

constexpr uint32_t kLineVertexStride = 24;
constexpr uint32_t kLineLitVertexStride = 52;

// Vertices a polyline of pointCount points writes (the point count of a
// looped line includes the first point repeated at its end): 2 per point,
// 2 x corners per corner (pointCount - 1 corners when looped, - 2 when open)
// and 4 x caps + 8 for an open line with caps. 0 below 2 points.
uint64_t LineVertexCount(int32_t pointCount, int32_t cornerVertices, int32_t capVertices, bool loop);

// Writes exactly LineVertexCount vertices of the parameters' layout (24
// bytes: position, colour, u v; 52 with lighting data: position, normal,
// tangent, colour, u v). A looped line reads positions[0] for its last point.
// widthFactors: one per point, or null for 1. Segments shorter than 1e-3
// keep the direction of the last longer one ((1, 0, 0) before any), so no
// vertex is ever NaN. Its working arrays are one temporary block.
void BuildLineGeometry(void* output, const LineParameters& parameters, const Matrix4x4f& alignment, const Matrix4x4f& inverseAlignment,
                       const Vector3f* positions, const float* widthFactors, int32_t pointCount, bool loop, float shadowBias);
