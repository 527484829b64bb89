/*
 * Copies a mesh's vertex positions and the triangle indices of its sub-meshes into flat arrays,
 * then optionally welds vertices that share a position. Welding keeps the first vertex at each
 * position, in original order, and rewrites the indices through the remap table.
 */
#include "Modules/Physics/ExtractDataFromMesh.h"
#include <cstring>
#include <unordered_map>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/LogAssert.h"

namespace ExtractMeshDataInternals
{
const char kExtractDataSourceFile[] = "Modules/Physics/ExtractDataFromMesh";

// What a message about the mesh appends: its asset path (empty in a player) and its name.
core::string DescribeMesh(const Mesh& mesh)
{
    core::string description = "Mesh asset path \"\"";
    description += " Mesh name \"";
    description += mesh.GetName();
    description += "\"";
    return description;
}

struct PositionHash
{
    size_t operator()(const Vector3f& v) const
    {
        uint32_t bits[3];
        std::memcpy(bits, &v, sizeof(bits));
        return (static_cast<size_t>(bits[0]) * 73856093u) ^ (static_cast<size_t>(bits[1]) * 19349663u) ^ (static_cast<size_t>(bits[2]) * 83492791u);
    }
};
struct PositionEqual
{
    bool operator()(const Vector3f& a, const Vector3f& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};
} // namespace ExtractMeshDataInternals

bool ExtractDataFromMesh(const Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap,
                         bool skipMerge)
{
    using namespace ExtractMeshDataInternals;
    // Cleared before either early return, so a failed call leaves all three arrays empty.
    positions.clear();
    indices.clear();
    remap.clear();
    const uint32_t count = mesh.GetVertexCount();
    if (count == 0)
        return false;
    if (!mesh.GetIsReadable())
    {
        const core::string message =
            core::string("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. ") + DescribeMesh(mesh);
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kExtractDataSourceFile, __LINE__);
        entry.instanceID = mesh.GetInstanceID();
        SubmitLogEntry(entry);
        return false;
    }
    positions.resize_uninitialized(count);
    mesh.ExtractVertices(positions.data());
    dynamic_array<uint32_t> subMeshTriangles(kMemTempAlloc);
    for (int32_t subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
    {
        if (!mesh.GetTriangles(subMesh, true, subMeshTriangles))
            continue;
        for (uint32_t index : subMeshTriangles)
            indices.push_back(index);
    }
    if (skipMerge)
        return true;
    std::unordered_map<Vector3f, uint32_t, PositionHash, PositionEqual> first;
    remap.resize_uninitialized(count);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto [it, added] = first.emplace(positions[i], kept);
        // Compacts in place: kept never passes i, so no unread position is overwritten, and the
        // map holds its own copies as keys. Positions P, Q, P, R become P, Q, R with remap 0, 1,
        // 0, 2, and a triangle 2, 1, 3 becomes 0, 1, 2.
        if (added)
            positions[kept++] = positions[i];
        remap[i] = it->second;
    }
    positions.resize_uninitialized(kept);
    // Must follow the loop above, as a triangle may name any vertex and needs its remap entry
    // filled. An index outside the vertex range has no entry and is kept as it is.
    for (uint32_t& index : indices)
        index = index < count ? remap[index] : index;
    return true;
}
