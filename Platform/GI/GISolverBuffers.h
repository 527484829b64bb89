#pragma once
// The per-system buffers through which albedo and emission reach the solver,
// sized from the precomputed objects: 16 bytes per cluster for the dynamic
// material workspace and per sample point for the albedo and emissive
// buffers. The texture size of a system core is its output size.
#include <cstddef>
#include <cstdint>

struct GIInputWorkspace;
struct GIMaterialData;
struct GIRadSystemCore;

constexpr size_t kGISolverBufferAlignment = 16;

size_t CalcGIDynamicMaterialWorkspaceSize(const GIMaterialData& material);
size_t CalcGIAlbedoBufferSize(const GIInputWorkspace& workspace);
size_t CalcGIEmissiveBufferSize(const GIInputWorkspace& workspace);
// Zeroes a block of the size above; false when the block is missing.
bool InitGISolverBuffer(void* block, size_t size);
void GetGITextureSize(const GIRadSystemCore& core, int32_t& width, int32_t& height);
