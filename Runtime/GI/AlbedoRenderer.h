#pragma once
// The albedo (8-bit RGBA) and emission (16-bit float RGBA) images of one GI
// system, drawn in the lightmap UV square of its renderers with the Meta
// pass of their materials, then read back at once (optionally dilated and
// downsampled) or through asynchronous read-backs the caller collects.
// Main thread; every render puts back the target, sRGB writes, matrices and
// wireframe it changed (the projection flip stays off).
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/AsyncGPUReadbackBuffer.h"
#include "Runtime/Math/Vector4.h"

struct ImageReference;
class RenderTexture;
struct ChartMask;

struct AlbedoRenderObject
{
    int32_t instanceID = 0;
    // Maps the renderer's lightmap UVs into the system's UV square.
    Vector4f lightmapScaleOffset = Vector4f(1, 1, 0, 0);
    // Read only for terrains.
    Vector4f terrainScaleOffset = Vector4f(1, 1, 0, 0);
};

enum AlbedoRenderFlags : uint32_t
{
    kGIRenderAlbedo = 1,
    kGIRenderRealtimeEmission = 2,
    kGIRenderBakedEmission = 4,
    // Vertices placed by the static lightmap UVs; clear: by the realtime ones.
    kGIRenderUseStaticLightmapUVs = 8,
};

// The asynchronous renders of one update. Each request keeps its own
// texture, parked back in the temporary pool once that request is no longer
// in progress, so the emission render never takes the albedo render's
// texture away from a read-back still running.
struct AlbedoReadbackTarget
{
    RenderTexture* albedoTexture = nullptr;
    RenderTexture* emissionTexture = nullptr;
    AsyncGPUReadbackBuffer albedo;
    AsyncGPUReadbackBuffer emission;
};

// False without a usable device ("Error: Global Illumination requires a
// graphics device to render albedo."), without a temporary target or when
// the read-back fails; the destination is then untouched. The destination
// holds (width >> steps) x (height >> steps) texels after post-processing,
// width x height otherwise.
bool RenderAlbedoToBuffer(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount, uint8_t* destination,
                          int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags, bool postProcess, const ChartMask* mask);
// Called after the albedo render of the same update succeeded: no device check.
bool RenderEmissionToBuffer(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount, uint16_t* destination,
                            int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags, bool postProcess, const ChartMask* mask);

// Render and start the read-back of mip 0; false when either fails.
bool RenderAlbedoForReadback(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount,
                             AlbedoReadbackTarget& target, uint32_t flags);
bool RenderEmissionForReadback(int32_t width, int32_t height, const AlbedoRenderObject* objects, size_t objectCount,
                               AlbedoReadbackTarget& target, uint32_t flags);
// Advances both requests and parks the texture of each that finished or failed.
void UpdateAlbedoReadbackTarget(AlbedoReadbackTarget& target);
// Waits for both requests and parks both textures.
void ReleaseAlbedoReadbackTarget(AlbedoReadbackTarget& target);

// A finished read-back into the destination, post-processed or copied.
bool ProcessAlbedoReadback(const ImageReference& image, uint8_t* destination, int32_t downsampleSteps, int32_t dilationPasses,
                           bool postProcess, const ChartMask* mask);
bool ProcessEmissionReadback(const ImageReference& image, uint16_t* destination, int32_t downsampleSteps, int32_t dilationPasses,
                             bool postProcess, const ChartMask* mask);
