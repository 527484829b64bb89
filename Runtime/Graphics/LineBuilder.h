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
#include "Runtime/Math/Color.h"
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

// The pieces BuildLineGeometry is made of, for callers that lay out their
// own strips (particle trails): the points carried into line space with
// their distances and sides, and single vertices in the two layouts.
namespace LineBuilder
{
// One prepared polyline; its arrays live in one TempAlloc block owned by
// the record.
class Line
{
public:
    Line() = default;
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    int32_t count = 0;
    bool loop = false;
    // Line space, the point's distance from the previous one (0 for the
    // first), its side: the unit x-y perpendicular of the segment arriving at
    // it (the first point takes the first segment's), pointing to the strip's
    // v = 1 edge; and its joint: the unit mean of the sides of the segments
    // on either side, pointing to the v = 0 edge. Segments too short to have
    // a direction keep the last usable one's.
    const float* x = nullptr;
    const float* y = nullptr;
    const float* z = nullptr;
    const float* distance = nullptr;
    const float* sideX = nullptr;
    const float* sideY = nullptr;
    const float* jointX = nullptr;
    const float* jointY = nullptr;

private:
    friend void PreparePoints(Line&, float&, const Matrix4x4f&, const Vector3f*, int32_t);
    void* m_Block = nullptr;
};

// Carries count points (at least 2) by toLineSpace and fills the line; the
// total length is the sum of the distances, at least 1e-6 for a two-point
// line. Fewer than 2 points leave the line empty.
void PreparePoints(Line& line, float& totalLength, const Matrix4x4f& toLineSpace, const Vector3f* points, int32_t count);

// One vertex at m x (point, 1): 24 bytes (position, colour, u, v), or 52 with
// the normal (m's third column) and the tangent (m's first column x side.y -
// second column x side.x, w 1) after the position. Returns the next vertex.
uint8_t* WriteVertex(uint8_t* cursor, const Matrix4x4f& m, const Vector3f& point, ColorRGBA color, float u, float v);
uint8_t* WriteLitVertex(uint8_t* cursor, const Matrix4x4f& m, const Vector3f& point, ColorRGBA color, float u, float sideX, float sideY,
                        float v);
} // namespace LineBuilder
