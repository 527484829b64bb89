#pragma once
// Corners of view frustums and their slices, and the screen bounds of a light's outline.
// Pure functions: any thread, no allocation.
#include <cstdint>

struct Vector3f;
struct Matrix4x4f;
struct MinMaxAABB;

// Corner order: 0 (-,-,-), 1 (+,-,-), 2 (+,+,-), 3 (-,+,-), 4..7 the same on the far face.
// clipToWorld maps clip space to world space; a corner whose w is within 1e-7 of zero is the origin.
void ComputeFrustumCorners(const Matrix4x4f& clipToWorld, Vector3f outCorners[8]);
// The slice between fractions a and b of the way from the near face to the far face.
void LerpFrustumCorners(const Vector3f corners[8], float a, float b, Vector3f outCorners[8]);
// A sphere holding corners 0, 3, 5 and 7 of a slice.
void FrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// The apex M(0, 0, 0) then the square (+-s, +-s, depth), s = depth / divisor, counter-clockwise.
void SquareCornersAtDepth(const Matrix4x4f& matrix, float depth, float divisor, Vector3f outPoints[5]);

const int kProjectedPolygonsMaxPolygons = 8;
const int kProjectedPolygonsMaxVertices = 64;

// Bounds in normalised device coordinates of polygons (vertexCounts[i] points each, read in
// turn from points) clipped to w >= 0 and z + w >= 0, clamped to the clip cube; empty when they
// fall wholly outside it. More than kProjectedPolygonsMaxPolygons polygons, or more than
// kProjectedPolygonsMaxVertices vertices after clipping, give false with the empty box.
bool ProjectedPolygonsBounds(const Vector3f* points, const uint8_t* vertexCounts, int polygonCount,
                             const Matrix4x4f& worldToClip, MinMaxAABB& outBounds);
