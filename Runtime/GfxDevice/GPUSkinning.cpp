// The device's compute skinning, blend shapes and pose uploads, shared by
// every back end and replayed unchanged on the render thread.
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/ComputeShader.h"

namespace
{
ProfilerMarker gComputeSkinningDispatchMarker(kProfilerCategoryRender, "ComputeSkinningDispatch");

constexpr size_t kSkinMatrixBytes = 64;

// A built-in shader found by name; the instance id is kept rather than the
// object, so a shader destroyed since is looked up again.
struct BuiltinComputeShaderSlot
{
    const char* name;
    int32_t instanceID = 0;

    // A failed lookup puts the id back to 0, its starting value, so the next call searches again.
    ComputeShader* Get()
    {
        if (Object* known = Object::IDToPointer(instanceID))
            return static_cast<ComputeShader*>(known);
        Object* found = GetBuiltinResourceManager().GetResource(ComputeShader::GetClassType(), name);
        instanceID = found ? found->GetInstanceID() : 0;
        return static_cast<ComputeShader*>(found);
    }
};

BuiltinComputeShaderSlot gSkinningShader{"Internal-Skinning.compute"};
BuiltinComputeShaderSlot gBlendShapeShader{"Internal-BlendShape.compute"};

// Built as a function-local static on first use: a namespace-scope object could be constructed
// before the name table starts and keep -1 for its ids.
struct SkinningNames
{
    ShaderPropertyID inMatrices = PropertyIDFromName("inMatrices");
    ShaderPropertyID inVertices = PropertyIDFromName("inVertices");
    ShaderPropertyID inSkin = PropertyIDFromName("inSkin");
    ShaderPropertyID outVertices = PropertyIDFromName("outVertices");
    ShaderPropertyID vertexCount = PropertyIDFromName("g_VertCount");
};

struct BlendShapeNames
{
    ShaderPropertyID vertices = PropertyIDFromName("inOutMeshVertices");
    ShaderPropertyID blendShapeVertices = PropertyIDFromName("inBlendShapeVertices");
    ShaderPropertyID firstVertex = PropertyIDFromName("g_FirstVert");
    ShaderPropertyID vertexCount = PropertyIDFromName("g_VertCount");
    ShaderPropertyID weight = PropertyIDFromName("g_Weight");
};

// The dispatch marker, open in the profiler and on the current device for the scope.
class ScopedSkinningProfileEvent
{
public:
    ScopedSkinningProfileEvent()
    {
        ProfilerBegin(gComputeSkinningDispatchMarker);
        GetGfxDevice().BeginProfileEvent(&gComputeSkinningDispatchMarker);
    }
    // Closes in the reverse order of opening, so the device event stays nested inside the profiler
    // sample.
    ~ScopedSkinningProfileEvent()
    {
        GetGfxDevice().EndProfileEvent(&gComputeSkinningDispatchMarker);
        ProfilerEnd(gComputeSkinningDispatchMarker);
    }
    ScopedSkinningProfileEvent(const ScopedSkinningProfileEvent&) = delete;
    ScopedSkinningProfileEvent& operator=(const ScopedSkinningProfileEvent&) = delete;
};

// A missing buffer binds as id 0.
uint32_t ComputeIDOf(const GfxBuffer* buffer)
{
    return buffer ? buffer->desc.id : 0;
}

// Rounds up so that a partly filled last group still runs. If a group held 64 vertices, 65 would
// give (65 + 63) / 64 = 2 groups, and 0 vertices would give none.
int32_t SkinGroupCount(int32_t vertexCount)
{
    return (vertexCount + kSkinVerticesPerGroup - 1) / kSkinVerticesPerGroup;
}
}

// Positions are required; normals and tangents are optional, and any other bit rejects the mask.
bool IsSupportedSkinChannelMask(uint32_t channels)
{
    return (channels & kSkinChannelPosition) != 0 && (channels & ~(kSkinChannelPosition | kSkinChannelNormal | kSkinChannelTangent)) == 0;
}

// Kernels come in blocks of four per bone count, and bits 1 and 2 of the mask choose within the
// block. Two bones with mask 7 give 8 + 3 = 11. Bit 0 is shifted out, so the mask has to be
// checked separately with IsSupportedSkinChannelMask. An unlisted count such as 3 gives -1.
int32_t GetSkinningKernelIndex(int32_t bonesPerVertex, uint32_t channels)
{
    int32_t base;
    switch (bonesPerVertex)
    {
        case kSkinVariableBoneCount: base = 0; break;
        case 1: base = 4; break;
        case 2: base = 8; break;
        case 4: base = 12; break;
        default: return -1;
    }
    return base + static_cast<int32_t>((channels >> 1) & 3);
}

int32_t GetBlendShapeKernelIndex(uint32_t channels)
{
    const uint32_t both = kSkinChannelNormal | kSkinChannelTangent;
    // Both bits are tested first, because the normal test below would also match a mask that has
    // both.
    if ((channels & both) == both)
        return 2;
    return (channels & kSkinChannelNormal) ? 1 : 0;
}

// A missing shader, unsupported mask or unlisted bone count makes the call return without
// dispatching, and the caller is not told: output is then left as it was.
void GfxDevice::SkinOnGPU(const SkinVertexStreams& streams, GfxBuffer* matrices, GfxBuffer* output, int32_t vertexCount,
                          int32_t bonesPerVertex, uint32_t channels)
{
    ComputeShader* shader = gSkinningShader.Get();
    if (!shader)
        return;
    static const SkinningNames sNames;
    const int32_t kernel = GetSkinningKernelIndex(bonesPerVertex, channels);
    if (!IsSupportedSkinChannelMask(channels) || kernel < 0)
        return;
    // Opened after the checks, so a rejected call leaves no empty event in the profile.
    ScopedSkinningProfileEvent profile;
    shader->SetInt(sNames.vertexCount, vertexCount);
    // Buffers are bound per kernel, so these calls and the Dispatch must use the same index.
    shader->SetBuffer(kernel, sNames.inMatrices, ComputeIDOf(matrices));
    shader->SetBuffer(kernel, sNames.inVertices, ComputeIDOf(streams.vertices));
    shader->SetBuffer(kernel, sNames.inSkin, ComputeIDOf(streams.skin));
    shader->SetBuffer(kernel, sNames.outVertices, ComputeIDOf(output));
    shader->Dispatch(kernel, SkinGroupCount(vertexCount), 1, 1);
}

// Applies one weighted shape per call. The vertex buffer is bound once, under inOutMeshVertices,
// with no separate output, so several shapes need several calls on the same buffer.
void GfxDevice::ApplyBlendShapes(GfxBuffer* vertices, GfxBuffer* blendShapeVertices, int32_t firstVertex, int32_t vertexCount,
                                 uint32_t channels, float weight)
{
    ComputeShader* shader = gBlendShapeShader.Get();
    if (!shader)
        return;
    static const BlendShapeNames sNames;
    if (!IsSupportedSkinChannelMask(channels) || vertexCount == 0)
        return;
    ScopedSkinningProfileEvent profile;
    const int32_t kernel = GetBlendShapeKernelIndex(channels);
    // The first vertex reaches the shader as a constant and does not enter the group count: 100
    // vertices take the same number of groups from 0 as from 5000.
    shader->SetInt(sNames.firstVertex, firstVertex);
    shader->SetInt(sNames.vertexCount, vertexCount);
    shader->SetFloat(sNames.weight, weight);
    shader->SetBuffer(kernel, sNames.vertices, ComputeIDOf(vertices));
    shader->SetBuffer(kernel, sNames.blendShapeVertices, ComputeIDOf(blendShapeVertices));
    shader->Dispatch(kernel, SkinGroupCount(vertexCount), 1, 1);
}

// Uses up one reference to the pose, so the caller may not touch it afterwards unless it holds
// another. A null pose leaves the buffer unchanged.
void GfxDevice::UpdateSkinPoseBuffer(GfxBuffer* buffer, SkinPoseData* pose)
{
    if (!pose)
        return;
    // Jobs of this group may still be writing the matrices, so they must finish before the upload
    // reads them.
    if (pose->fence.NamesGroup())
        SyncFence(pose->fence);
    // The count is widened before multiplying, so the byte size is computed in size_t; 100
    // matrices make 6400 bytes.
    SetComputeBufferData(buffer, pose->matrices, static_cast<size_t>(pose->matrixCount) * kSkinMatrixBytes, 0);
    if (pose->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // The label lives inside the pose, so it is copied out before the destructor runs.
        const MemLabelId label = pose->label;
        pose->~SkinPoseData();
        FreeMemory(pose, label);
    }
}
