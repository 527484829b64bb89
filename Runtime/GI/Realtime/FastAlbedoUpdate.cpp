/*
 * Renders a system's albedo and emission and turns the texels into the solver's buffers.
 * FastAlbedoUpdate finds the system's storage, lists its renderers and then takes one of two
 * paths. The immediate path renders into temporary buffers, copies the texels into the system's
 * data and builds the solver buffers. The asynchronous path only starts the read-backs, and the
 * buffers are built later from the same storage lookup and the same InitialiseSystemAlbedoBuffers.
 */
#include "Runtime/GI/Realtime/FastAlbedoUpdate.h"
#include <cstring>
#include "Platform/GI/GIAlbedoOperations.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/Graphics/LightmapSceneMapping.h"

namespace FastAlbedoSteps
{
const char* const kSourceFile = "Runtime/GI/Realtime/FastAlbedoUpdate.cpp";
// The render is twice the albedo texture's size, brought back by one step.
constexpr int32_t kDownsampleSteps = 1;
constexpr int32_t kDilationPasses = 1;

// A w × h block of the temporary allocator; null when there is none.
void* AllocateTexels(size_t bytes)
{
    // An empty request becomes 16 bytes, so null means out of memory and nothing else. The callers
    // check for it and report failure.
    return AllocateMemory(bytes ? bytes : 16, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__);
}

// The renderers of the system, their lightmap scale-offsets in its UV square.
void BuildRendererList(const Hash128& kitIdentifier, const LightmapSceneMapping& mapping, dynamic_array<AlbedoRenderObject>& list)
{
    const LightmapSceneRenderer* first = nullptr;
    int32_t count = 0;
    // A system without renderers in the mapping leaves the list empty, and the caller goes on to
    // render with it.
    if (!mapping.GetSystemRenderers(mapping.FindSystemIndex(kitIdentifier), first, count))
        return;
    list.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        AlbedoRenderObject& entry = list.emplace_back();
        entry.instanceID = first[i].renderer;
        entry.lightmapScaleOffset = LightmapSceneMapping::GetDynamicLightmapST(first[i], nullptr);
        // Scale 1 and offset 0, which leaves coordinates unchanged.
        entry.terrainScaleOffset = Vector4f(1, 1, 0, 0);
    }
}

// Renders into a temporary buffer first, so a failed render leaves the system's texels as they
// were. For a 64 × 32 system the render is 128 × 64, one halving brings it to 64 × 32, and 64 × 32
// × 4 = 8192 bytes are copied.
bool RenderAlbedoNow(int32_t width, int32_t height, const dynamic_array<AlbedoRenderObject>& list, const RadiosityData& data,
                     uint8_t* albedoTexels)
{
    const size_t bytes = size_t(width) * size_t(height) * 4;
    uint8_t* buffer = static_cast<uint8_t*>(AllocateTexels(bytes));
    if (!buffer)
        return false;
    const bool rendered = RenderAlbedoToBuffer(width * 2, height * 2, list.data(), list.size(), buffer, kDownsampleSteps, kDilationPasses,
                                               kGIRenderAlbedo, true, data.chartMask);
    if (rendered)
        std::memcpy(albedoTexels, buffer, bytes);
    FreeMemory(buffer, kMemTempAlloc);
    return rendered;
}

// Works like RenderAlbedoNow with 8 bytes a texel, four half floats: a 64 × 32 system copies 16384
// bytes.
bool RenderEmissionNow(int32_t width, int32_t height, const dynamic_array<AlbedoRenderObject>& list, const RadiosityData& data,
                       uint8_t* emissionTexels)
{
    const size_t bytes = size_t(width) * size_t(height) * 8;
    uint16_t* buffer = static_cast<uint16_t*>(AllocateTexels(bytes));
    if (!buffer)
        return false;
    const bool rendered = RenderEmissionToBuffer(width * 2, height * 2, list.data(), list.size(), buffer, kDownsampleSteps, kDilationPasses,
                                                 kGIRenderRealtimeEmission, true, data.chartMask);
    if (rendered)
        std::memcpy(emissionTexels, buffer, bytes);
    FreeMemory(buffer, kMemTempAlloc);
    return rendered;
}
} // namespace FastAlbedoSteps

bool FastAlbedoUpdate(GIRuntimeManager* manager, const Hash128& kitIdentifier, const LightmapSceneMapping& mapping, bool emission,
                      AlbedoReadbackTarget* target, bool asynchronous)
{
    using namespace FastAlbedoSteps;
    // The asynchronous path writes its requests into the target, so it cannot run without one.
    if (!manager || (asynchronous && !target))
        return false;
    SystemAlbedoStorage storage;
    if (!FindSystemAlbedoStorage(*manager, kitIdentifier, storage))
        return false;
    RadiosityData* data = storage.data;
    uint8_t* albedoTexels = storage.albedoTexels;
    uint8_t* emissionTexels = storage.emissionTexels;
    const int32_t width = storage.width, height = storage.height;

    dynamic_array<AlbedoRenderObject> list(kMemTempAlloc);
    BuildRendererList(kitIdentifier, mapping, list);
    if (asynchronous)
    {
        // Only the albedo request is dropped here; the emission below is still started. The
        // collecting step later finds no albedo data and fails the copy.
        if (!RenderAlbedoForReadback(width * 2, height * 2, list.data(), list.size(), *target, kGIRenderAlbedo))
            target->albedo.Dispose();
        // Cleared right away, because without emission no read-back will write these texels later.
        if (!emission)
            std::memset(emissionTexels, 0, size_t(width) * size_t(height) * 8);
        else if (!RenderEmissionForReadback(width * 2, height * 2, list.data(), list.size(), *target, kGIRenderRealtimeEmission))
            target->emission.Dispose();
        // Means the requests were handled, not that any image has arrived.
        return true;
    }

    // The solver buffers are built only after both renders succeeded, so a failure in either
    // leaves them unchanged.
    if (!RenderAlbedoNow(width, height, list, *data, albedoTexels))
        return false;
    if (emission)
    {
        if (!RenderEmissionNow(width, height, list, *data, emissionTexels))
            return false;
    }
    else
        std::memset(emissionTexels, 0, size_t(width) * size_t(height) * 8);
    return InitialiseSystemAlbedoBuffers(storage.workspace, albedoTexels, reinterpret_cast<const uint16_t*>(emissionTexels),
                                         storage.albedoBuffer, storage.emissiveBuffer, width, height, *data, emission);
}

bool FindSystemAlbedoStorage(GIRuntimeManager& manager, const Hash128& kitIdentifier, SystemAlbedoStorage& storage)
{
    const auto hash = manager.guidToHash.find(kitIdentifier);
    // An identifier the manager does not know is looked up under the default hash.
    RadiosityData* data = manager.dataStore.FindRadiosityData(hash != manager.guidToHash.end() ? hash->second : Hash128());
    if (!data)
        return false;
    storage.data = data;
    storage.albedoTexels = data->GetAlbedoTextureData();
    storage.emissionTexels = data->GetEmissiveTextureData();
    storage.albedoBuffer = data->GetAlbedoBuffer();
    storage.emissiveBuffer = data->GetEmissiveBuffer();
    storage.workspace = data->GetDynamicMaterialWorkspace();
    // The size is asked for last, so width and height are filled in only when every pointer is
    // present. Callers may use the storage only after true.
    return storage.albedoTexels && storage.emissionTexels && storage.albedoBuffer && storage.emissiveBuffer && storage.workspace &&
           data->materialData && data->GetAlbedoTextureSize(storage.width, storage.height);
}

bool InitialiseSystemAlbedoBuffers(void* materialWorkspace, const uint8_t* albedo, const uint16_t* emission, void* albedoBuffer,
                                   void* emissiveBuffer, int32_t width, int32_t height, const RadiosityData& data, bool emissionFlag)
{
    if (!data.materialData)
        return false;
    // The third value is the row length in bytes: four a texel here, eight for the half-float
    // emission below.
    const GIBufferTextureDesc albedoImage{width, height, width * 4, kGITexelRGBA8, albedo};
    if (!InitialiseGIAlbedoBufferFromTexture(materialWorkspace, *data.materialData, albedoImage, 1.0f, albedoBuffer))
        return false;
    // Success with the emissive buffer untouched; the albedo buffer is already rebuilt.
    if (!emissionFlag)
        return true;
    const GIBufferTextureDesc emissionImage{width, height, width * 8, kGITexelRGBAHalf, emission};
    return InitialiseGIEmissiveBufferFromTexture(materialWorkspace, *data.materialData, emissionImage, 1.0f, emissiveBuffer);
}
