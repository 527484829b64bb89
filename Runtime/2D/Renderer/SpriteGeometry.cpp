/*
 * Builds shared mesh payloads from a sprite's position, texture coordinate and index arrays, and
 * tests whether geometry and texture allow drawing. AcquireSpriteGeometry yields one triangle
 * sub-mesh, the shape that HasSpriteGeometryIndices and IsSpriteGeometryDrawable then look for.
 * PrepareSpriteRenderData checks the texture side separately.
 */
#include "Runtime/2D/Renderer/SpriteGeometry.h"
#include <cstring>
#include "Runtime/2D/Sprite.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
constexpr uint32_t kSpriteGeometryChannels = (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0);
} // namespace

SharedMeshData* AcquireSpriteGeometry(const SpriteRenderData& data)
{
    SharedMeshData* geometry = SharedMeshData::Create(kMemSprites);
    const uint32_t vertexCount = static_cast<uint32_t>(data.positions.size());
    const uint32_t indexCount = static_cast<uint32_t>(data.indices.size());
    // An empty record gives a payload without a sub-mesh, which HasSpriteGeometryIndices rejects.
    if (vertexCount == 0 && indexCount == 0)
        return geometry;
    VertexData& vertices = geometry->GetVertexData();
    // Sizes the block before the channel pointers are taken, since they point into it.
    vertices.Resize(vertexCount, kSpriteGeometryChannels, 0, kChannelIndexOrder, kDefaultChannelFormats);
    const StridedChannel positions = vertices.GetChannelPointer(kShaderChannelPosition);
    const StridedChannel uvs = vertices.GetChannelPointer(kShaderChannelTexCoord0);
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        std::memcpy(positions.pointer + size_t(i) * positions.stride, &data.positions[i], sizeof(Vector3f));
        const Vector2f uv = i < data.uvs.size() ? data.uvs[i] : Vector2f(0.0f, 0.0f);
        std::memcpy(uvs.pointer + size_t(i) * uvs.stride, &uv, sizeof(Vector2f));
    }
    dynamic_array<uint8_t>& indexBytes = geometry->GetIndexBuffer();
    // The buffer is raw bytes: 6 indices take 12.
    indexBytes.resize_uninitialized(size_t(indexCount) * sizeof(uint16_t));
    if (indexCount)
        std::memcpy(indexBytes.data(), data.indices.data(), indexBytes.size());
    SubMesh sub;
    sub.indexCount = indexCount;
    sub.topology = kMeshTopologyTriangles;
    sub.vertexCount = vertexCount;
    geometry->GetSubMeshes().push_back(sub);
    return geometry;
}

bool HasSpriteGeometryIndices(const SharedMeshData& geometry)
{
    // Compares the buffer's bytes with the size of one index, so a single index is enough to pass.
    return geometry.GetSubMeshes().size() == 1 && geometry.GetIndexBuffer().size() >= geometry.GetIndexSize();
}

bool IsSpriteGeometryDrawable(const SharedMeshData& geometry)
{
    return HasSpriteGeometryIndices(geometry) && geometry.GetVertexCount() > 0;
}

bool PrepareSpriteRenderData(const Sprite& sprite, bool onWorkerThread)
{
    const SpriteRenderData& data = sprite.GetRenderDataForDrawing();
    if ((data.settings & kSpriteDrawsWithoutTextureBit) != 0)
        return true;
    // ResolveLoadedObject finds objects already in memory, so a worker reports false for a texture
    // that the main thread's Resolve could still load.
    return onWorkerThread ? ResolveLoadedObject(data.texture.GetInstanceID()) != nullptr : data.texture.Resolve() != nullptr;
}

uint32_t GetSpriteRenderID(const Sprite&)
{
    // Sprites carry no render id yet: every node shares id 0.
    return 0;
}
