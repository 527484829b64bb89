#pragma once
// The per-system buffers through which albedo and emission reach the solver,
// sized from the precomputed objects. Each starts with a 16-byte header (its
// kind and entry count) followed by one RGBA float record per entry: per
// cluster for the dynamic material workspace (emissive colour, then 1 where
// the emission is dynamic), per sample point for the albedo and emissive
// buffers. The texture size of a system core is its output size.
#include <cstddef>
#include <cstdint>

struct GIInputWorkspace;
struct GIMaterialData;
struct GIRadSystemCore;

constexpr size_t kGISolverBufferAlignment = 16;

enum GISolverBufferKind : uint32_t
{
    kGIBufferDynamicMaterials = 0x4D415444u,
    kGIBufferAlbedo = 0x414C4244u,
    kGIBufferEmissive = 0x454D4953u,
};

struct GISolverBufferHeader
{
    uint32_t kind;
    uint32_t count;
    uint32_t reserved[2];
};

size_t CalcGIDynamicMaterialWorkspaceSize(const GIMaterialData& material);
size_t CalcGIAlbedoBufferSize(const GIInputWorkspace& workspace);
size_t CalcGIEmissiveBufferSize(const GIInputWorkspace& workspace);
// Lay out a block of the size above: the header written, every entry zero.
// False for a null block.
bool CreateGIDynamicMaterialWorkspace(const GIMaterialData& material, void* block);
bool CreateGIAlbedoBuffer(const GIInputWorkspace& workspace, void* block);
bool CreateGIEmissiveBuffer(const GIInputWorkspace& workspace, void* block);
void GetGITextureSize(const GIRadSystemCore& core, int32_t& width, int32_t& height);

// The entries of a laid-out buffer of that kind; null for null, another kind
// or another count than expected (a negative expectation takes any count).
float* GetGISolverBufferEntries(void* block, GISolverBufferKind kind, int64_t expectedCount = -1);
const float* GetGISolverBufferEntries(const void* block, GISolverBufferKind kind, int64_t expectedCount = -1);
uint32_t GetGISolverBufferCount(const void* block);
