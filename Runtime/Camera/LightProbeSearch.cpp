// The light-probe cell search: inner tetrahedra give barycentric weights
// through their matrices; outer cells extrude their hull face along the
// probes' hull rays until the face's plane passes through the point and
// weigh the point in the extruded triangle. The walk steps to the neighbour
// opposite the smallest weight.
#include <algorithm>
#include <cmath>
#include "Runtime/Graphics/LightProbeData.h"

namespace
{
// 2 pi and 4 pi as floats.
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kFourPi = 12.566370964050293;
constexpr double kQuadraticEpsilon = 1e-5;

// The cube root of the magnitude, negated when the value is not positive.
double SignedCubeRoot(double value)
{
    const double root = std::cbrt(std::fabs(value));
    return value > 0.0 ? root : -root;
}

void InnerWeights(const Tetrahedron& cell, const Vector3f* positions, const Vector3f& p, float weights[4])
{
    const Vector3f d = p - positions[cell.indices[3]];
    const Matrix3x4f& m = cell.matrix;
    weights[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
    weights[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
    weights[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
    weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
}

float AffineRow(const Matrix3x4f& m, int row, const Vector3f& p)
{
    return m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
}

void OuterWeights(const Tetrahedron& cell, const LightProbeData& data, const Vector3f& p, float weights[4])
{
    const Vector3f* positions = data.m_Positions.data();
    const Vector3f& a = positions[cell.indices[0]];
    const Vector3f& b = positions[cell.indices[1]];
    const Vector3f& c = positions[cell.indices[2]];
    if (Dot(p - a, Cross(b - a, c - a)) > 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        return;
    }
    const double ca = AffineRow(cell.matrix, 0, p);
    const double cb = AffineRow(cell.matrix, 1, p);
    const double cc = AffineRow(cell.matrix, 2, p);
    const float t = static_cast<float>(cell.indices[3] == -1 ? SolveOuterCellCubic(ca, cb, cc) : SolveOuterCellQuadratic(ca, cb, cc));
    // Without hull rays the face stays where it is.
    const dynamic_array<Vector3f>& rays = data.m_Tetrahedralization.m_HullRays;
    const bool hasRays = !rays.empty();
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    const Vector3f extrudedA = a + (hasRays ? rays[cell.indices[0]] : zero) * t;
    const Vector3f extrudedB = b + (hasRays ? rays[cell.indices[1]] : zero) * t;
    const Vector3f extrudedC = c + (hasRays ? rays[cell.indices[2]] : zero) * t;
    BarycentricCoordinates(extrudedA, extrudedB, extrudedC, p, weights);
    weights[3] = 0.0f;
}

// Lexicographic on the two 64-bit halves, first half first.
bool HashLess(const Hash128& x, const Hash128& y)
{
    return x.u64[0] != y.u64[0] ? x.u64[0] < y.u64[0] : x.u64[1] < y.u64[1];
}

// The neighbour to step to: opposite the smallest weight, earlier weights winning only when strictly smaller.
int StepVertex(const float w[4])
{
    if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
        return 0;
    if (w[1] < w[2] && w[1] < w[3])
        return 1;
    if (w[2] < w[3])
        return 2;
    return 3;
}
} // namespace

double SolveOuterCellCubic(double a, double b, double c)
{
    const double s = a / 3.0;
    const double q3 = b / 3.0 - s * s;
    const double r2 = s * s * s - s * b / 2.0 + c / 2.0;
    const double d = q3 * q3 * q3 + r2 * r2;
    if (d > 0.0)
    {
        double u = SignedCubeRoot(std::sqrt(d) - r2);
        // With q3 = 0 and r2 > 0 that root is 0; the other cube root term is the one to divide by.
        if (u == 0.0)
            u = SignedCubeRoot(-std::sqrt(d) - r2);
        return u - s - q3 / u;
    }
    const double m = std::sqrt(-q3 * q3 * q3);
    // A triple root.
    if (m == 0.0)
        return -s;
    const double phi = std::acos(std::clamp(-r2 / m, -1.0, 1.0));
    const double k = 2.0 * std::cbrt(m);
    const double roots[3] = {k * std::cos(phi / 3.0) - s, k * std::cos((phi + kTwoPi) / 3.0) - s, k * std::cos((phi + kFourPi) / 3.0) - s};
    double smallestNonNegative = INFINITY;
    double largest = -INFINITY;
    for (double root : roots)
    {
        if (root >= 0.0 && root < smallestNonNegative)
            smallestNonNegative = root;
        largest = std::max(largest, root);
    }
    return std::isinf(smallestNonNegative) ? largest : smallestNonNegative;
}

double SolveOuterCellQuadratic(double a, double b, double c)
{
    if (std::fabs(a) < kQuadraticEpsilon)
        return std::fabs(b) > kQuadraticEpsilon ? -c / b : 0.0;
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0)
        return 0.0;
    return (std::sqrt(discriminant) - b) / (2.0 * a);
}

void BarycentricCoordinates(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float out[3])
{
    const Vector3f e0 = b - a, e1 = c - a, d = p - a;
    const float d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1), d20 = Dot(d, e0), d21 = Dot(d, e1);
    const float denominator = d00 * d11 - d01 * d01;
    out[1] = (d11 * d20 - d01 * d21) / denominator;
    out[2] = (d00 * d21 - d01 * d20) / denominator;
    out[0] = 1.0f - out[1] - out[2];
}

const char* FindLightProbeDataFault(const LightProbeData& data)
{
    const int64_t probes = data.GetProbeCount();
    const int64_t cells = data.GetTetrahedronCount();
    const size_t rays = data.m_Tetrahedralization.m_HullRays.size();
    if (rays != 0 && int64_t(rays) != probes)
        return "the hull rays are not one per probe";
    for (const Tetrahedron& cell : data.m_Tetrahedralization.m_Tetrahedra)
    {
        for (int k = 0; k < 4; ++k)
        {
            const int32_t index = cell.indices[k];
            if ((index < 0 && k < 3) || index >= probes)
                return "a tetrahedron names a probe that does not exist";
            if (cell.neighbors[k] < 0 || cell.neighbors[k] >= cells)
                return "a tetrahedron names a neighbour that does not exist";
        }
    }
    return nullptr;
}

void FindTetrahedron(const LightProbeData& data, const Vector3f& position, int32_t& tetrahedronHint, LightProbeCoordinates& out)
{
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    const int32_t count = static_cast<int32_t>(cells.size());
    if (tetrahedronHint < 0 || tetrahedronHint >= count)
        tetrahedronHint = 0;
    int32_t current = tetrahedronHint;
    int32_t previous = -1;
    int32_t beforePrevious = -1;
    float weights[4] = {0, 0, 0, 0};
    for (int32_t step = 0; step < count; ++step)
    {
        const Tetrahedron& cell = cells[current];
        if (cell.indices[3] >= 0)
            InnerWeights(cell, data.m_Positions.data(), position, weights);
        else
            OuterWeights(cell, data, position, weights);
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            break;
        // Back where the walk was two steps ago: it would only oscillate.
        if (current == beforePrevious)
            break;
        // The last cell evaluated keeps its weights.
        if (step + 1 == count)
            break;
        beforePrevious = previous;
        previous = current;
        current = cell.neighbors[StepVertex(weights)];
    }
    tetrahedronHint = current;
    std::copy(weights, weights + 4, out.weights);
}

void BuildProbeSetLookup(const LightProbeData& data, ProbeSetLookup& lookup)
{
    lookup.clear();
    lookup.reserve(data.m_ProbeSets.size());
    for (const ProbeSetIndex& set : data.m_ProbeSets)
        lookup.push_back(ProbeSetLookupEntry{set.m_Hash, set});
    // Sets of one hash keep their stored order.
    std::stable_sort(lookup.begin(), lookup.end(), [](const ProbeSetLookupEntry& x, const ProbeSetLookupEntry& y) { return HashLess(x.key, y.key); });
}

int32_t FindProbeSetOffset(const ProbeSetLookup& lookup, const Hash128& hash)
{
    const ProbeSetLookupEntry* found =
        std::lower_bound(lookup.begin(), lookup.end(), hash, [](const ProbeSetLookupEntry& entry, const Hash128& key) { return HashLess(entry.key, key); });
    return found != lookup.end() && found->key == hash ? found->index.m_Offset : -1;
}
