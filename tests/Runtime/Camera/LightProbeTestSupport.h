#pragma once
// Hand-made light-probe sets for the light-probe suites: a tetrahedralization
// built from probe positions and their inner tetrahedra (each tetrahedron's
// inverse matrix, the neighbours across shared faces, one outer cell per hull
// face with its inward winding, extrusion polynomial and neighbours, and
// hull rays along the averaged outward face normals), and the five-probe
// double pyramid the suites share.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Graphics/LightProbeData.h"

namespace LightProbeTesting
{
// The matrix whose 3x3 part inverts the one with columns a, b, c.
inline void SetInverseOfColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c, Matrix3x4f& out)
{
    const float inverse = 1.0f / Dot(a, Cross(b, c));
    const Vector3f rows[3] = {Cross(b, c) * inverse, Cross(c, a) * inverse, Cross(a, b) * inverse};
    for (int r = 0; r < 3; ++r)
    {
        out.Get(r, 0) = rows[r].x;
        out.Get(r, 1) = rows[r].y;
        out.Get(r, 2) = rows[r].z;
        out.Get(r, 3) = 0.0f;
    }
}

inline void SetAffineRow(Matrix3x4f& m, int row, const Vector3f& linear, float constant, float scale)
{
    m.Get(row, 0) = linear.x * scale;
    m.Get(row, 1) = linear.y * scale;
    m.Get(row, 2) = linear.z * scale;
    m.Get(row, 3) = constant * scale;
}

// The outer cell's polynomial in t of det[B' - A', C' - A', p - A'] with
// X' = X + t R_X, as affine rows of p: monic for a cubic cell, as it comes
// for a quadratic one (its rays parallel, so the cubic term vanishes).
inline void SetOuterCellMatrix(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& ra, const Vector3f& rb,
                               const Vector3f& rc, bool cubic, Matrix3x4f& out)
{
    const Vector3f u0 = b - a, u1 = rb - ra, v0 = c - a, v1 = rc - ra;
    const Vector3f x0 = Cross(u0, v0), x1 = Cross(u0, v1) + Cross(u1, v0), x2 = Cross(u1, v1);
    const float k3 = -Dot(x2, ra);
    const float scale = cubic ? 1.0f / k3 : 1.0f;
    SetAffineRow(out, 0, x2, -Dot(x2, a) - Dot(x1, ra), scale);
    SetAffineRow(out, 1, x1, -Dot(x1, a) - Dot(x0, ra), scale);
    SetAffineRow(out, 2, x0, -Dot(x0, a), scale);
}

struct TetrahedralizationOptions
{
    // indices[3] of the outer cells: -1 cubic, -2 quadratic.
    int32_t outerKind = -1;
    // Every hull ray along this direction instead of the averaged normals (quadratic cells).
    const Vector3f* parallelRay = nullptr;
};

inline LightProbeData MakeTetrahedralization(const std::vector<Vector3f>& positions, const std::vector<std::array<int32_t, 4>>& inner,
                                             const TetrahedralizationOptions& options = TetrahedralizationOptions())
{
    LightProbeData data;
    for (const Vector3f& p : positions)
        data.m_Positions.push_back(p);
    dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    std::map<std::array<int32_t, 3>, std::vector<std::pair<int32_t, int32_t>>> faces;
    for (size_t t = 0; t < inner.size(); ++t)
    {
        Tetrahedron cell;
        for (int k = 0; k < 4; ++k)
            cell.indices[k] = inner[t][k];
        const Vector3f& v3 = positions[inner[t][3]];
        SetInverseOfColumns(positions[inner[t][0]] - v3, positions[inner[t][1]] - v3, positions[inner[t][2]] - v3, cell.matrix);
        cells.push_back(cell);
        for (int k = 0; k < 4; ++k)
        {
            std::array<int32_t, 3> key;
            for (int i = 0, n = 0; i < 4; ++i)
                if (i != k)
                    key[n++] = inner[t][i];
            std::sort(key.begin(), key.end());
            faces[key].push_back({int32_t(t), k});
        }
    }
    // Hull faces wound so that (B - A) x (C - A) points at the tetrahedron's fourth probe.
    struct HullFace
    {
        int32_t vertices[3];
        int32_t tetrahedron;
    };
    std::vector<HullFace> hull;
    for (const auto& [key, owners] : faces)
    {
        if (owners.size() == 2)
        {
            cells[owners[0].first].neighbors[owners[0].second] = owners[1].first;
            cells[owners[1].first].neighbors[owners[1].second] = owners[0].first;
            continue;
        }
        const auto [t, k] = owners[0];
        HullFace face{{key[0], key[1], key[2]}, t};
        const Vector3f& a = positions[face.vertices[0]];
        if (Dot(Cross(positions[face.vertices[1]] - a, positions[face.vertices[2]] - a), positions[inner[t][k]] - a) < 0.0f)
            std::swap(face.vertices[1], face.vertices[2]);
        cells[t].neighbors[k] = int32_t(inner.size() + hull.size());
        hull.push_back(face);
    }
    dynamic_array<Vector3f>& rays = data.m_Tetrahedralization.m_HullRays;
    rays.resize_filled(positions.size(), Vector3f(0, 0, 0));
    for (const HullFace& face : hull)
    {
        const Vector3f& a = positions[face.vertices[0]];
        const Vector3f inward = Cross(positions[face.vertices[1]] - a, positions[face.vertices[2]] - a);
        for (int32_t v : face.vertices)
            rays[v] = rays[v] - inward * (1.0f / Magnitude(inward));
    }
    for (Vector3f& ray : rays)
        ray = options.parallelRay ? *options.parallelRay : (SqrMagnitude(ray) > 0.0f ? ray * (1.0f / Magnitude(ray)) : ray);
    // Outer cells across each hull edge.
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> edges;
    for (size_t h = 0; h < hull.size(); ++h)
        for (int m = 0; m < 3; ++m)
        {
            const int32_t x = hull[h].vertices[(m + 1) % 3], y = hull[h].vertices[(m + 2) % 3];
            edges[{std::min(x, y), std::max(x, y)}].push_back(int32_t(inner.size() + h));
        }
    for (size_t h = 0; h < hull.size(); ++h)
    {
        const HullFace& face = hull[h];
        const int32_t self = int32_t(inner.size() + h);
        Tetrahedron cell;
        for (int m = 0; m < 3; ++m)
        {
            cell.indices[m] = face.vertices[m];
            const int32_t x = face.vertices[(m + 1) % 3], y = face.vertices[(m + 2) % 3];
            for (int32_t other : edges[{std::min(x, y), std::max(x, y)}])
                if (other != self)
                    cell.neighbors[m] = other;
        }
        cell.indices[3] = options.outerKind;
        cell.neighbors[3] = face.tetrahedron;
        const int32_t* v = face.vertices;
        SetOuterCellMatrix(positions[v[0]], positions[v[1]], positions[v[2]], rays[v[0]], rays[v[1]], rays[v[2]], options.outerKind == -1,
                           cell.matrix);
        cells.push_back(cell);
    }
    return data;
}

// Two tetrahedra on the face z = 0 between (0,0,0), (1,0,0) and (0,1,0):
// cell 0 reaches up to probe 3 at (0,0,1), cell 1 down to probe 4 at
// (0,0,-1); cells 2-7 are the six outer cells.
inline std::vector<Vector3f> DoublePyramidPositions()
{
    return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
}

inline LightProbeData MakeDoublePyramid(const TetrahedralizationOptions& options = TetrahedralizationOptions())
{
    return MakeTetrahedralization(DoublePyramidPositions(), {{0, 1, 2, 3}, {0, 1, 2, 4}}, options);
}
} // namespace LightProbeTesting
