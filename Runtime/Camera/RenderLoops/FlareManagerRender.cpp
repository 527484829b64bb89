// Drawing the flares of one view: the flares with any brightness are built on
// geometry jobs (one flare each) into one dynamic vertex and index buffer,
// then drawn with the lens flare material, one draw per run of flares that
// share a texture.
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/FlareGeometry.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/TemporaryGeometryBuffers.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kFlareRenderSource[] = "Runtime/Camera/Flare";
constexpr uint32_t kFlareVertexChannels = 0x19;

// Main-thread scratch record of one flare that passed the filters in RenderFlares. The pointers
// are borrowed from the flare list and the asset lookup, so the jobs get copies of the data
// instead of these.
struct FlareToDraw
{
    const Flare* record;
    const FlareAsset* asset;
    Texture* texture;
    float brightness;
};

// The job's user data: the items the device fills first, as it reads them.
struct FlareGeometryBatch
{
    // Both pointers lead into the same allocation that holds this struct, right behind it.
    GeometryJobItem* items;
    FlareDrawData* flares;
};

// Runs once per flare. Each index writes only to the vertex and index slice of its own item, so
// the jobs need no locking; null pointers mean there is no buffer memory and the flare is skipped.
void RunFlareGeometry(void* userData, uint32_t index)
{
    const FlareGeometryBatch& batch = *static_cast<FlareGeometryBatch*>(userData);
    const GeometryJobItem& item = batch.items[index];
    if (item.vertexData && item.indexData)
        BuildFlareGeometry(batch.flares[index], static_cast<FlareVertex*>(item.vertexData), static_cast<uint16_t*>(item.indexData));
}

// The header, items, draw data and elements share one block that starts at userData, so a single
// free releases them all. No destructors run.
void FreeFlareGeometryBatch(void* userData)
{
    FreeMemory(userData, kMemTempJobAlloc);
}

// Rounds up to the next multiple of alignment, which must not be zero: 20 with alignment 8 gives
// 27 / 8 * 8 = 24, while 24 stays 24.
size_t AlignFlareBytes(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

Texture* ResolveFlareTexture(const FlareAsset& asset)
{
    // Id 0 means no texture. The type check guards the downcast, so an id that leads to another
    // kind of object also gives null and the caller drops the flare.
    Object* object = asset.texture != 0 ? Object::IDToPointer(asset.texture) : nullptr;
    return object && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

float FlareFogDensity()
{
    const RenderSettings* settings = GetRenderSettings();
    return settings && settings->GetUseFog() ? settings->m_FogDensity : 0.0f;
}
} // namespace

// Draws for the render manager's current camera, while worldToCamera may be the view of a single
// eye. The order matters: visibility is refreshed first, then the flares are filtered, copied into
// a job block, scheduled and drawn. Device state is changed only after the last early return, so
// no earlier exit has anything to restore.
void FlareManager::RenderFlares(ShaderPassContext& context, const Matrix4x4f& worldToCamera)
{
    Material* material = m_Material.Resolve();
    if (GraphicsSettings* settings = GetGraphicsSettings())
        settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).CreateMaterialIfNeeded(material, 0);
    // Stored back so that the next call starts from this material.
    m_Material = material;
    Shader* shader = material ? material->GetShaderOrDefault() : nullptr;
    Camera* camera = GetRenderManager().GetCurrentCamera();
    if (!shader || !camera)
        return;

    Matrix4x4f inverse = Matrix4x4f::identity;
    InvertGeneralMatrix(worldToCamera, inverse);
    const float fogDensity = FlareFogDensity();
    // A depth of twice the near distance lies beyond the near plane: near 0.3 gives 0.6.
    const float quadDistance = 2.0f * camera->GetNear();
    // Waits for the ray casts to finish. It also refreshes the flare positions from their
    // transforms, so it has to come before both the brightness and the positions are read below.
    UpdateVisibility(*camera);
    const std::vector<float>* cameraBrightness = GetCameraBrightness(*camera);
    if (!cameraBrightness || !m_AssetLookup)
        return;

    dynamic_array<FlareToDraw> flares(kMemTempAlloc);
    uint32_t elementCount = 0;
    // Slot i of the brightness array belongs to flare i. Both sizes bound the loop because the two
    // containers are separate and may differ in length.
    for (size_t index = 0; index < m_Flares.size() && index < cameraBrightness->size(); ++index)
    {
        const Flare& flare = m_Flares[index];
        const float seen = (*cameraBrightness)[index];
        // Written as a negated comparison so that a NaN brightness is skipped along with zero.
        if (!flare.used || !(seen > 0.0f))
            continue;
        const FlareAsset* asset = m_AssetLookup(flare.flareAsset);
        Texture* texture = asset ? ResolveFlareTexture(*asset) : nullptr;
        if (!texture || asset->elements.empty())
            continue;
        // The flare's own brightness is scaled by how far it has faded in: 0.8 at a fade of 0.5 is
        // drawn at 0.4.
        flares.push_back({&flare, asset, texture, flare.brightness * seen});
        // This sum sizes the element copies and both geometry buffers, so it must count exactly
        // the flares that were pushed.
        elementCount += static_cast<uint32_t>(asset->elements.size());
    }
    if (flares.empty())
        return;

    const uint32_t flareCount = static_cast<uint32_t>(flares.size());
    // One block holds the header, the items, the draw data and the elements, in that order. Each
    // offset is rounded up to the alignment of the type that starts there, counted from a 16-byte
    // aligned base.
    const size_t itemsOffset = AlignFlareBytes(sizeof(FlareGeometryBatch), alignof(GeometryJobItem));
    const size_t dataOffset = AlignFlareBytes(itemsOffset + sizeof(GeometryJobItem) * flareCount, alignof(FlareDrawData));
    const size_t elementsOffset = AlignFlareBytes(dataOffset + sizeof(FlareDrawData) * flareCount, alignof(FlareElement));
    uint8_t* memory = static_cast<uint8_t*>(AllocateMemory(elementsOffset + sizeof(FlareElement) * elementCount, 16, kMemTempJobAlloc, 0,
                                                           kFlareRenderSource, __LINE__));
    if (!memory)
        return;
    FlareGeometryBatch* batch = new (memory) FlareGeometryBatch{reinterpret_cast<GeometryJobItem*>(memory + itemsOffset),
                                                                reinterpret_cast<FlareDrawData*>(memory + dataOffset)};
    FlareElement* elements = reinterpret_cast<FlareElement*>(memory + elementsOffset);
    const bool stereo = camera->GetStereoEnabled();
    // Taken from the camera itself, not from worldToCamera, so both eyes of a stereo view get the
    // same right and up axes.
    const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
    const bool linear = GetActiveColorSpace() == 1;
    for (uint32_t i = 0; i < flareCount; ++i)
    {
        const FlareToDraw& source = flares[i];
        const uint32_t count = static_cast<uint32_t>(source.asset->elements.size());
        // The block is raw memory, so each object is constructed in place before its fields are
        // set.
        FlareDrawData& data = *new (&batch->flares[i]) FlareDrawData();
        data.matrix = worldToCamera;
        data.inverse = inverse;
        data.brightness = source.brightness;
        data.color = source.record->color;
        data.textureLayout = source.asset->textureLayout;
        data.fogDensity = fogDensity;
        data.quadDistance = quadDistance;
        data.directional = source.record->directional != 0;
        data.useFog = source.asset->useFog != 0;
        // For a directional flare with a transform this is the direction of its light, not a
        // point, as UpdateVisibility left it.
        data.position = source.record->position;
        data.stereo = stereo;
        data.cameraRight = cameraToWorld.GetAxisX();
        data.cameraUp = cameraToWorld.GetAxisY();
        data.linearColorSpace = linear;
        const Vector2f texel = source.texture->GetTexelSize();
        data.halfTexel = Vector2f(texel.x * 0.5f, texel.y * 0.5f);
        data.elementCount = count;
        // Set before the copy loop moves the pointer on: each flare's elements form one run, and
        // the next flare's run starts right after it.
        data.elements = elements;
        for (uint32_t k = 0; k < count; ++k)
            new (elements++) FlareElement(source.asset->elements[k]);

        GeometryJobItem& item = *new (&batch->items[i]) GeometryJobItem();
        // The items stand in the same order as flares, and the draw ranges below rely on that
        // order to find each flare's geometry.
        item.vertexCount = count * kFlareVerticesPerElement;
        item.indexCount = count * kFlareIndicesPerElement;
        item.vertexStride = sizeof(FlareVertex);
        item.indexStride = sizeof(uint16_t);
    }

    GfxDevice& device = GetGfxDevice();
    // The count is widened to 64 bits before multiplying, so the byte size cannot wrap at 32 bits.
    const GeometryBufferHandle vertices =
        AcquireTemporaryGeometryBuffer(device, kGeometryBufferVertex, uint64_t(elementCount) * kFlareVerticesPerElement * sizeof(FlareVertex));
    const GeometryBufferHandle indices =
        AcquireTemporaryGeometryBuffer(device, kGeometryBufferIndex, uint64_t(elementCount) * kFlareIndicesPerElement * sizeof(uint16_t));
    GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
    // Without buffers the jobs still run (writing nothing) and free the batch.
    device.ScheduleDynamicVBOGeometryJobs(fence, &RunFlareGeometry, &FreeFlareGeometryBatch, nullptr, batch, flareCount, vertices, indices);
    // The batch already belongs to the scheduled jobs and must not be freed here; only the fence
    // has to be handed back.
    if (!vertices.buffer || !indices.buffer)
    {
        device.PutGeometryJobFence(fence);
        return;
    }

    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    device.SetWorldMatrix(Matrix4x4f::identity);
    // With an identity view the vertices count as already being in camera space. In stereo the
    // device's view matrix stays in force.
    if (!stereo)
        device.SetViewMatrix(Matrix4x4f::identity);
    DynamicVBOChunkHandle vertexChunk;
    vertexChunk.buffer = vertices.buffer;
    DynamicVBOChunkHandle indexChunk;
    indexChunk.buffer = indices.buffer;
    VertexFormat* format = GetFlareVertexFormat().GetVertexFormat();
    VertexDeclaration* declaration = format ? format->GetVertexDeclaration(device, kFlareVertexChannels) : nullptr;
    const ShaderPropertyID textureName{GetFlareTexturePropertyName().index};
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    // Runs on across all textures and is never reset, because every range points into the same two
    // buffers.
    uint32_t elementsBefore = 0;
    for (uint32_t first = 0; first < flareCount;)
    {
        // Consecutive flares of one texture draw together.
        uint32_t end = first;
        ranges.clear();
        for (; end < flareCount && flares[end].texture == flares[first].texture; ++end)
        {
            const uint32_t count = static_cast<uint32_t>(flares[end].asset->elements.size());
            DrawBuffersRange range;
            range.topology = kPrimitiveTriangles;
            range.firstIndexByte = elementsBefore * kFlareIndicesPerElement * sizeof(uint16_t);
            range.indexCount = count * kFlareIndicesPerElement;
            // The jobs are given no start vertex, so a flare's indices count from its own first
            // vertex and the base moves them into place. After flares of 3 and 2 elements, the
            // third starts at element 5, hence at vertex 5 * kFlareVerticesPerElement.
            range.baseVertex = elementsBefore * kFlareVerticesPerElement;
            range.firstVertex = elementsBefore * kFlareVerticesPerElement;
            range.vertexCount = count * kFlareVerticesPerElement;
            ranges.push_back(range);
            elementsBefore += count;
        }
        // The texture has to be on the material before SetPass applies it.
        material->SetTexture(textureName, flares[first].texture);
        // When the pass is not set the run is left out, but elementsBefore has already moved past
        // it, so later runs keep their offsets.
        if (material->SetPass(0, context, shader->GetActiveSubShaderIndex()) != 0xFFFFFFFFu)
            device.DrawDynamicBuffers(vertexChunk, sizeof(FlareVertex), indexChunk, sizeof(uint16_t), fence, ranges.data(),
                                      static_cast<int32_t>(ranges.size()), declaration);
        // The inner loop takes at least the flare at first, so this always moves forward.
        first = end;
    }
    // Handed back only after the last draw, since each draw is given the fence of the jobs that
    // fill its buffers.
    device.PutGeometryJobFence(fence);
    if (!stereo)
        device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// A camera without a brightness entry is turned away before any device work. Otherwise the flares
// are drawn once, or once per eye in single-pass stereo.
void RenderCameraFlares(Camera& camera, ShaderPassContext& context)
{
    FlareManager* flares = GetFlareManager();
    if (!flares || !flares->GetCameraBrightness(camera))
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderFlags().singlePassStereoMode == 0)
    {
        flares->RenderFlares(context, camera.GetWorldToCameraMatrix());
        return;
    }
    const int32_t previousEyes = device.GetStereoActiveEyeMask();
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        // Eye 0 gives mask 1 and eye 1 gives mask 2, so each pass reaches one eye with that eye's
        // own view matrix.
        device.SetStereoActiveEyeMask(1 << eye);
        flares->RenderFlares(context, camera.GetStereoViewMatrix(static_cast<CameraEye>(eye)));
    }
    device.SetStereoActiveEyeMask(previousEyes);
}
