/*
 * Allocates the blocks that feed albedo and emission to the solver and tears the whole record
 * down. Each getter goes through AllocateAlbedoResources when its own block is missing, which
 * fills in missing solver blocks and remakes both textures. ReleaseRadiosityData returns the
 * record to its empty state.
 */
#include "Runtime/GI/Realtime/RadiosityData.h"
#include <cstring>
#include "Platform/GI/GIDataObjects.h"
#include "Platform/GI/GISolverBuffers.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GI/ChartMask.h"

namespace RadiosityDataBlocks
{
const char* const kSourceFile = "Runtime/GI/Realtime/RadiosityData.cpp";

// A request for 0 bytes still gets a block of kGISolverBufferAlignment bytes, so null means only
// that memory ran out and an empty texture is not taken for a failure.
void* AllocateBlock(size_t size)
{
    return AllocateMemory(size ? size : kGISolverBufferAlignment, kGISolverBufferAlignment, kMemGI, kAllocateOptionReturnNullIfOutOfMemory,
                          kSourceFile, __LINE__);
}

void* AllocateZeroedBlock(size_t size)
{
    void* block = AllocateBlock(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

// A block of the size, laid out by the solver; null when either fails.
template <class Source>
void* AllocateSolverBlock(const Source& source, size_t size, bool (*create)(const Source&, void*))
{
    void* block = AllocateBlock(size);
    if (block && !create(source, block))
    {
        // A block the solver could not lay out is given back, so the caller's pointer stays null
        // and a later call can try again.
        FreeMemory(block, kMemGI);
        return nullptr;
    }
    return block;
}

template <class T>
void FreeBlock(T*& block)
{
    FreeMemory(block, kMemGI);
    block = nullptr;
}
}

using namespace RadiosityDataBlocks;

bool RadiosityData::GetAlbedoTextureSize(int32_t& width, int32_t& height) const
{
    if (!systemCore)
        return false;
    GetGITextureSize(*systemCore, width, height);
    return true;
}

// Solver blocks that exist are kept, but both textures are freed and made anew on each call that
// gets past the first test. Texture pointers fetched earlier are then invalid and the contents are
// zero again. After a partial failure the blocks that were made stay in place.
bool RadiosityData::AllocateAlbedoResources()
{
    if (!systemCore || !materialData || !inputWorkspace)
        return false;
    if (!dynamicMaterialWorkspace)
        dynamicMaterialWorkspace =
            AllocateSolverBlock(*materialData, CalcGIDynamicMaterialWorkspaceSize(*materialData), &CreateGIDynamicMaterialWorkspace);
    if (!albedoBuffer)
        albedoBuffer = AllocateSolverBlock(*inputWorkspace, CalcGIAlbedoBufferSize(*inputWorkspace), &CreateGIAlbedoBuffer);
    if (!emissiveBuffer)
        emissiveBuffer = AllocateSolverBlock(*inputWorkspace, CalcGIEmissiveBufferSize(*inputWorkspace), &CreateGIEmissiveBuffer);
    int32_t width = 0, height = 0;
    GetAlbedoTextureSize(width, height);
    // Widened before multiplying, so the product is not computed in 32 bits. A 64 by 32 texture
    // has 2048 texels: 8192 bytes of albedo and 16384 of emission.
    const size_t texels = size_t(width) * size_t(height);
    FreeBlock(albedoTextureData);
    FreeBlock(emissiveTextureData);
    albedoTextureData = static_cast<uint8_t*>(AllocateZeroedBlock(texels * 4));
    emissiveTextureData = static_cast<uint8_t*>(AllocateZeroedBlock(texels * 8));
    return dynamicMaterialWorkspace && albedoBuffer && emissiveBuffer && albedoTextureData && emissiveTextureData;
}

// EnsureBlock takes the member by reference, so it returns the pointer that the allocation has
// just stored, not the null it first saw.
uint8_t* RadiosityData::GetAlbedoTextureData() { return EnsureBlock(albedoTextureData); }

uint8_t* RadiosityData::GetEmissiveTextureData() { return EnsureBlock(emissiveTextureData); }

void* RadiosityData::GetDynamicMaterialWorkspace() { return EnsureBlock(dynamicMaterialWorkspace); }

void* RadiosityData::GetAlbedoBuffer() { return EnsureBlock(albedoBuffer); }

void* RadiosityData::GetEmissiveBuffer() { return EnsureBlock(emissiveBuffer); }

void ReleaseRadiosityData(RadiosityData& data)
{
    ReleaseGIDataObject(data.inputWorkspace);
    ReleaseGIVisibilityData(data.visibilityData);
    ReleaseGIDataObject(data.systemCore);
    ReleaseGIDataObject(data.materialData);
    ReleaseGIRGBXTexture(data.rgbxTexture);
    ChartMask::Destroy(data.chartMask);
    FreeBlock(data.dynamicMaterialWorkspace);
    FreeBlock(data.albedoBuffer);
    FreeBlock(data.emissiveBuffer);
    FreeBlock(data.albedoTextureData);
    FreeBlock(data.emissiveTextureData);
    // Saved because the assignment below resets every field. That assignment also nulls the
    // pointers, so a second release finds nothing left to free.
    const Hash128 hash = data.dataHash;
    data = RadiosityData();
    data.dataHash = hash;
}
