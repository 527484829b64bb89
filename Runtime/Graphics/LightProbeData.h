#pragma once
// The baked light probes of a scene as lighting reads them: probe positions
// with a tetrahedralization of them (inner tetrahedra, and open outer cells
// that extrude the hull's faces along per-probe hull rays, so that every
// point of space lies in exactly one cell), the probe sets, and the search
// that finds the cell holding a point with its interpolation weights.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

// A 3x4 matrix kept column by column: element (row r, column c) at r + 3c.
struct Matrix3x4f
{
    float m_Data[12] = {};

    float& Get(int row, int column) { return m_Data[row + 3 * column]; }
    float Get(int row, int column) const { return m_Data[row + 3 * column]; }

    // Stored row by row: e<row><column>.
    static const char* GetTypeString() { return "Matrix3x4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13", "e20", "e21", "e22", "e23"};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row * 4 + column]);
    }
};

// One cell of the tetrahedralization. An inner tetrahedron has four probes
// and maps p - probe 3 to the first three weights through the matrix's 3x3
// part. An outer cell (indices[3] negative: -1 a cubic cell, any other
// negative value a quadratic one) has the three probes of a hull face, whose
// normal (B - A) x (C - A) points inwards; its matrix gives the coefficients
// of the polynomial in the extrusion t as affine functions of the point.
// Neighbour k lies opposite vertex k; an outer cell's neighbour 3 is the
// inner tetrahedron across its hull face, 0-2 the adjacent outer cells.
struct Tetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {0, 0, 0, 0};
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    static constexpr uint64_t kMinimumSerializedSize = 80;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{kMemDynamicArray};
    // One per probe, or none.
    dynamic_array<Vector3f> m_HullRays{kMemDynamicArray};

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A set of probes baked together: its content hash, its first probe and its probe count.
struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    static constexpr uint64_t kMinimumSerializedSize = 24;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The occlusion a probe stores for up to four lights: the light's probe
// index (negative: no light), its occlusion and the shadow-mask channel
// (0-3, else none) the occlusion goes to.
struct LightProbeOcclusion
{
    int32_t m_ProbeOcclusionLightIndex[4] = {-1, -1, -1, -1};
    float m_Occlusion[4] = {1, 1, 1, 1};
    int8_t m_OcclusionMaskChannel[4] = {-1, -1, -1, -1};

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    // Three stored counts.
    static constexpr uint64_t kMinimumSerializedSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(LightProbeOcclusion) == 36, "nine 4-byte values per probe");

// One pair of the map of probe sets left out of the tetrahedralization.
struct ProbeSetHashIndex
{
    Hash128 first;
    int32_t second = 0;

    static const char* GetTypeString() { return "pair"; }
    static constexpr uint64_t kMinimumSerializedSize = 20;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A probe set's hash with the set's place among the probes.
struct ProbeSetLookupEntry
{
    Hash128 key;
    ProbeSetIndex index;
};
using ProbeSetLookup = dynamic_array<ProbeSetLookupEntry>;

struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{kMemGI};
    // Its length is the probe count.
    dynamic_array<Vector3f> m_Positions{kMemGI};
    // The probe sets left out of the tetrahedralization, sorted by hash.
    dynamic_array<ProbeSetHashIndex> m_NonTetrahedralizedProbeSetIndexMap{kMemGI};

    uint32_t GetProbeCount() const { return static_cast<uint32_t>(m_Positions.size()); }
    uint32_t GetTetrahedronCount() const { return static_cast<uint32_t>(m_Tetrahedralization.m_Tetrahedra.size()); }

    static const char* GetTypeString() { return "LightProbeData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Where a position lies among the probes: the cell's weights, the cell (-1 none) and whether the weights hold.
struct LightProbeCoordinates
{
    float weights[4] = {0, 0, 0, 0};
    // -1: none.
    int32_t tetrahedronIndex = -1;
    int32_t isValid = 0;
};

// Null when the data is consistent: every tetrahedron's indices name probes
// (only indices[3] may be negative) and its neighbours name tetrahedra, the
// hull rays are one per probe or none. The message says what is wrong.
const char* FindLightProbeDataFault(const LightProbeData& data);

// Walks from the hint cell (restarting at 0 when the hint is out of range)
// to the cell whose weights are all >= 0, at most one step per cell, and
// stops early when the walk returns to the cell it left a step before. The
// weights written and the hint are those of the last cell evaluated. The
// data must be consistent and hold tetrahedra.
void FindTetrahedron(const LightProbeData& data, const Vector3f& position, int32_t& tetrahedronHint, LightProbeCoordinates& out);

// The extrusion t of a point in an outer cell: the root of t^3 + a t^2 + b t + c
// that is the smallest non-negative one (the largest root when none is).
double SolveOuterCellCubic(double a, double b, double c);
// The root of a t^2 + b t + c of a quadratic cell (0 where there is none).
double SolveOuterCellQuadratic(double a, double b, double c);
// p = w0 a + w1 b + w2 c in the triangle's plane.
void BarycentricCoordinates(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float out[3]);

// One entry per probe set in stored order, sorted by hash.
void BuildProbeSetLookup(const LightProbeData& data, ProbeSetLookup& lookup);
// The first probe of the set with the hash; -1 when there is none.
int32_t FindProbeSetOffset(const ProbeSetLookup& lookup, const Hash128& hash);
