/*
 * Builds the sky's cube and sphere as plain triangle lists on the CPU, without touching the
 * graphics device. The cube is expanded from tables of corners. The sphere starts as eight
 * triangles that SubdivideSkyTriangles and then RefineSkyHorizon replace with finer lists, each
 * round working on the result of the one before. New points go through SkyMidpoint, which keeps
 * them on the unit sphere, and the splits keep the winding.
 */
#include "Runtime/Camera/SkyboxGeometry.h"
#include <cmath>
#include "Runtime/Math/Vector3.h"

namespace
{
constexpr uint32_t kSkyboxWhite = 0xFFFFFFFFu;
constexpr int32_t kSkyboxSubdivisions = 3;
constexpr int32_t kSkyboxHorizonRounds = 2;

// Corners c0 .. c3 of each face; drawn as c0 c1 c2, c0 c2 c3.
const float kSkyboxFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
const float kSkyboxCornerUVs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
// Turns a face's four corners into six vertices; corners 0 and 2 are used twice, as the ends of
// the shared diagonal.
const int32_t kSkyboxFaceCornerOrder[6] = {0, 1, 2, 0, 2, 3};

struct SkyTriangle
{
    Vector3f v[3];
};

Vector3f SkyMidpoint(const Vector3f& a, const Vector3f& b)
{
    // The plain midpoint lies inside the sphere, so it is pushed out to length 1: (1,0,0) and
    // (0,1,0) give (0.5,0.5,0), then about (0.707,0.707,0).
    return Normalize((a + b) * 0.5f);
}

void SubdivideSkyTriangles(dynamic_array<SkyTriangle>& triangles)
{
    // Built in a second list because the first is being walked. Each triangle becomes four, so
    // three rounds take 8 to 32, 128 and 512.
    dynamic_array<SkyTriangle> next(kMemTempAlloc);
    next.reserve(triangles.size() * 4);
    for (const SkyTriangle& t : triangles)
    {
        const Vector3f ab = SkyMidpoint(t.v[0], t.v[1]);
        const Vector3f bc = SkyMidpoint(t.v[1], t.v[2]);
        const Vector3f ca = SkyMidpoint(t.v[2], t.v[0]);
        next.push_back(SkyTriangle{{t.v[0], ab, ca}});
        next.push_back(SkyTriangle{{ab, t.v[1], bc}});
        next.push_back(SkyTriangle{{ca, bc, t.v[2]}});
        next.push_back(SkyTriangle{{ab, bc, ca}});
    }
    triangles.swap(next);
}

// Triangles within |y| <= threshold are split at their apex: the vertex
// opposite the edge whose ends differ least in height.
void RefineSkyHorizon(dynamic_array<SkyTriangle>& triangles, float threshold)
{
    dynamic_array<SkyTriangle> next(kMemTempAlloc);
    next.reserve(triangles.size() * 3);
    for (const SkyTriangle& t : triangles)
    {
        // One vertex outside the band is enough to leave a triangle whole.
        if (std::fabs(t.v[0].y) > threshold || std::fabs(t.v[1].y) > threshold || std::fabs(t.v[2].y) > threshold)
        {
            next.push_back(t);
            continue;
        }
        int32_t apex = 0;
        float smallest = INFINITY;
        for (int32_t i = 0; i < 3; ++i)
        {
            // The edge opposite vertex i. With heights 0, 0 and 0.2 the differences are 0.2, 0.2
            // and 0, so vertex 2 is the apex and the level edge stays unsplit. On a tie the lower
            // index wins.
            const float difference = std::fabs(t.v[(i + 1) % 3].y - t.v[(i + 2) % 3].y);
            if (difference < smallest)
            {
                smallest = difference;
                apex = i;
            }
        }
        // Rotated so that the apex comes first with the winding kept.
        const Vector3f a = t.v[apex];
        const Vector3f b = t.v[(apex + 1) % 3];
        const Vector3f c = t.v[(apex + 2) % 3];
        const Vector3f ab = SkyMidpoint(a, b);
        const Vector3f ac = SkyMidpoint(a, c);
        next.push_back(SkyTriangle{{a, ab, ac}});
        // Below the new apex triangle a four-sided piece remains. It is cut along its shorter
        // diagonal, which avoids thin slivers; squared lengths compare the same as lengths.
        if (SqrMagnitude(ab - c) < SqrMagnitude(b - ac))
        {
            next.push_back(SkyTriangle{{ab, b, c}});
            next.push_back(SkyTriangle{{ab, c, ac}});
        }
        else
        {
            next.push_back(SkyTriangle{{ab, b, ac}});
            next.push_back(SkyTriangle{{b, c, ac}});
        }
    }
    triangles.swap(next);
}
} // namespace

void BuildSkyboxCubeVertices(SkyboxCubeVertex (&out)[kSkyboxCubeVertexCount])
{
    for (int32_t face = 0; face < 6; ++face)
    {
        for (int32_t i = 0; i < 6; ++i)
        {
            const int32_t corner = kSkyboxFaceCornerOrder[i];
            SkyboxCubeVertex& v = out[face * 6 + i];
            for (int32_t k = 0; k < 3; ++k)
                v.position[k] = kSkyboxFaceCorners[face][corner][k];
            v.color = kSkyboxWhite;
            v.uv[0] = kSkyboxCornerUVs[corner][0];
            v.uv[1] = kSkyboxCornerUVs[corner][1];
        }
    }
}

void BuildSkyboxSphereVertices(dynamic_array<SkyboxSphereVertex>& out)
{
    dynamic_array<SkyTriangle> triangles(kMemTempAlloc);
    // One triangle per octant, wound outwards.
    for (int32_t octant = 0; octant < 8; ++octant)
    {
        const float sx = (octant & 1) ? -1.0f : 1.0f;
        const float sy = (octant & 2) ? -1.0f : 1.0f;
        const float sz = (octant & 4) ? -1.0f : 1.0f;
        const Vector3f x(sx, 0, 0), y(0, sy, 0), z(0, 0, sz);
        // Each negative sign mirrors the triangle and turns its winding round, so an odd number of
        // them is made up for by swapping y and z. Octant 1 has only x negative and is stored as
        // x, z, y.
        if (sx * sy * sz > 0.0f)
            triangles.push_back(SkyTriangle{{x, y, z}});
        else
            triangles.push_back(SkyTriangle{{x, z, y}});
    }
    for (int32_t round = 0; round < kSkyboxSubdivisions; ++round)
        SubdivideSkyTriangles(triangles);
    // The second band is half as high, so triangles near the horizon can be split twice.
    for (int32_t round = 0; round < kSkyboxHorizonRounds; ++round)
        RefineSkyHorizon(triangles, std::ldexp(1.0f, -(round + 1)));
    out.clear();
    out.reserve(triangles.size() * 3);
    for (const SkyTriangle& t : triangles)
    {
        for (const Vector3f& p : t.v)
        {
            SkyboxSphereVertex v;
            // On a unit sphere around the origin a point is also its own direction.
            v.position[0] = v.uv[0] = p.x;
            v.position[1] = v.uv[1] = p.y;
            v.position[2] = v.uv[2] = p.z;
            v.color = kSkyboxWhite;
            out.push_back(v);
        }
    }
}
