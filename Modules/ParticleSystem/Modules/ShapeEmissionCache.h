#pragma once
// The mesh shapes' emission cache: the used sub-meshes of a mesh's data as
// weighted primitives (triangles by area, segments by length) with a coarse
// table over their running weights, so that a point can be placed by weight
// without reading the mesh's indices again.
#include <cstdint>
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Utilities/dynamic_array.h"

class SharedMeshData;

// The channel's first element and stride when it holds at least `dimension`
// components of `format` and every vertex's element lies inside the vertex
// data; {null, 0} otherwise.
StridedChannel ReadableMeshChannel(const VertexData& data, int channel, uint8_t format, uint32_t dimension);

// A segment repeats index1 as index2.
struct MeshPrimitive
{
    float weight;
    uint32_t index0;
    uint32_t index1;
    uint32_t index2;
    int32_t subMeshSlot; // ordinal among the used sub-meshes
};
static_assert(sizeof(MeshPrimitive) == 20, "five four-byte fields");

// weightBefore: the weights of the primitives before firstPrimitive.
struct MeshPrimitiveLookup
{
    float weightBefore;
    uint32_t firstPrimitive;
};

inline constexpr uint32_t kMaxMeshPrimitiveLookup = 50;
inline constexpr int32_t kMeshPrimitiveSegments = 2;
inline constexpr int32_t kMeshPrimitiveTriangles = 3;

struct MeshEmissionCacheRequest
{
    bool useMeshMaterialIndex = false; // only sub-mesh meshMaterialIndex
    int32_t meshMaterialIndex = 0;
    bool buildLookup = true;           // not for vertex placement
    bool checkBoneWeights = false;     // the source skins the vertices
};

// Where the cache goes: the shape module's own arrays.
struct MeshEmissionCacheOutput
{
    dynamic_array<MeshPrimitive>& primitives;
    dynamic_array<MeshPrimitiveLookup>& lookup;
    float& totalWeight;
    int32_t& primitiveKind;
    uint32_t& usedSubMeshCount;
};

// False for mesh data emission cannot read: no vertex data, no position
// channel of three floats, a sub-mesh of quads, points or an unknown
// topology, indices past the index buffer or at or past the vertex count, or
// (when asked) skin weights naming a bone the mesh does not have or whose
// variable offsets leave their array. The arrays are empty then.
bool BuildMeshEmissionCache(const SharedMeshData& data, const MeshEmissionCacheRequest& request, const MeshEmissionCacheOutput& out);

// The lookup table over primitives whose weights sum to totalWeight.
void BuildMeshPrimitiveLookup(const dynamic_array<MeshPrimitive>& primitives, float totalWeight, dynamic_array<MeshPrimitiveLookup>& lookup);
