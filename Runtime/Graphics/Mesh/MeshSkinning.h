#pragma once
// The one block that hands a renderer's poses, bone weights and blend-shape
// weights to the code that deforms its vertices (the device's compute
// skinning among them). The poses follow the header on a cache line; the
// last release, on any thread, waits for the deformation's fence and frees
// the block.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class SharedMeshData;
struct BlendShapeData;

struct alignas(64) MeshSkinningData
{
    const void* boneWeights = nullptr;
    int32_t bonesPerVertex = 0;
    int32_t boneCount = 0;
    int32_t vertexCount = 0;
    // Always the first byte after the header.
    Matrix4x4f* cachedPose = nullptr;
    // Null without blend shapes.
    float* blendShapeWeights = nullptr;
    int32_t blendShapeCount = 0;
    const BlendShapeData* blendShapes = nullptr;
    // Copied from the renderer manager for the deformation; never read here.
    uint64_t managerWord = 0;
    // The deformation that reads the block.
    JobFence fence;
    uint8_t prepared = 1;
    // Held while set; released with the block.
    SharedMeshData* sharedMeshData = nullptr;
    std::atomic<int32_t> referenceCount{1};
};
static_assert(sizeof(MeshSkinningData) % 64 == 0, "the poses start on a cache line after the header");

// Where skinning blocks come from: the engine's allocator unless a test
// installs its own.
struct SkinDataAllocator
{
    void* (*allocate)(size_t size, size_t alignment);
    void (*deallocate)(void* block);
};

namespace MeshSkinning
{
// A zeroed block with room for max(boneCount, 1) poses and blendShapeCount
// weights, one reference. Null (after the error) when the block the
// allocator gave would put the poses off a cache line.
MeshSkinningData* AllocateSkinData(int32_t boneCount, int32_t blendShapeCount);
// Drops one reference; null does nothing.
void ReleaseSkinData(MeshSkinningData* data);
// Null puts the engine's allocator back.
void SetSkinDataAllocator(const SkinDataAllocator* allocator);
} // namespace MeshSkinning

class VertexFormat;
// The format of a stream holding only TexCoord4 as three floats, which the
// deformation binds for its output.
VertexFormat* GetSkinningTexCoord4Format();
