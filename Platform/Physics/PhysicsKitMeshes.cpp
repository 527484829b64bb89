// The kit's meshes: hulls from Bullet's hull computer, cleaned triangle
// meshes with their source triangles, and the cooked format's writer and
// checking reader.
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Platform/Physics/PhysicsKit.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <LinearMath/btConvexHullComputer.h>
#include <xxhash.h>

namespace PhysicsKit
{
namespace
{
const char kKitMeshesFile[] = "Platform/Physics/PhysicsKitMeshes.cpp";
constexpr uint32_t kCookedMagic = 0x4D434B51u; // "QKCM"
// The reader refuses any other version, so a change to the layout needs a new number here.
constexpr uint32_t kCookedVersion = 1;
// The kind is stored in the cooked data, so both values have to stay as they are for existing data
// to be read.
constexpr uint32_t kCookedConvex = 1;
constexpr uint32_t kCookedTriangles = 2;
constexpr uint32_t kCookedHeaderWords = 6;
// Far above any mesh a player ships; keeps a corrupt count from asking for gigabytes.
constexpr uint32_t kCookedMaximumVertices = 1u << 24;
constexpr uint32_t kCookedMaximumTriangles = 1u << 24;

// The line is the caller's, so the report names the place that refused the input. Without a
// callback the failure shows only in what the caller returns.
void ReportMeshError(ErrorCallback* errors, int32_t code, const char* message, int32_t line)
{
    if (errors)
        errors->ReportError(code, message, kKitMeshesFile, line);
}

// Tells flat, straight or coincident points from ones that enclose a volume, before the hull
// computer sees them. Both tolerances scale with the diagonal of the bounding box, so they are
// relative to the mesh's size. The points must be finite.
bool SpansVolume(const Vec3* points, uint32_t count)
{
    // Also keeps points[0] below from being read when there are no points.
    if (count < 4)
        return false;
    btVector3 low(points[0].x, points[0].y, points[0].z), high = low;
    for (uint32_t i = 1; i < count; ++i)
    {
        const btVector3 p(points[i].x, points[i].y, points[i].z);
        low.setMin(p);
        high.setMax(p);
    }
    const btScalar size = (high - low).length();
    if (!(size > 0))
        return false;
    // The farthest pair, then the point farthest from their line, then from their plane.
    const btVector3 a(points[0].x, points[0].y, points[0].z);
    auto at = [points](uint32_t i) { return btVector3(points[i].x, points[i].y, points[i].z); };
    // Measured from point 0 only, in one pass. By the triangle inequality b still lies at least
    // half the widest distance away, long enough for a base line.
    uint32_t bIndex = 0;
    for (uint32_t i = 1; i < count; ++i)
        if ((at(i) - a).length2() > (at(bIndex) - a).length2())
            bIndex = i;
    const btVector3 b = at(bIndex);
    uint32_t cIndex = 0;
    btScalar best = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The squared cross product grows with the distance from the line through a and b, so its
        // largest value marks the farthest point without a square root.
        const btScalar area = (at(i) - a).cross(b - a).length2();
        if (area > best)
        {
            best = area;
            cIndex = i;
        }
    }
    const btVector3 normal = (at(cIndex) - a).cross(b - a);
    // The length is twice the area of the triangle, hence the comparison with size squared. Points
    // along a line give about zero and stop here, before normalized would divide by it.
    if (!(normal.length() > size * size * btScalar(1e-6)))
        return false;
    const btVector3 unit = normal.normalized();
    for (uint32_t i = 0; i < count; ++i)
    {
        // For a cube of side 1 the diagonal is about 1.73, so one point more than about 0.000017
        // off the plane, on either side, is enough.
        if (std::fabs((at(i) - a).dot(unit)) > size * btScalar(1e-5))
            return true;
    }
    return false;
}

// Farthest-point picks of at most limit points, starting from the first.
std::vector<Vec3> PickSpreadPoints(const std::vector<Vec3>& points, uint32_t limit)
{
    // Each entry of distance holds the squared distance from that point to its nearest pick, so a
    // round compares with the newest pick only. For points at 0, 1 and 10 on a line and a limit of
    // 2, the first round leaves 0, 1 and 100, so 10 is picked next and 1 is left out.
    std::vector<Vec3> picked;
    std::vector<float> distance(points.size(), INFINITY);
    size_t next = 0;
    while (picked.size() < limit && picked.size() < points.size())
    {
        const Vec3 p = points[next];
        picked.push_back(p);
        size_t farthest = 0;
        float far = -1.0f;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const float dx = points[i].x - p.x, dy = points[i].y - p.y, dz = points[i].z - p.z;
            distance[i] = std::min(distance[i], dx * dx + dy * dy + dz * dz);
            if (distance[i] > far)
            {
                far = distance[i];
                farthest = i;
            }
        }
        // Every point left coincides with a pick, so going on would only add duplicates.
        if (far <= 0.0f)
            break;
        next = farthest;
    }
    return picked;
}

std::vector<Vec3> ComputeHull(const Vec3* points, uint32_t count)
{
    btConvexHullComputer hull;
    // The stride lets Bullet read the Vec3 array in place; the two zeros ask for no shrinking. At
    // least one point is needed, since the address of points[0] is taken.
    hull.compute(&points[0].x, sizeof(Vec3), static_cast<int>(count), 0, 0);
    std::vector<Vec3> vertices;
    vertices.reserve(static_cast<size_t>(hull.vertices.size()));
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.push_back({static_cast<float>(hull.vertices[i].x()), static_cast<float>(hull.vertices[i].y()), static_cast<float>(hull.vertices[i].z())});
    return vertices;
}

// True for a count of zero. An empty array is caught elsewhere: by SpansVolume for convex meshes,
// by the index check for triangle meshes.
bool AllFinite(const Vec3* points, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!IsFinite(points[i]))
            return false;
    return true;
}

// Gathers the whole cooked mesh in memory, because the checksum at its end covers all the bytes
// before it. Finish comes last and once, as it appends that checksum. Values are copied as they
// lie in memory, in the machine's byte order, which is also how ReadCookedMesh takes them back.
struct CookedWriter
{
    std::vector<uint8_t> bytes;
    void Word(uint32_t value) { Raw(&value, sizeof(value)); }
    void Raw(const void* data, size_t size)
    {
        const auto* source = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), source, source + size);
    }
    bool Finish(OutputStream& stream)
    {
        Word(XXH32(bytes.data(), bytes.size(), 0));
        // A stream that takes fewer bytes than offered makes the cooking fail.
        return stream.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size();
    }
};

// Writes the part both kinds share. ReadCookedMesh picks the header's words by position, so their
// order here must not change alone.
void WriteCooked(CookedWriter& writer, uint32_t kind, uint32_t flags, const std::vector<Vec3>& vertices, uint32_t triangleCount)
{
    const uint32_t header[kCookedHeaderWords] = {kCookedMagic, kCookedVersion, kind, flags, static_cast<uint32_t>(vertices.size()), triangleCount};
    writer.Raw(header, sizeof(header));
    writer.Raw(vertices.data(), vertices.size() * sizeof(Vec3));
}

// Reads exactly count bytes or fails.
bool ReadExactly(InputStream& stream, void* destination, size_t count)
{
    // A stream may hand over fewer bytes than asked, so the loop goes on until the count is met.
    // The chunk is capped at 1 GiB to fit Read's 32-bit size.
    auto* target = static_cast<uint8_t*>(destination);
    while (count > 0)
    {
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(count, 1u << 30));
        const uint32_t read = stream.Read(target, chunk);
        // Zero means nothing more comes; an answer above chunk would carry target past the buffer
        // and wrap the unsigned count.
        if (read == 0 || read > chunk)
            return false;
        target += read;
        count -= read;
    }
    return true;
}

// Reads count elements, growing the array only as the bytes arrive.
template <class T>
bool ReadArray(InputStream& stream, std::vector<T>& values, size_t count)
{
    // For Vec3 a chunk is 16384 × 12 = 196608 bytes, so a false count fails soon after the data
    // ends instead of reserving everything first. After a failure values holds a partial array,
    // which the caller has to discard.
    constexpr size_t kChunk = 16384;
    values.clear();
    while (values.size() < count)
    {
        const size_t start = values.size(), chunk = std::min(kChunk, count - start);
        values.resize(start + chunk);
        if (!ReadExactly(stream, values.data() + start, chunk * sizeof(T)))
            return false;
    }
    return true;
}
} // namespace

// Vertices are written, hashed and read back as raw memory, so padding in Vec3 would put stray
// bytes into the data and its checksum.
static_assert(sizeof(Vec3) == 12, "cooked vertices are three packed floats");

KitMesh::~KitMesh()
{
    if (m_FreeBackEndData)
        m_FreeBackEndData(m_BackEndData);
}

void KitMesh::Release()
{
    // fetch_sub answers the count before the decrease, so 1 marks the last reference. The
    // acquire-release order makes what other threads did before their own releases visible to the
    // thread that deletes.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

HeightField::HeightField(uint32_t rows, uint32_t columns, std::vector<HeightFieldSample> samples)
    : m_Rows(rows), m_Columns(columns), m_Samples(std::move(samples))
{
    // Reads m_Samples, since samples has been moved from. The array must not be empty, or low and
    // high would point at its end; CreateHeightField ensures at least 2 × 2 samples.
    const auto [low, high] = std::minmax_element(m_Samples.begin(), m_Samples.end(),
                                                 [](const HeightFieldSample& a, const HeightFieldSample& b) { return a.height < b.height; });
    m_Minimum = low->height;
    m_Maximum = high->height;
}

HeightField* Cooking::CreateHeightField(const HeightFieldDesc& desc) const
{
    if (desc.rows < 2 || desc.columns < 2 || desc.rows > kHeightFieldSideLimit || desc.columns > kHeightFieldSideLimit || !desc.samples)
    {
        ReportMeshError(m_Errors, kErrorInvalidParameter, "Cooking::CreateHeightField: the grid needs 2 to 8192 rows and columns of samples.",
                        __LINE__);
        return nullptr;
    }
    const size_t count = static_cast<size_t>(desc.rows) * desc.columns;
    // The samples are copied, so the caller may free its array afterwards.
    return new HeightField(desc.rows, desc.columns, std::vector<HeightFieldSample>(desc.samples, desc.samples + count));
}

TriangleMesh::TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> triangles, std::vector<uint32_t> remap, uint32_t flags)
    : m_Triangles(std::move(triangles)), m_Remap(std::move(remap)), m_Flags(flags)
{
    m_Vertices = std::move(vertices);
}

// Failures are told through a null answer and result alone; the error callback is not used here.
ConvexMesh* Cooking::CreateConvexMesh(const ConvexMeshDesc& desc, ConvexCookingResult* result) const
{
    auto fail = [result](ConvexCookingResult why) -> ConvexMesh* {
        if (result)
            *result = why;
        return nullptr;
    };
    if (!desc.points || !AllFinite(desc.points, desc.pointCount))
        return fail(ConvexCookingResult::kFailure);
    if (!SpansVolume(desc.points, desc.pointCount))
        return fail(ConvexCookingResult::kZeroAreaTestFailed);
    std::vector<Vec3> vertices = ComputeHull(desc.points, desc.pointCount);
    // A limit of 0 becomes 4, the fewest corners a solid can have, and one above
    // kConvexVertexLimit is cut to it, the bound the reader enforces too.
    const uint32_t limit = std::clamp<uint32_t>(desc.vertexLimit, 4u, kConvexVertexLimit);
    if (vertices.size() > limit)
    {
        // The hull of a spread of its own vertices: every pick is a hull vertex, so the new hull has no more than the picks.
        const std::vector<Vec3> picked = PickSpreadPoints(vertices, limit);
        vertices = ComputeHull(picked.data(), static_cast<uint32_t>(picked.size()));
    }
    if (vertices.size() < 4 || vertices.size() > limit)
        return fail(ConvexCookingResult::kFailure);
    if (result)
        *result = ConvexCookingResult::kSuccess;
    return new ConvexMesh(std::move(vertices));
}

// result tells how the hull came out, while the return value also covers the write, so false can
// come with kSuccess.
bool Cooking::CookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream, ConvexCookingResult* result) const
{
    ConvexMesh* mesh = CreateConvexMesh(desc, result);
    if (!mesh)
        return false;
    CookedWriter writer;
    WriteCooked(writer, kCookedConvex, 0, mesh->GetVertices(), 0);
    // The writer holds its own copy of the vertices, so the mesh can go before the bytes reach the
    // stream.
    mesh->Release();
    return writer.Finish(stream);
}

TriangleMesh* Cooking::CreateTriangleMesh(const TriangleMeshDesc& desc) const
{
    if (!desc.points || !desc.triangles || desc.triangleCount == 0 || !AllFinite(desc.points, desc.pointCount))
    {
        ReportMeshError(m_Errors, kErrorInvalidParameter, "Cooking::CreateTriangleMesh: the mesh has no valid points or triangles.", __LINE__);
        return nullptr;
    }
    // Both paths below look points up by these indices without a further check.
    for (uint32_t i = 0; i < desc.triangleCount * 3; ++i)
    {
        if (desc.triangles[i] >= desc.pointCount)
        {
            ReportMeshError(m_Errors, kErrorInvalidParameter, "Cooking::CreateTriangleMesh: a triangle's index lies outside the points.", __LINE__);
            return nullptr;
        }
    }
    // Swapping the last two corners turns (0, 1, 2) into (0, 2, 1), which reverses the winding and
    // with it the normal.
    const bool flip = (desc.flags & kTriangleMeshFlipNormals) != 0;
    std::vector<Vec3> vertices;
    std::vector<uint32_t> triangles, remap;
    triangles.reserve(desc.triangleCount * 3);
    remap.reserve(desc.triangleCount);
    if (m_Params.disableCleanMesh)
    {
        // Unused vertices and degenerate triangles stay, so vertex and triangle numbers match the
        // description's and remap is 0, 1, 2 and so on.
        vertices.assign(desc.points, desc.points + desc.pointCount);
        for (uint32_t t = 0; t < desc.triangleCount; ++t)
        {
            const uint32_t* source = desc.triangles + t * 3;
            triangles.insert(triangles.end(), {source[0], flip ? source[2] : source[1], flip ? source[1] : source[2]});
            remap.push_back(t);
        }
    }
    else
    {
        // Equal points become one vertex; triangles that collapse go; vertices no triangle uses go.
        struct PointKey
        {
            size_t operator()(const Vec3& v) const { return XXH32(&v, sizeof(v), 0); }
        };
        struct PointEqual
        {
            bool operator()(const Vec3& a, const Vec3& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
        };
        std::unordered_map<Vec3, uint32_t, PointKey, PointEqual> merged;
        // For points A, B, A this ends as 0, 1, 0: emplace leaves an existing entry alone and
        // answers it, so both copies of A share its number.
        std::vector<uint32_t> sourceToMerged(desc.pointCount);
        std::vector<Vec3> mergedPoints;
        for (uint32_t i = 0; i < desc.pointCount; ++i)
        {
            auto [it, added] = merged.emplace(desc.points[i], static_cast<uint32_t>(mergedPoints.size()));
            if (added)
                mergedPoints.push_back(desc.points[i]);
            sourceToMerged[i] = it->second;
        }
        // UINT32_MAX marks a merged point that no kept triangle has used yet; a vertex gets its
        // final number on first use.
        std::vector<uint32_t> used(mergedPoints.size(), UINT32_MAX);
        for (uint32_t t = 0; t < desc.triangleCount; ++t)
        {
            const uint32_t* source = desc.triangles + t * 3;
            uint32_t index[3] = {sourceToMerged[source[0]], sourceToMerged[source[1]], sourceToMerged[source[2]]};
            if (index[0] == index[1] || index[1] == index[2] || index[0] == index[2])
                continue;
            const Vec3 &a = mergedPoints[index[0]], &b = mergedPoints[index[1]], &c = mergedPoints[index[2]];
            const btVector3 cross = btVector3(b.x - a.x, b.y - a.y, b.z - a.z).cross(btVector3(c.x - a.x, c.y - a.y, c.z - a.z));
            // Catches three different corners on one line, whose cross product is zero.
            if (!(cross.length2() > 0))
                continue;
            if (flip)
                std::swap(index[1], index[2]);
            for (uint32_t& vertex : index)
            {
                if (used[vertex] == UINT32_MAX)
                {
                    used[vertex] = static_cast<uint32_t>(vertices.size());
                    vertices.push_back(mergedPoints[vertex]);
                }
                triangles.push_back(used[vertex]);
            }
            // If triangle 1 of three is dropped, remap ends as 0, 2, which leads each kept
            // triangle back to its source.
            remap.push_back(t);
        }
        if (remap.empty())
        {
            ReportMeshError(m_Errors, kErrorInvalidParameter, "Cooking::CreateTriangleMesh: every triangle of the mesh is degenerate.", __LINE__);
            return nullptr;
        }
    }
    // The flags are stored as given: the flip bit stays set although the indices are already
    // swapped, so they must not be swapped again for it.
    return new TriangleMesh(std::move(vertices), std::move(triangles), std::move(remap), desc.flags);
}

bool Cooking::CookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const
{
    TriangleMesh* mesh = CreateTriangleMesh(desc);
    if (!mesh)
        return false;
    CookedWriter writer;
    // Header, vertices, triangles, remap: the order has to match both the reads and the hash
    // updates in ReadCookedMesh.
    WriteCooked(writer, kCookedTriangles, mesh->GetFlags(), mesh->GetVertices(), mesh->GetTriangleCount());
    writer.Raw(mesh->GetTriangles().data(), mesh->GetTriangles().size() * sizeof(uint32_t));
    writer.Raw(mesh->GetTrianglesRemap().data(), mesh->GetTrianglesRemap().size() * sizeof(uint32_t));
    mesh->Release();
    return writer.Finish(stream);
}

// Checks the counts before reading the arrays, and the checksum before looking at their contents.
// kind is set before the data has passed, so it has a meaning only when a mesh comes back.
KitMesh* ReadCookedMesh(InputStream& stream, ErrorCallback* errors, uint32_t& kind)
{
    auto refuse = [errors](const char* message, int32_t line) -> KitMesh* {
        ReportMeshError(errors, kErrorInvalidParameter, message, line);
        return nullptr;
    };
    uint32_t header[kCookedHeaderWords];
    if (!ReadExactly(stream, header, sizeof(header)))
        return refuse("Cooked mesh data is shorter than its header.", __LINE__);
    if (header[0] != kCookedMagic || header[1] != kCookedVersion)
        return refuse("Cooked mesh data is not of this kit or of another version.", __LINE__);
    kind = header[2];
    const uint32_t vertexCount = header[4], triangleCount = header[5];
    // A convex mesh carries no triangles, so for it both index arrays are read with a count of
    // zero.
    if (kind == kCookedConvex ? (triangleCount != 0 || vertexCount < 4 || vertexCount > kConvexVertexLimit)
                              : (kind != kCookedTriangles || vertexCount == 0 || vertexCount > kCookedMaximumVertices || triangleCount == 0 ||
                                 triangleCount > kCookedMaximumTriangles))
        return refuse("Cooked mesh data has an unknown kind or counts out of range.", __LINE__);
    std::vector<Vec3> vertices;
    std::vector<uint32_t> triangles, remap;
    uint32_t checksum = 0;
    if (!ReadArray(stream, vertices, vertexCount) || !ReadArray(stream, triangles, static_cast<size_t>(triangleCount) * 3) ||
        !ReadArray(stream, remap, triangleCount) || !ReadExactly(stream, &checksum, sizeof(checksum)))
        return refuse("Cooked mesh data ends before its counts say.", __LINE__);
    // Fed piece by piece in the order of writing and with the same seed, the hash equals the one
    // Finish takes over its whole buffer.
    XXH32_state_t* state = XXH32_createState();
    XXH32_reset(state, 0);
    XXH32_update(state, header, sizeof(header));
    XXH32_update(state, vertices.data(), vertices.size() * sizeof(Vec3));
    XXH32_update(state, triangles.data(), triangles.size() * sizeof(uint32_t));
    XXH32_update(state, remap.data(), remap.size() * sizeof(uint32_t));
    const uint32_t expected = XXH32_digest(state);
    XXH32_freeState(state);
    if (checksum != expected)
        return refuse("Cooked mesh data is corrupted (its checksum does not match).", __LINE__);
    // A matching checksum shows only that the bytes are the ones hashed, so the values and indices
    // are checked on their own.
    if (!AllFinite(vertices.data(), vertexCount))
        return refuse("Cooked mesh data holds a vertex that is not finite.", __LINE__);
    for (uint32_t index : triangles)
        if (index >= vertexCount)
            return refuse("Cooked mesh data holds a triangle index outside its vertices.", __LINE__);

    if (kind == kCookedConvex)
        return new ConvexMesh(std::move(vertices));
    return new TriangleMesh(std::move(vertices), std::move(triangles), std::move(remap), header[3]);
}

namespace
{
// The cooked mesh when it is of the kind asked for; else null and one error.
template <class T>
T* ReadCookedMeshOfKind(InputStream& stream, ErrorCallback* errors, uint32_t wanted, const char* mismatch)
{
    uint32_t kind = 0;
    KitMesh* mesh = ReadCookedMesh(stream, errors, kind);
    if (mesh && kind != wanted)
    {
        mesh->Release();
        ReportMeshError(errors, kErrorInvalidParameter, mismatch, __LINE__);
        return nullptr;
    }
    // The cast is unchecked and holds because kind was compared with wanted. A null mesh passes
    // through, its error already reported by ReadCookedMesh.
    return static_cast<T*>(mesh);
}
} // namespace

ConvexMesh* ReadCookedConvexMesh(InputStream& stream, ErrorCallback* errors)
{
    return ReadCookedMeshOfKind<ConvexMesh>(stream, errors, kCookedConvex,
                                            "Cooked mesh data holds a triangle mesh where a convex mesh was asked for.");
}

TriangleMesh* ReadCookedTriangleMesh(InputStream& stream, ErrorCallback* errors)
{
    return ReadCookedMeshOfKind<TriangleMesh>(stream, errors, kCookedTriangles,
                                              "Cooked mesh data holds a convex mesh where a triangle mesh was asked for.");
}
} // namespace PhysicsKit
