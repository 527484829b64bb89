#pragma once
// What the solver makes of a system's rendered albedo and emission and of
// its materials' emissive colours: the albedo and emissive buffers of the
// system's sample points, filled from the rendered images and from the
// dynamic material workspace (see GISolverBuffers.h for the layouts).
//
// The null solver's cluster materials carry no identifiers of their own, so
// a material identifier selects every cluster of the system. An image fills
// every sample point with its mean colour times the scale; sample point i
// belongs to cluster i mod clusters, whose dynamic emissive colour, where
// set, stands in for the image's emission. Every operation checks its
// buffers' kinds and counts and the image's size, and fails (false) without
// writing anything on a mismatch.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/Hash128.h"

struct GIMaterialData;

// A renderer's material value followed by its system's identifier.
struct GIMaterialGuid
{
    Hash128 material;
    Hash128 system;
};

enum GITexelFormat : int32_t
{
    kGITexelRGBA8 = 0,
    kGITexelRGBAHalf = 1,
};

// Texels row by row, rowPitch bytes apart.
struct GIBufferTextureDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowPitch = 0;
    GITexelFormat format = kGITexelRGBA8;
    const void* texels = nullptr;
};

size_t CalcGIMaterialGuidsLookupWorkspaceSize(const GIMaterialData& material);
// Finds the material's clusters (noted in the lookup workspace) and makes
// their emission dynamic; false without a cluster.
bool InitialiseGIMaterialEmissiveAsDynamic(const GIMaterialData& material, void* dynamicWorkspace, void* lookupWorkspace,
                                           const GIMaterialGuid& guid);
// The linear colour of the material's dynamic clusters; false when none is dynamic.
bool SetGIMaterialEmissiveColour(const GIMaterialData& material, void* dynamicWorkspace, void* lookupWorkspace, const GIMaterialGuid& guid,
                                 const float rgb[3]);

// An 8-bit RGBA image into the albedo buffer.
bool InitialiseGIAlbedoBufferFromTexture(const void* dynamicWorkspace, const GIMaterialData& material, const GIBufferTextureDesc& image,
                                         float scale, void* albedoBuffer);
// A 16-bit float RGBA image into the emissive buffer, dynamic colours applied.
bool InitialiseGIEmissiveBufferFromTexture(const void* dynamicWorkspace, const GIMaterialData& material, const GIBufferTextureDesc& image,
                                           float scale, void* emissiveBuffer);
// The dynamic material colours written into the buffers again.
bool UpdateGIAlbedoBuffer(const void* dynamicWorkspace, void* albedoBuffer);
bool UpdateGIEmissiveBuffer(const void* dynamicWorkspace, void* emissiveBuffer);
