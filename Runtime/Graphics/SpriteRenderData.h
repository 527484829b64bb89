#pragma once
// What a sprite is drawn with: the textures, where the sprite lies in the
// texture, how it was packed there, the mapping from positions to texels and
// the geometry. The geometry is a reference-counted SharedMeshData (channel 0
// positions, channel 4 texture coordinates, optional skin in 12 and 13, 16-bit
// indices, one sub-mesh) that render nodes and jobs hold too: every writer
// un-shares it first. A sprite owns one record; a sprite renderer owns a second
// one for the geometry it generates in sliced and tiled modes.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class SharedMeshData;
class Texture2D;
class VertexFormat;
struct GfxBuffer;

// Bits of SpriteRenderData::settingsRaw; bits 9-31 are kept as stored.
enum SpriteRenderDataSettings : uint32_t
{
    kSpritePackedBit = 1u << 0,
    // Set: the sprite occupies a rectangle of the atlas; clear: packed tightly.
    kSpritePackingRectangleBit = 1u << 1,
    kSpritePackingRotationShift = 2,
    kSpritePackingRotationMask = 0xFu << kSpritePackingRotationShift,
    // Set for any mesh other than the full rectangle.
    kSpriteTightMeshBit = 1u << 6,
    // The texture coordinates are valid: only a forced generation rewrites them.
    kSpriteUVsValidBit = 1u << 7,
    // The geometry may be prepared although the texture does not resolve.
    kSpriteDrawsWithoutTextureBit = 1u << 8,
};

enum SpritePackingRotation : uint32_t
{
    kSpritePackingRotationNone = 0,
    kSpritePackingRotationFlipHorizontal = 1,
    kSpritePackingRotationFlipVertical = 2,
    kSpritePackingRotation180 = 3,
};

// An extra named texture bound as a material property.
struct SecondarySpriteTexture
{
    SecondarySpriteTexture() : name(kMemString) {}

    core::string name;
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SecondarySpriteTexture"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template <>
struct IsTriviallyRelocatable<SecondarySpriteTexture> : std::true_type
{
};

class SpriteRenderData
{
public:
    SpriteRenderData();
    // The label of the secondary-texture list.
    explicit SpriteRenderData(MemLabelId label);
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    static const char* GetTypeString() { return "SpriteRenderData"; }

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    dynamic_array<SecondarySpriteTexture> secondaryTextures;
    Rectf textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    // Where textureRect starts inside the sprite's rect, in pixels.
    Vector2f textureRectOffset{0.0f, 0.0f};
    // Where the sprite lies in its atlas page; (-1, -1) outside an atlas.
    Vector2f atlasRectOffset{-1.0f, -1.0f};
    // texel u = x * position.x + y, texel v = z * position.y + w.
    Vector4f uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;
    // Both set once an atlas's entry was copied in; not stored.
    uint8_t atlasDataFlags[2] = {0, 0};

    uint32_t GetPackingRotation() const { return (settingsRaw & kSpritePackingRotationMask) >> kSpritePackingRotationShift; }

    // The geometry with one more reference, which the caller releases.
    SharedMeshData* AcquireData() const;
    // Copies the geometry when anyone else holds it, so that it can be written.
    void UnshareData();
    SharedMeshData* AcquireUniqueData();
    // Main thread: the record's own geometry, for reading while nothing can replace it.
    const SharedMeshData& GetGeometry() const { return *m_Geometry; }
    // One sub-mesh, at least one index and one vertex.
    bool IsValidForDrawing() const;

    // The texture, loaded when needed; null when it does not resolve.
    Texture2D* GetTexture() const;
    // Regenerates channel 4 from the positions when the coordinates are dirty
    // or forced; the pivot and rect are the sprite's (null: zero).
    void GenerateUVs(bool force, const Vector2f* pivot, const Rectf* rect);
    // New device buffers from the geometry when the buffers are dirty.
    void UploadToGPU();
    // Drops the device buffers and marks everything dirty.
    void ReleaseGPUBuffers();
    void SetDirty() { m_UVsDirty = m_BuffersDirty = true; }
    bool AreUVsDirty() const { return m_UVsDirty; }
    bool AreBuffersDirty() const { return m_BuffersDirty; }

    GfxBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    GfxBuffer* GetVertexBuffer(int stream) const { return m_VertexBuffers[stream]; }
    // Leading non-null vertex buffers.
    int32_t GetVertexBufferCount() const;
    VertexFormat* GetVertexFormat() const { return m_VertexFormat; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template <class TransferFunction>
    void TransferGeometry(TransferFunction& transfer);

    SharedMeshData* m_Geometry;
    VertexFormat* m_VertexFormat = nullptr;
    GfxBuffer* m_IndexBuffer = nullptr;
    GfxBuffer* m_VertexBuffers[4] = {};
    bool m_UVsDirty = true;
    bool m_BuffersDirty = true;
};

// Sets both dirty flags of every loaded sprite's own render data.
void MarkAllSpritesDirty();
