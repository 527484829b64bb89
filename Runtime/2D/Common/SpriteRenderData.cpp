/*
 * Owns a sprite's geometry as a reference-counted SharedMeshData and mirrors it into GPU buffers.
 * Writers go through UnshareData or AcquireUniqueData, so holders of an earlier reference keep the
 * geometry they took. GenerateUVs rewrites the texture coordinates and marks the buffers dirty; a
 * later UploadToGPU then rebuilds vertex and index buffers from the geometry. m_UVsDirty and
 * m_BuffersDirty carry that order between calls, so coordinates must be generated before the
 * upload for the GPU to see them.
 */
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
constexpr const char* kSpriteRenderDataSource = "Runtime/2D/Common/SpriteRenderData";

// With the device already gone the pointer is just cleared, so a record may outlive the device and
// be destroyed later.
void DeleteSpriteBuffer(GfxBuffer*& buffer)
{
    if (!buffer)
        return;
    if (IsGfxDeviceCreated())
        GetGfxDevice().DeleteBuffer(buffer);
    buffer = nullptr;
}

GfxBuffer* CreateSpriteBuffer(GfxDevice& device, uint64_t size, uint32_t stride, uint32_t target, const void* data, const char* name)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = stride;
    desc.target = target;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (!buffer)
        return nullptr;
    device.UpdateBuffer(buffer, data, 0);
    device.SetBufferName(buffer, name);
    return buffer;
}
} // namespace

SpriteRenderData::SpriteRenderData() : SpriteRenderData(kMemSprites) {}

SpriteRenderData::SpriteRenderData(MemLabelId label)
    : secondaryTextures(label), m_Geometry(NewThreadShared<SharedMeshData>(kMemSprites, kSpriteRenderDataSource, 34))
{
}

SpriteRenderData::~SpriteRenderData()
{
    ReleaseGPUBuffers();
    m_Geometry->Release();
}

// The caller gets its own reference and must call Release on it, even though the method is const
// and m_Geometry stays the same.
SharedMeshData* SpriteRenderData::AcquireData() const
{
    m_Geometry->Retain();
    return m_Geometry;
}

void SpriteRenderData::UnshareData()
{
    // A count of one means this record is the sole holder and may write in place. Otherwise it
    // copies and drops its reference to the old payload, which stays with the other holders.
    if (m_Geometry->GetRefCount() == 1)
        return;
    SharedMeshData* copy = NewThreadShared<SharedMeshData>(kMemSprites, kSpriteRenderDataSource, 314, *m_Geometry);
    m_Geometry->Release();
    m_Geometry = copy;
}

SharedMeshData* SpriteRenderData::AcquireUniqueData()
{
    UnshareData();
    return AcquireData();
}

bool SpriteRenderData::IsValidForDrawing() const
{
    return IsSpriteGeometryComplete(*m_Geometry);
}

Texture2D* SpriteRenderData::GetTexture() const
{
    return texture.Resolve();
}

void SpriteRenderData::GenerateUVs(bool force, const Vector2f* pivot, const Rectf* rect)
{
    if (!m_UVsDirty && !force)
        return;
    const Texture2D* source = GetTexture();
    if (!source)
        return;
    if ((settingsRaw & kSpriteUVsValidBit) && !force)
        return;
    settingsRaw &= ~uint32_t(kSpriteUVsValidBit);

    // AcquireUniqueData adds a reference for this method on top of the record's own, hence the
    // Release after the write.
    SharedMeshData* geometry = AcquireUniqueData();
    const SpriteUVMapping mapping = MakeSpriteUVMapping(*this, *source, pivot ? *pivot : Vector2f(0.0f, 0.0f),
                                                        rect ? *rect : Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    GenerateSpriteUVs(geometry->GetVertexData(), mapping);
    geometry->Release();
    m_UVsDirty = false;
    m_BuffersDirty = true;
}

void SpriteRenderData::UploadToGPU()
{
    if (!m_BuffersDirty || !IsGfxDeviceCreated())
        return;
    // Buffers are replaced, never updated: frames in flight may still read the old ones.
    DeleteSpriteBuffer(m_IndexBuffer);
    for (GfxBuffer*& buffer : m_VertexBuffers)
        DeleteSpriteBuffer(buffer);

    GfxDevice& device = GetGfxDevice();
    const VertexData& vertices = m_Geometry->GetVertexData();
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // Filled streams are expected to be contiguous from stream 0: the loop stops at the first
        // empty one, and GetVertexBufferCount likewise stops at the first null buffer.
        const StreamInfo& stream = vertices.GetStream(s);
        if (vertices.GetVertexCount() == 0 || stream.channelMask == 0 || !vertices.GetDataPointer())
            break;
        m_VertexBuffers[s] = CreateSpriteBuffer(device, uint64_t(vertices.GetVertexCount()) * stream.stride, stream.stride,
                                                kGfxBufferTargetVertex, vertices.GetDataPointer() + stream.offset, "Sprite-Mesh-VB");
    }
    m_VertexFormat = GetMeshVertexFormatManager().GetVertexFormat(vertices.GetChannels());

    const dynamic_array<uint8_t>& indices = m_Geometry->GetIndexBuffer();
    // Whole 16-bit indices are uploaded: 7 bytes give 3 indices and a 6-byte buffer.
    const uint64_t indexCount = indices.size() / sizeof(uint16_t);
    if (indexCount != 0)
        m_IndexBuffer = CreateSpriteBuffer(device, indexCount * sizeof(uint16_t), sizeof(uint16_t), kGfxBufferTargetIndex, indices.data(),
                                           "Sprite-Mesh-IB");
    m_BuffersDirty = false;
}

void SpriteRenderData::ReleaseGPUBuffers()
{
    DeleteSpriteBuffer(m_IndexBuffer);
    for (GfxBuffer*& buffer : m_VertexBuffers)
        DeleteSpriteBuffer(buffer);
    SetDirty();
}

int32_t SpriteRenderData::GetVertexBufferCount() const
{
    int32_t count = 0;
    while (count < kMaxVertexStreams && m_VertexBuffers[count])
        ++count;
    return count;
}
