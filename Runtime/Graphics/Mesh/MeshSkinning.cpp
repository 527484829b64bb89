/*
 * Builds and frees the single block that carries a renderer's skinning inputs, and looks up the
 * vertex format of a stream that holds TexCoord4 alone. AllocateSkinData puts header, poses and
 * weights into one allocation, and ReleaseSkinData counts references down and takes the block
 * apart on the last one. Both reach memory through one atomic allocator pointer, which
 * SetSkinDataAllocator replaces. A static-init entry also requests the TexCoord4 format.
 */
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
constexpr const char* kMeshSkinningSource = "Runtime/Graphics/Mesh/MeshSkinning";
constexpr uint16_t kMeshSkinningMarkerFlags = 8;

ProfilerMarker gMeshSkinningUpdateMarker(0, "MeshSkinning.Update", kMeshSkinningMarkerFlags);
ProfilerMarker gMeshSkinningUpdateImmediateMarker(0, "MeshSkinning.UpdateImmediate", kMeshSkinningMarkerFlags);
ProfilerMarker gMeshSkinningPrepareMarker(0, "MeshSkinning.Prepare", kMeshSkinningMarkerFlags);
ProfilerMarker gMeshSkinningRenderMarker(0, "MeshSkinning.Render", kMeshSkinningMarkerFlags);
ProfilerMarker gMeshSkinningWaitMarker(0, "MeshSkinning.WaitForSkinThreads", kMeshSkinningMarkerFlags);
ProfilerMarker gMeshSkinningOnGPUMarker(0, "MeshSkinning.SkinOnGPU", kMeshSkinningMarkerFlags);
ProfilerMarker gMeshSkinningCalcMatricesMarker(0, "MeshSkinning.CalcMatrices", kMeshSkinningMarkerFlags);
ProfilerMarker gSkinnedBoundsMarker(0, "UpdateSkinnedMeshBoundingVolumes", kMeshSkinningMarkerFlags);
ProfilerMarker gCopyChannelsMarker(0, "CopyChannels", kMeshSkinningMarkerFlags);

void* AllocateSkinBlockFromEngine(size_t size, size_t alignment)
{
    return AllocateMemory(size, alignment, kMemTempJobAlloc, 0, kMeshSkinningSource, 244);
}

void FreeSkinBlockToEngine(void* block)
{
    FreeMemory(block, kMemTempJobAlloc);
}

constexpr SkinDataAllocator kEngineSkinDataAllocator{&AllocateSkinBlockFromEngine, &FreeSkinBlockToEngine};
std::atomic<const SkinDataAllocator*> gSkinDataAllocator{&kEngineSkinDataAllocator};
} // namespace

namespace MeshSkinning
{
MeshSkinningData* AllocateSkinData(int32_t boneCount, int32_t blendShapeCount)
{
    // At least one pose is reserved, so cachedPose points at real room even without bones. With
    // boneCount 0 and blendShapeCount 3 the block is the header, one matrix and three floats.
    const size_t poses = size_t(boneCount > 1 ? boneCount : 1);
    const size_t weights = size_t(blendShapeCount > 0 ? blendShapeCount : 0);
    const size_t size = sizeof(MeshSkinningData) + poses * sizeof(Matrix4x4f) + weights * sizeof(float);
    const SkinDataAllocator* allocator = gSkinDataAllocator.load(std::memory_order_acquire);
    uint8_t* block = static_cast<uint8_t*>(allocator->allocate(size, 64));
    if (!block)
        return nullptr;
    // Deformation kernels stream the poses by cache line; a block that puts
    // them elsewhere is given back rather than handed on.
    if (reinterpret_cast<uintptr_t>(block + sizeof(MeshSkinningData)) % 64 != 0)
    {
        SubmitLogEntry(MakeLogEntry("cachedPose should be cache line aligned", kLogModeError, kMeshSkinningSource, __LINE__));
        allocator->deallocate(block);
        return nullptr;
    }
    // Zeroing comes before the constructor, because the header has defaults that are not zero
    // (prepared and referenceCount are 1) and a later memset would wipe them. The poses and
    // weights behind the header stay zero.
    std::memset(block, 0, size);
    MeshSkinningData* data = new (block) MeshSkinningData();
    data->cachedPose = reinterpret_cast<Matrix4x4f*>(block + sizeof(MeshSkinningData));
    if (weights != 0)
        data->blendShapeWeights = reinterpret_cast<float*>(block + sizeof(MeshSkinningData) + poses * sizeof(Matrix4x4f));
    // The count is stored as passed in, so it can be 0 although the block has room for one pose.
    data->boneCount = boneCount;
    data->blendShapeCount = blendShapeCount;
    return data;
}

void ReleaseSkinData(MeshSkinningData* data)
{
    if (!data)
        return;
    // fetch_sub returns the count before the drop, so 1 marks the last holder. With two references
    // the first release sees 2 and leaves the block alone.
    if (data->referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The deformation may still be reading the block and the mesh data, so the wait has to come
    // before either is let go.
    if (data->fence.NamesGroup())
        SyncFence(data->fence);
    if (data->sharedMeshData)
        data->sharedMeshData->Release();
    const SkinDataAllocator* allocator = gSkinDataAllocator.load(std::memory_order_acquire);
    // The object was made by placement new, so its destructor is called by hand before the raw
    // block goes back.
    data->~MeshSkinningData();
    allocator->deallocate(data);
}

void SetSkinDataAllocator(const SkinDataAllocator* allocator)
{
    // A block is freed through the allocator installed at its release, so swap allocators only
    // while no block is outstanding.
    gSkinDataAllocator.store(allocator ? allocator : &kEngineSkinDataAllocator, std::memory_order_release);
}
} // namespace MeshSkinning

VertexFormat* GetSkinningTexCoord4Format()
{
    VertexChannelsInfo channels;
    channels.channels[kShaderChannelTexCoord4] = {0, 0, kChannelFormatFloat32, 3};
    return GetMeshVertexFormatManager().GetVertexFormat(channels);
}

namespace
{
void InitializeMeshSkinning(void*)
{
    GetSkinningTexCoord4Format();
}
} // namespace

static StaticInitCleanupEntry gMeshSkinningStaticInit(&InitializeMeshSkinning, nullptr, 1);
