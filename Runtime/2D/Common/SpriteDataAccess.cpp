/*
 * Writes, maps and checks the vertex and index data of sprites held in SharedMeshData. New
 * geometry is built by setting the vertex and index counts, filling the channels and then making
 * the single sub-mesh, which takes its ranges from the counts at that moment. Texture coordinates
 * come from the positions through MapSpritePositionToUV, fed by a SpriteUVMapping that gathers the
 * values it needs in one place. Geometry that was loaded goes through RepairLoadedSpriteGeometry,
 * which either leaves it as it is or empties it.
 */
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSpriteDataAccessSource = "Runtime/2D/Common/SpriteDataAccess";
// Bits 0 and 4, the two channels a freshly sized sprite has.
constexpr uint32_t kSpriteVertexChannels = (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0);

void LogSpriteDataError(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSpriteDataAccessSource, line));
}

// The element bytes written per vertex into a channel; 0 for none.
uint32_t SpriteChannelSourceSize(int channel)
{
    if (channel == kShaderChannelPosition || channel == kShaderChannelNormal)
        return sizeof(Vector3f);
    if (channel == kShaderChannelTangent)
        return sizeof(Vector4f);
    if (channel == kShaderChannelColor)
        return sizeof(ColorRGBA);
    if (channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord7)
        return sizeof(Vector2f);
    return 0;
}

// Adds the channels of the mask that are missing with their default formats.
void AddSpriteChannels(VertexData& vertices, uint32_t mask)
{
    // Channels already present are left out, so they keep their format and are not laid out anew
    // for nothing.
    const uint32_t missing = mask & ~vertices.GetChannelMask();
    if (missing == 0)
        return;
    ChannelFormatTable formats = vertices.GetChannelFormats();
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (missing & (1u << c))
            formats.channels[c] = kDefaultChannelFormats.channels[c];
    // The vertex count stays the same; the missing channels are added and none is removed.
    vertices.Resize(vertices.GetVertexCount(), missing, 0, vertices.GetChannelOrder(), formats);
}

bool ChannelHoldsFloats(const VertexData& vertices, int channel, uint32_t dimension)
{
    // A null pointer stands for a channel that is absent or not stored as floats of the requested
    // dimension.
    return GetChannelStrideIterator(vertices, channel, kChannelFormatFloat32, dimension).pointer != nullptr;
}

void ClearSpriteGeometry(SharedMeshData& geometry)
{
    geometry.GetVertexData() = VertexData();
    // Assigning a fresh VertexData also replaces its memory label, so the geometry's label is set
    // again.
    geometry.GetVertexData().SetOwnerLabel(geometry.GetLabel());
    geometry.GetIndexBuffer().clear();
    geometry.GetSubMeshes().clear();
    geometry.GetBindPoses().clear();
}
} // namespace

SpriteUVMapping MakeSpriteUVMapping(const SpriteRenderData& data, const Texture2D& texture, const Vector2f& pivot, const Rectf& rect)
{
    SpriteUVMapping mapping;
    mapping.textureWidth = float(texture.GetDataWidth());
    mapping.textureHeight = float(texture.GetDataHeight());
    mapping.uvTransform = data.uvTransform;
    mapping.textureRect = data.textureRect;
    mapping.textureRectOffset = data.textureRectOffset;
    mapping.pivot = pivot;
    mapping.rect = rect;
    mapping.downscaleMultiplier = data.downscaleMultiplier;
    mapping.rotation = data.GetPackingRotation();
    return mapping;
}

bool MapSpritePositionToUV(const SpriteUVMapping& m, float x, float y, Vector2f& uv)
{
    if (m.rotation > kSpritePackingRotation180)
        return false;
    const float w = m.textureWidth;
    const float h = m.textureHeight;
    float u = (x * m.uvTransform.x + m.uvTransform.y) / w;
    float v = (y * m.uvTransform.z + m.uvTransform.w) / h;
    // The packed rectangle's span in texture coordinates, mirrored inside for flipped packing.
    const float right = m.textureRectOffset.x + m.textureRect.width + m.uvTransform.y - m.rect.width * m.pivot.x;
    const float top = m.textureRectOffset.y + m.textureRect.height + m.uvTransform.w - m.rect.height * m.pivot.y;
    // Mirroring replaces u by left + right - u, which stays inside the packed rectangle. With a
    // texture rect and sprite rect 64 wide, no trim offset, pivot 0.5 and uvTransform.y = 42,
    // right is 64 + 42 - 32 = 74 and left is 10, so pixel 20 becomes 84 - 20 = 64. A rotation of
    // 180 degrees mirrors both axes.
    if (m.rotation == kSpritePackingRotationFlipHorizontal || m.rotation == kSpritePackingRotation180)
        u = (right - m.textureRect.width) / w + right / w - u;
    if (m.rotation == kSpritePackingRotationFlipVertical || m.rotation == kSpritePackingRotation180)
        v = (top - m.textureRect.height) / h + top / h - v;
    uv = Vector2f(u * m.downscaleMultiplier, v * m.downscaleMultiplier);
    return true;
}

void GenerateSpriteUVs(VertexData& vertices, const SpriteUVMapping& mapping)
{
    // Turning these rotations away here means the mapping cannot fail inside the loop, so its
    // result needs no check there.
    if (mapping.rotation > kSpritePackingRotation180)
        return;
    // The mapping reads only x and y, so two floats of the position are enough.
    const StridedChannel positions = GetChannelStrideIterator(vertices, kShaderChannelPosition, kChannelFormatFloat32, 2);
    const StridedChannel uvs = GetChannelStrideIterator(vertices, kShaderChannelTexCoord0, kChannelFormatFloat32, 2);
    if (!positions.pointer || !uvs.pointer)
        return;
    for (uint32_t i = 0; i < vertices.GetVertexCount(); ++i)
    {
        float p[2];
        // Copying bytes makes no demand on the alignment of the vertex address.
        memcpy(p, positions.pointer + size_t(i) * positions.stride, sizeof(p));
        Vector2f uv;
        MapSpritePositionToUV(mapping, p[0], p[1], uv);
        memcpy(uvs.pointer + size_t(i) * uvs.stride, &uv, sizeof(uv));
    }
}

void SetSpriteChannelData(SharedMeshData& geometry, int channel, const void* source, size_t count)
{
    // Blend weights are a special case because one source record fills two channels, weights and
    // bone indices. SpriteChannelSourceSize returns 0 for both, so asking for the index channel
    // alone ends in the error below.
    const bool skin = channel == kShaderChannelBlendWeights;
    const uint32_t elementSize = skin ? uint32_t(sizeof(BoneWeights4)) : SpriteChannelSourceSize(channel);
    if (elementSize == 0)
    {
        LogSpriteDataError("Trying to write to an invalid channel from Sprite", __LINE__);
        return;
    }
    VertexData& vertices = geometry.GetVertexData();
    // Channels are added before any pointer is taken, since a resize may move the vertex memory.
    AddSpriteChannels(vertices, skin ? kShaderChannelsSkin : 1u << channel);
    // Ten elements for four vertices write four; with fewer elements than vertices, the remaining
    // vertices are not written.
    const size_t n = std::min<size_t>(count, vertices.GetVertexCount());
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    if (!skin)
    {
        const StridedChannel target = vertices.GetChannelPointer(channel);
        // A channel narrower than the source element is skipped silently, because the copy would
        // run into the data beside it: a Vector2f takes 8 bytes, which a 4-byte coordinate format
        // cannot hold.
        if (!target.pointer || vertices.GetChannel(channel).GetElementSize() < elementSize)
            return;
        for (size_t i = 0; i < n; ++i)
            memcpy(target.pointer + i * target.stride, bytes + i * elementSize, elementSize);
        return;
    }
    // Weights and indices land in their own channels wherever the layout put them.
    const StridedChannel weights = vertices.GetChannelPointer(kShaderChannelBlendWeights);
    const StridedChannel indices = vertices.GetChannelPointer(kShaderChannelBlendIndices);
    // Each half of a record is four 4-byte values, so both channels need 16 bytes per vertex. If
    // either falls short neither is written, and weights never end up without their matching
    // indices.
    if (!weights.pointer || !indices.pointer || vertices.GetChannel(kShaderChannelBlendWeights).GetElementSize() < 16 ||
        vertices.GetChannel(kShaderChannelBlendIndices).GetElementSize() < 16)
        return;
    for (size_t i = 0; i < n; ++i)
    {
        const BoneWeights4* record = reinterpret_cast<const BoneWeights4*>(bytes + i * sizeof(BoneWeights4));
        memcpy(weights.pointer + i * weights.stride, record->weight, 16);
        memcpy(indices.pointer + i * indices.stride, record->boneIndex, 16);
    }
}

void SetSpriteVertexCount(SharedMeshData& geometry, uint32_t vertexCount)
{
    VertexData& vertices = geometry.GetVertexData();
    // Positions and coordinates that already exist keep their format; only absent ones take the
    // default. The resize then removes the other channels, including normals, colours and skin
    // data.
    ChannelFormatTable formats = vertices.GetChannelFormats();
    for (int c : {int(kShaderChannelPosition), int(kShaderChannelTexCoord0)})
        if (!vertices.HasChannel(c))
            formats.channels[c] = kDefaultChannelFormats.channels[c];
    vertices.Resize(vertexCount, kSpriteVertexChannels, kShaderChannelsAll & ~kSpriteVertexChannels, vertices.GetChannelOrder(), formats);
}

void SetSpriteIndexCount(SharedMeshData& geometry, uint32_t indexCount)
{
    // The buffer is counted in bytes, so 6 indices take 12.
    geometry.GetIndexBuffer().resize_zeroed(size_t(indexCount) * sizeof(uint16_t));
}

void SetSpriteSingleSubMesh(SharedMeshData& geometry)
{
    SubMesh piece;
    piece.firstByte = 0;
    // Derived from the buffer's size in bytes, so 12 bytes give 6 indices. Changing either count
    // later leaves this sub-mesh out of date until it is made again.
    piece.indexCount = uint32_t(geometry.GetIndexBuffer().size() / sizeof(uint16_t));
    piece.topology = kMeshTopologyTriangles;
    piece.baseVertex = 0;
    piece.firstVertex = 0;
    piece.vertexCount = geometry.GetVertexCount();
    geometry.GetSubMeshes().clear();
    geometry.GetSubMeshes().push_back(piece);
}

bool IsSpriteGeometryComplete(const SharedMeshData& geometry)
{
    return geometry.GetSubMeshes().size() == 1 && geometry.GetIndexBuffer().size() >= sizeof(uint16_t) && geometry.GetVertexCount() > 0;
}

// The checks gather in one flag, and a single failure clears all the geometry rather than just the
// sub-mesh concerned. Geometry with no vertices, indices or sub-meshes passes if its index format
// is 16-bit.
void RepairLoadedSpriteGeometry(SharedMeshData& geometry)
{
    const VertexData& vertices = geometry.GetVertexData();
    const dynamic_array<uint8_t>& indexBytes = geometry.GetIndexBuffer();
    const uint64_t vertexCount = vertices.GetVertexCount();
    bool sound = indexBytes.size() % sizeof(uint16_t) == 0 && geometry.GetIndexFormat() == kMeshIndexFormat16;
    // Without vertices there are no channels to check, but any sub-mesh with indices still fails
    // below, as no index is less than 0.
    if (vertexCount != 0)
    {
        sound &= ChannelHoldsFloats(vertices, kShaderChannelPosition, 3);
        sound &= !vertices.HasChannel(kShaderChannelTexCoord0) || ChannelHoldsFloats(vertices, kShaderChannelTexCoord0, 2);
    }
    for (const SubMesh& piece : geometry.GetSubMeshes())
    {
        // The sum is taken in 64 bits so that it cannot wrap: a first byte of 4294967290 plus 12
        // bytes would come out as 6 in 32 bits and pass.
        sound &= uint64_t(piece.firstByte) + uint64_t(piece.indexCount) * sizeof(uint16_t) <= indexBytes.size();
        sound &= piece.firstByte % sizeof(uint16_t) == 0;
        // The range check above guards this loop, which reads nothing once the flag is false and
        // stops at the first bad index.
        for (uint32_t i = 0; sound && i < piece.indexCount; ++i)
        {
            uint16_t index;
            memcpy(&index, indexBytes.data() + piece.firstByte + size_t(i) * sizeof(uint16_t), sizeof(index));
            // The base vertex counts too: index 3 with base 2 refers to vertex 5, which is outside
            // a mesh of 5 vertices.
            sound = uint64_t(index) + piece.baseVertex < vertexCount;
        }
    }
    if (sound)
        return;
    LogSpriteDataError("Sprite geometry refers outside its vertices or indices; the geometry is cleared.", __LINE__);
    ClearSpriteGeometry(geometry);
}
