#pragma once
// A render pass: attachments and the subpasses that write them as colour or
// read them as framebuffer inputs, with the actions the device computes for
// each subpass when it emulates the pass through render-target setups.
#include <cstdint>
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/Utilities/dynamic_array.h"

struct RenderSurfaceBase;

// Packs a mip level, cube face (-1 none) and depth slice into the attachment's word.
constexpr int32_t PackMipFaceSlice(int32_t mip, int32_t face, int32_t slice)
{
    return int32_t((uint32_t(face) << 28) | ((uint32_t(mip) & 0xFF) << 20) | (uint32_t(slice) & 0xFFFFF));
}
constexpr int32_t GetPackedMipLevel(int32_t packed) { return (packed >> 20) & 0xFF; }
constexpr int32_t GetPackedCubemapFace(int32_t packed) { return packed >> 28; }
constexpr int32_t GetPackedDepthSlice(int32_t packed) { return int32_t(uint32_t(packed) << 12) >> 12; }

struct RenderPassAttachment
{
    RenderSurfaceBase* surface = nullptr;
    int32_t loadAction = 0;
    int32_t storeAction = 0;
    // Colour: r, g, b, a. Depth: the depth, then the stencil's bits.
    float clearValue[4] = {};
    int32_t mipFaceSlice = PackMipFaceSlice(0, -1, 0);
};

struct RenderSubPass
{
    dynamic_array<int32_t> inputs{kMemGfxDevice};
    dynamic_array<int32_t> colorOutputs{kMemGfxDevice};
    uint8_t depthFlag = 0;
};
// Its arrays own their buffers through a pointer: moving the bytes moves them.
template <>
struct IsTriviallyRelocatable<RenderSubPass> : std::true_type
{
};

struct RenderPassSetup
{
    dynamic_array<RenderSubPass> subPasses{kMemGfxDevice};
    dynamic_array<RenderPassAttachment> attachments{kMemGfxDevice};
    int32_t depthAttachment = -1;
};

// The actions of one subpass of an emulated pass: one per colour output,
// then the depth attachment's.
struct RenderSubPassActions
{
    dynamic_array<int32_t> colorLoad{kMemGfxDevice};
    dynamic_array<int32_t> colorStore{kMemGfxDevice};
    int32_t depthLoad = 0;
    int32_t depthStore = 0;
};
template <>
struct IsTriviallyRelocatable<RenderSubPassActions> : std::true_type
{
};

// Render-target setup flags of the pass emulation.
constexpr uint32_t kRenderTargetFlagRenderPass = 0x20;
constexpr uint32_t kRenderTargetFlagSubPassDepth = 0x40;
