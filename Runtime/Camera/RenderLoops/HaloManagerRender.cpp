// Drawing the halos of one view: visible records gathered into blocks,
// their vertices built on geometry jobs, one strip draw for them all.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/HaloGeometry.h"
#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char kHaloRenderSource[] = "Runtime/Camera/HaloManager";
constexpr uint32_t kHaloVertexChannels = 0x19;

// The job's user data: the items the device fills first, as it reads them.
struct HaloGeometryBatch
{
    // Both arrays lie in the same allocation as the batch itself, so one free ends all three.
    GeometryJobItem* items;
    HaloBlock* blocks;
    bool linearColorSpace;
};

// Item and block of the same index belong together. A job reads the shared batch and writes only
// through its own item's pointer.
void RunHaloGeometryBlock(void* userData, uint32_t index)
{
    const HaloGeometryBatch& batch = *static_cast<HaloGeometryBatch*>(userData);
    if (void* vertices = batch.items[index].vertexData)
        BuildHaloBlockVertices(batch.blocks[index], batch.linearColorSpace, static_cast<HaloVertex*>(vertices));
}

// The batch sits at the very start of the allocation, so its address is the one AllocateMemory
// returned and can be freed directly.
void FreeHaloGeometryBatch(void* userData)
{
    FreeMemory(userData, kMemTempJobAlloc);
}

// Rounds up to a multiple of a non-zero alignment: 20 with 8 gives 27 / 8 * 8 = 24, and 24 stays
// 24.
size_t AlignHaloBytes(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace

bool HaloManager::HasHalosToRender(bool replacementShaderInForce) const
{
    return !m_Halos.empty() && !replacementShaderInForce;
}

// Refreshes the positions of every halo, skipped ones included, and packs the visible ones without
// gaps, so only the last used block can be partly full. The caller must bring enough blocks for
// the whole of m_Halos, because visibility is decided only here. Returns a count of halos, not of
// blocks.
uint32_t HaloManager::BuildHaloBlocks(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool worldSpace, const Vector3f& cameraPosition,
                                      HaloBlock* blocks)
{
    uint32_t visible = 0;
    HaloBlock* block = blocks;
    // Captures block by reference, so it closes whichever block the loop has reached.
    const auto closeBlock = [&](uint32_t count) {
        block->cameraPosition = cameraPosition;
        block->count = count;
        block->worldSpace = worldSpace;
    };
    for (Halo& halo : m_Halos)
    {
        // A halo of no size covers nothing (and would fade by a division by zero).
        halo.worldPosition = halo.transform ? halo.transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        halo.viewPosition = worldToCamera.MultiplyPoint3(halo.worldPosition);
        // View space looks down negative z, so a halo stays only if its centre is at least its
        // size ahead: size 2 passes at z -3 but not at z -1, as -1 > -2. The negated size test
        // also drops a NaN.
        if (!(halo.size > 0.0f) || halo.viewPosition.z > -halo.size || (uint32_t(halo.layerMask) & cullingMask) == 0)
            continue;
        // Copied after both positions were set, so the block carries this frame's values.
        block->instances[visible % kHaloBlockCapacity] = halo;
        ++visible;
        if (visible % kHaloBlockCapacity == 0)
        {
            closeBlock(kHaloBlockCapacity);
            ++block;
        }
    }
    // An exact multiple was already closed in the loop; block then points past the last filled one
    // and must not be written.
    if (visible % kHaloBlockCapacity != 0)
        closeBlock(visible % kHaloBlockCapacity);
    return visible;
}

// Until the jobs are scheduled this function owns the memory and must free it when it leaves
// early. From then on FreeHaloGeometryBatch does, so neither the batch nor its blocks may be read
// after the scheduling call.
void HaloManager::RenderHalos(Camera& camera, ShaderPassContext& context, const Matrix4x4f& worldToCamera)
{
    if (m_Halos.empty())
        return;
    Material* material = m_Material.Resolve();
    if (GraphicsSettings* settings = GetGraphicsSettings())
        settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).CreateMaterialIfNeeded(material, 0);
    // Stored back because the call above may have changed the pointer; the next render starts from
    // this one.
    m_Material = material;
    Shader* shader = material ? material->GetShaderOrDefault() : nullptr;
    if (!shader)
        return;

    // Sized for all halos before culling. With a capacity of 4, say, 9 halos take (9 + 3) / 4 = 3
    // blocks.
    const uint32_t blockCount = static_cast<uint32_t>((m_Halos.size() + kHaloBlockCapacity - 1) / kHaloBlockCapacity);
    const size_t itemsOffset = AlignHaloBytes(sizeof(HaloGeometryBatch), alignof(GeometryJobItem));
    const size_t blocksOffset = AlignHaloBytes(itemsOffset + sizeof(GeometryJobItem) * blockCount, alignof(HaloBlock));
    uint8_t* memory = static_cast<uint8_t*>(
        AllocateMemory(blocksOffset + sizeof(HaloBlock) * blockCount, 16, kMemTempJobAlloc, 0, kHaloRenderSource, __LINE__));
    if (!memory)
        return;
    HaloBlock* blocks = reinterpret_cast<HaloBlock*>(memory + blocksOffset);
    for (uint32_t i = 0; i < blockCount; ++i)
        new (&blocks[i]) HaloBlock();
    const uint32_t visible = BuildHaloBlocks(worldToCamera, camera.GetCullingMask(), camera.GetStereoEnabled(), camera.GetPosition(), blocks);
    if (visible == 0)
    {
        FreeMemory(memory, kMemTempJobAlloc);
        return;
    }
    // Read now, since the jobs may have freed the blocks by the time the matrices are set.
    const bool worldSpace = blocks[0].worldSpace;
    const uint32_t usedBlocks = (visible + kHaloBlockCapacity - 1) / kHaloBlockCapacity;
    HaloGeometryBatch* batch = new (memory) HaloGeometryBatch{reinterpret_cast<GeometryJobItem*>(memory + itemsOffset), blocks,
                                                              GetActiveColorSpace() == 1};
    for (uint32_t i = 0; i < usedBlocks; ++i)
    {
        GeometryJobItem& item = *new (&batch->items[i]) GeometryJobItem();
        item.vertexCount = blocks[i].count * kHaloVertexCount;
        item.vertexStride = sizeof(HaloVertex);
        item.indexStride = 2;
    }

    GfxDevice& device = GetGfxDevice();
    const uint32_t vertexCount = visible * kHaloVertexCount;
    // Widened before the multiplication, so the byte size is not cut to 32 bits.
    const GeometryBufferHandle buffer = AcquireTemporaryGeometryBuffer(device, kGeometryBufferVertex, uint64_t(vertexCount) * sizeof(HaloVertex));
    GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
    // Without a buffer the job still runs (writing nothing) and frees the batch.
    device.ScheduleDynamicVBOGeometryJobs(fence, &RunHaloGeometryBlock, &FreeHaloGeometryBatch, nullptr, batch, usedBlocks, buffer,
                                          GeometryBufferHandle());
    if (!buffer.buffer)
    {
        device.PutGeometryJobFence(fence);
        return;
    }

    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    // The vertices are already in world or view space, so the world matrix must add nothing; for
    // view-space ones the view matrix must not be applied again either.
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (!worldSpace)
        device.SetViewMatrix(Matrix4x4f::identity);
    // When the pass is not set the draw is left out, but the fence and the matrices are still put
    // back below.
    if (material->SetPass(0, context, shader->GetActiveSubShaderIndex()) != 0xFFFFFFFFu)
    {
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangleStrip;
        range.vertexCount = vertexCount;
        DynamicVBOChunkHandle vertices;
        vertices.buffer = buffer.buffer;
        VertexFormat* format = gVertexFormatPositionColorUV.GetVertexFormat();
        // No index buffer is given: the strip takes the vertices in order, and the fence ties the
        // draw to the jobs that write them.
        device.DrawDynamicBuffers(vertices, sizeof(HaloVertex), DynamicVBOChunkHandle(), 0, fence, &range, 1,
                                  format ? format->GetVertexDeclaration(device, kHaloVertexChannels) : nullptr);
    }
    device.PutGeometryJobFence(fence);
    if (!worldSpace)
        device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
