#pragma once
// The kit's meshes: convex hulls and triangle meshes, cooked from points and
// triangles, written to and read from our own cooked format, and shared by
// the shapes that use them. A mesh lives while its maker holds it or a shape
// uses it; each of those lets go with Release.
//
// Cooked format (little-endian): magic "QKCM", version, kind (1 convex,
// 2 triangles), flags, vertex count, triangle count, the vertices (three
// floats each), for triangle meshes the triangles (three u32 indices each)
// and the source triangle of each, then an XXH32 checksum of all before it.
// A reader checks every count, index and the checksum before it builds.
#include <atomic>
#include <cstdint>
#include <vector>
#include "Platform/Physics/PhysicsKitTypes.h"

namespace PhysicsKit
{
constexpr uint32_t kConvexVertexLimit = 255;

// The triangle mesh's source triangles are turned around (swapped second and third index).
constexpr uint32_t kTriangleMeshFlipNormals = 1u << 0;

enum class ConvexCookingResult : int32_t
{
    kSuccess = 0,
    // The points span no volume: no four of them leave a single plane.
    kZeroAreaTestFailed = 1,
    kPolygonsLimitReached = 2,
    kFailure = 3,
};

enum class MeshCookingHint : int32_t
{
    kSimulationPerformance = 0,
    kCookingPerformance = 1,
};

struct CookingParams
{
    MeshCookingHint meshCookingHint = MeshCookingHint::kSimulationPerformance;
    // Without cleaning, triangles keep their vertices as given, degenerate ones included.
    bool disableCleanMesh = false;
    int32_t targetPlatform = 0;
};

struct ConvexMeshDesc
{
    const Vec3* points = nullptr;
    uint32_t pointCount = 0;
    uint32_t vertexLimit = kConvexVertexLimit;
};

struct TriangleMeshDesc
{
    const Vec3* points = nullptr;
    uint32_t pointCount = 0;
    const uint32_t* triangles = nullptr;
    uint32_t triangleCount = 0;
    uint32_t flags = 0;
};

// What a mesh shares with its users: a count of holders, and what a back end
// built from it (freed with the mesh).
class KitMesh
{
public:
    KitMesh(const KitMesh&) = delete;
    KitMesh& operator=(const KitMesh&) = delete;
    void Acquire() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // The last holder's release frees the mesh.
    void Release();
    uint32_t GetReferenceCount() const { return m_References.load(std::memory_order_relaxed); }
    const std::vector<Vec3>& GetVertices() const { return m_Vertices; }
    uint32_t GetVertexCount() const { return static_cast<uint32_t>(m_Vertices.size()); }

    // The back end's own object for the mesh, built once and freed with it.
    void* GetBackEndData() const { return m_BackEndData; }
    void SetBackEndData(void* data, void (*free)(void*))
    {
        m_BackEndData = data;
        m_FreeBackEndData = free;
    }

protected:
    KitMesh() = default;
    virtual ~KitMesh();
    std::vector<Vec3> m_Vertices;

private:
    std::atomic<uint32_t> m_References{1};
    void* m_BackEndData = nullptr;
    void (*m_FreeBackEndData)(void*) = nullptr;
};

class ConvexMesh final : public KitMesh
{
public:
    explicit ConvexMesh(std::vector<Vec3> vertices) { m_Vertices = std::move(vertices); }
};

class TriangleMesh final : public KitMesh
{
public:
    TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> triangles, std::vector<uint32_t> remap, uint32_t flags);
    uint32_t GetTriangleCount() const { return static_cast<uint32_t>(m_Triangles.size() / 3); }
    // Three vertex indices per triangle.
    const std::vector<uint32_t>& GetTriangles() const { return m_Triangles; }
    // The source triangle of each cooked triangle.
    const std::vector<uint32_t>& GetTrianglesRemap() const { return m_Remap; }
    uint32_t GetFlags() const { return m_Flags; }

private:
    std::vector<uint32_t> m_Triangles;
    std::vector<uint32_t> m_Remap;
    uint32_t m_Flags;
};

// One sample of a height field: its height in units the geometry's height
// scale turns into lengths, and the two materials of its cell's triangles
// (kept, not simulated by the Bullet back end).
struct HeightFieldSample
{
    int16_t height = 0;
    uint8_t materialIndex0 = 0;
    uint8_t materialIndex1 = 0;
};

// rows × columns samples, row after row; rows run along X, columns along Z.
struct HeightFieldDesc
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    const HeightFieldSample* samples = nullptr;
};

// A grid of heights with its corner at the shape's origin.
class HeightField final : public KitMesh
{
public:
    HeightField(uint32_t rows, uint32_t columns, std::vector<HeightFieldSample> samples);
    uint32_t GetRowCount() const { return m_Rows; }
    uint32_t GetColumnCount() const { return m_Columns; }
    const HeightFieldSample& GetSample(uint32_t row, uint32_t column) const { return m_Samples[static_cast<size_t>(row) * m_Columns + column]; }
    int16_t GetMinimumHeight() const { return m_Minimum; }
    int16_t GetMaximumHeight() const { return m_Maximum; }

private:
    uint32_t m_Rows;
    uint32_t m_Columns;
    std::vector<HeightFieldSample> m_Samples;
    int16_t m_Minimum = 0;
    int16_t m_Maximum = 0;
};

// Grids larger than this many samples on a side are refused.
constexpr uint32_t kHeightFieldSideLimit = 8192;

// Cooks meshes under its parameters. Failures are reported through the
// error callback given at creation (when there is one), convex failures
// also through their result.
class Cooking
{
public:
    explicit Cooking(const CookingParams& params, ErrorCallback* errors = nullptr) : m_Params(params), m_Errors(errors) {}
    const CookingParams& GetParams() const { return m_Params; }
    void SetParams(const CookingParams& params) { m_Params = params; }

    // The hull of the points, at most the descriptor's vertex limit of them (and never above 255).
    ConvexMesh* CreateConvexMesh(const ConvexMeshDesc& desc, ConvexCookingResult* result = nullptr) const;
    bool CookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream, ConvexCookingResult* result = nullptr) const;
    // Null, after an error, when an index lies outside the points or the
    // descriptor has no triangles; cleaning drops degenerate triangles and
    // merges equal points.
    TriangleMesh* CreateTriangleMesh(const TriangleMeshDesc& desc) const;
    bool CookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const;
    // Null, after an error, for fewer than 2 or more than the limit of rows
    // or columns, or no samples.
    HeightField* CreateHeightField(const HeightFieldDesc& desc) const;

private:
    CookingParams m_Params;
    ErrorCallback* m_Errors;
};

// Reads cooked bytes: null, after one error through the callback, for any
// block that is not a whole, matching, uncorrupted mesh of the kind asked.
ConvexMesh* ReadCookedConvexMesh(InputStream& stream, ErrorCallback* errors);
TriangleMesh* ReadCookedTriangleMesh(InputStream& stream, ErrorCallback* errors);
// Either kind; kind is set to 1 (convex) or 2 (triangles).
KitMesh* ReadCookedMesh(InputStream& stream, ErrorCallback* errors, uint32_t& kind);
} // namespace PhysicsKit
