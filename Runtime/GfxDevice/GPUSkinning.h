#pragma once
// Inputs of the device's compute skinning and blend shapes, which run the
// kernels of the built-in compute shaders "Internal-Skinning.compute" (16
// kernels: a variable bone count, then 1, 2 and 4 bones, each with position
// only, normals, tangents, both) and "Internal-BlendShape.compute" (3 kernels:
// position only, normals, normals and tangents).
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/JobTypes.h"

struct GfxBuffer;

// Bits of the vertex channel mask the skinning operations take.
constexpr uint32_t kSkinChannelPosition = 0x1;
constexpr uint32_t kSkinChannelNormal = 0x2;
constexpr uint32_t kSkinChannelTangent = 0x4;
// The bone count of meshes whose vertices each name their own number of bones.
constexpr int32_t kSkinVariableBoneCount = 255;
constexpr int32_t kSkinVerticesPerGroup = 64;

struct SkinVertexStreams
{
    GfxBuffer* vertices = nullptr;
    // Bone indices and weights.
    GfxBuffer* skin = nullptr;
};

// A pose shared with the job that computes its matrices; the last reference
// frees the record under its own label.
struct SkinPoseData
{
    MemLabelId label = kMemDefault;
    std::atomic<int32_t> referenceCount{1};
    const void* matrices = nullptr;
    uint64_t matrixCount = 0;
    JobFence fence;
};

// The kernel of the skinning shader for the bone count and channels; -1 for
// a bone count the shader has no kernels for.
int32_t GetSkinningKernelIndex(int32_t bonesPerVertex, uint32_t channels);
// The kernel of the blend-shape shader for the channels.
int32_t GetBlendShapeKernelIndex(uint32_t channels);
// Position, optionally with normals and tangents, and nothing else.
bool IsSupportedSkinChannelMask(uint32_t channels);
