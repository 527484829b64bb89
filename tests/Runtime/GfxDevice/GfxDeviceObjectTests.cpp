/*
 * Covers the objects the device hands out: cached state objects, shared quad index and default
 * vertex buffers, texture ids and buffer ids. Most tests ask for the same thing twice and compare
 * pointers, which tells reuse from a new object. Changing a graphics cap in the middle of a test
 * switches the path the next request takes. The texture id tests work on the allocator's shared
 * state and reset it before and after.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <thread>
#include <unordered_set>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
TEST_F(GfxDeviceTest, ConstructionLeavesTheSharedStateAtItsStartValues)
{
    GfxDevice& gfx = device();
    EXPECT_EQ(gfx.GetStereoActiveEyeMask(), 3);
    const GfxRenderFlags& flags = gfx.GetRenderFlags();
    EXPECT_EQ(flags.forceCullMode, -1);
    EXPECT_EQ(flags.activeCubemapFace, -1);
    EXPECT_TRUE(flags.stateDirty);
    EXPECT_FALSE(flags.insideFrame);
    EXPECT_EQ(gfx.GetCurrentSubPass(), -1);
    const GfxBuiltinParams& params = gfx.GetBuiltinParams();
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        // Only the light position vectors start with x at 1; the other builtin vectors start with
        // x at 0, and y is 0 throughout.
        const bool light = i >= kBuiltinVectorFirstLightPosition && i < kBuiltinVectorFirstLightPosition + kBuiltinLightPositionCount;
        EXPECT_EQ(params.vectors[i].x, light ? 1.0f : 0.0f) << i;
        EXPECT_EQ(params.vectors[i].y, 0.0f) << i;
    }
    for (const auto& slot : params.textureSlots)
        EXPECT_EQ((std::vector<int32_t>{slot[0], slot[1], slot[2], slot[3]}), (std::vector<int32_t>{0, 1, 0, -1}));
    for (int i = 0; i < kFBInputNameCount; ++i)
        EXPECT_EQ(std::string(gfx.GetFBInputName(i).GetName()), "_QuarnFBInput" + std::to_string(i));
    // A name built separately from the same text must compare equal to the device's own, so either
    // can be used for lookups.
    FastPropertyName again;
    again.Init("_QuarnFBInput3");
    EXPECT_EQ(again, gfx.GetFBInputName(3));
}

TEST_F(GfxDeviceTest, EqualDescriptionsShareOneStateObjectAndAnyChangedByteGivesAnother)
{
    BlendStateDesc blend;
    blend.renderTarget[0].writeMask = kColorWriteAll;
    blend.renderTarget[0].srcBlend = kBlendOne;
    // Built separately rather than copied, so the match rests on the contents of the description
    // and not on the object passed.
    BlendStateDesc same;
    same.renderTarget[0].writeMask = kColorWriteAll;
    same.renderTarget[0].srcBlend = kBlendOne;
    const CachedBlendState* first = device().CreateBlendState(blend);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(device().CreateBlendState(same), first);
    // Target 7 is ignored while separateMRTBlend is 0, but its bytes still count.
    same.renderTarget[7].writeMask = 1;
    EXPECT_NE(device().CreateBlendState(same), first);

    DepthStateDesc depth;
    depth.depthWrite = 1;
    depth.depthFunc = kFuncLessEqual;
    const CachedDepthState* depthState = device().CreateDepthState(depth);
    EXPECT_EQ(device().CreateDepthState(depth), depthState);
    depth.depthFunc = kFuncLess;
    EXPECT_NE(device().CreateDepthState(depth), depthState);

    StencilStateDesc stencil;
    const CachedStencilState* stencilState = device().CreateStencilState(stencil);
    // A freshly constructed description has to match the earlier one, so the defaults must be the
    // same on each construction.
    EXPECT_EQ(device().CreateStencilState(StencilStateDesc()), stencilState);
    stencil.stencilZFailOpBack = kStencilOpInvert;
    EXPECT_NE(device().CreateStencilState(stencil), stencilState);

    RasterStateDesc raster;
    raster.cullMode = kCullBack;
    const CachedRasterState* rasterState = device().CreateRasterState(raster);
    EXPECT_EQ(device().CreateRasterState(raster), rasterState);
    raster.slopeScaledDepthBias = 1.0f;
    EXPECT_NE(device().CreateRasterState(raster), rasterState);
}

TEST(GfxDeviceDescriptions, AreZeroFilledPaddingIncluded)
{
    // The storage is filled with 0xAB before the object is constructed in it, so a padding byte
    // the construction does not clear stays visible. Descriptions are matched by their bytes, and
    // stray padding would make equal ones look different.
    alignas(RasterStateDesc) unsigned char bytes[sizeof(RasterStateDesc)];
    std::memset(bytes, 0xAB, sizeof(bytes));
    RasterStateDesc* desc = new (bytes) RasterStateDesc();
    desc->depthClip = 1;
    // The bytes after depthClip are padding.
    for (size_t i = offsetof(RasterStateDesc, depthClip) + 1; i < sizeof(bytes); ++i)
        EXPECT_EQ(bytes[i], 0) << i;
}

TEST_F(GfxDeviceTest, QuadIndicesUse16BitsUpTo16384QuadsThen32BitsWhenTheCapsAllow)
{
    // A quad has 4 vertices, so 16384 quads end at index 65535, the last that fits 16 bits. The
    // size is 16384 * 6 indices * 2 bytes = 0x30000.
    GfxBuffer* small = device().GetQuadIndexBuffer(16384);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->desc.size, 0x30000u);
    EXPECT_EQ(device().GetQuadIndexBuffer(1), small);
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(device().GetBufferBytes(small));
    // Indices 6 to 11 belong to the second quad, whose vertices start at 4; its two triangles are
    // 4, 5, 6 and 4, 6, 7.
    EXPECT_EQ((std::vector<uint16_t>(indices + 6, indices + 12)), (std::vector<uint16_t>{4, 5, 6, 4, 6, 7}));

    GfxBuffer* large = device().GetQuadIndexBuffer(16385);
    ASSERT_NE(large, nullptr);
    // One more quad needs indices up to 65539, so each index takes 4 bytes and a quad takes 6 * 4
    // = 24.
    EXPECT_EQ(large->desc.size, 16385u * 24);
    EXPECT_EQ(device().GetQuadIndexBuffer(16385), large) << "re-made only for a larger count";
    GfxBuffer* larger = device().GetQuadIndexBuffer(20000);
    EXPECT_EQ(larger->desc.size, 20000u * 24);

    // Without 32-bit indices the larger request gets null, even though such a buffer was made
    // earlier. Callers must be ready for null above 16384 quads.
    GetGraphicsCaps().has32BitIndexBuffer = false;
    EXPECT_EQ(device().GetQuadIndexBuffer(16385), nullptr);
    EXPECT_EQ(device().GetQuadIndexBuffer(16384), small);
}

TEST_F(GfxDeviceTest, DefaultVertexBuffersGrowToPowersOfTwoUnlessTheStreamHasStrideZero)
{
    GfxBuffer* three = device().GetDefaultVertexBuffer(1, 3);
    ASSERT_NE(three, nullptr);
    // Three vertices round up to 4, and 4 * 28 bytes is 112.
    EXPECT_EQ(three->desc.size, 112u);
    EXPECT_EQ(three->desc.stride, 28u);
    const float* values = reinterpret_cast<const float*>(device().GetBufferBytes(three));
    // With 7 floats per vertex, floats 21 to 27 are the fourth vertex, so the vertex added by
    // rounding up is filled in as well.
    EXPECT_EQ((std::vector<float>(values + 21, values + 28)), (std::vector<float>{0, 0, -1, 1, 0, 0, -1}));
    EXPECT_EQ(device().GetDefaultVertexBuffer(1, 4), three);
    GfxBuffer* five = device().GetDefaultVertexBuffer(1, 5);
    // Five vertices no longer fit in 4, so the count goes to the next power of two, 8.
    EXPECT_EQ(five->desc.size, 8u * 28);
    const uint8_t* colors = device().GetBufferBytes(device().GetDefaultVertexBuffer(0, 1));
    EXPECT_EQ((std::vector<uint8_t>(colors + 4, colors + 12)), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0}));

    // With a stride of zero every vertex reads the same element, so the size of the buffer no
    // longer limits the vertex count.
    GetGraphicsCaps().hasStrideZeroDefaultStream = true;
    EXPECT_EQ(device().GetDefaultVertexBuffer(1, 1000), five) << "the stored buffer serves any count";
}

TEST(GfxDeviceIds, TextureIdsStartAt11AndAFreedIdWaits1024Frees)
{
    ResetTextureIDsForTests();
    const TextureID first = CreateTextureID();
    EXPECT_EQ(first, kFirstTextureID);
    FreeTextureID(first);
    FreeTextureID(0);
    std::vector<TextureID> others;
    // The ids are collected first and compared afterwards; none may be the one just freed, as too
    // few frees have followed it.
    for (uint32_t i = 0; i < kTextureIDReuseDelay; ++i)
        others.push_back(CreateTextureID());
    for (TextureID id : others)
        EXPECT_NE(id, first);
    for (TextureID id : others)
        FreeTextureID(id);
    EXPECT_EQ(CreateTextureID(), first) << "back after 1024 further frees";
    ResetTextureIDsForTests();
}

TEST(GfxDeviceIds, TwoThreadsGetNoDuplicateTextureIds)
{
    ResetTextureIDsForTests();
    constexpr int kIdsPerThread = 10000;
    // Both vectors get their full size up front and each thread writes only to its own, so the
    // allocator is the only thing the threads share.
    std::vector<TextureID> a(kIdsPerThread), b(kIdsPerThread);
    std::thread first([&] {
        for (TextureID& id : a)
            id = CreateTextureID();
    });
    std::thread second([&] {
        for (TextureID& id : b)
            id = CreateTextureID();
    });
    first.join();
    second.join();
    std::unordered_set<TextureID> seen(a.begin(), a.end());
    seen.insert(b.begin(), b.end());
    // The set drops repeats, so 20000 entries mean no id was given twice, either within one thread
    // or across both.
    EXPECT_EQ(seen.size(), 2u * kIdsPerThread);
    ResetTextureIDsForTests();
}

TEST_F(GfxDeviceTest, BufferIdsCountUpFromOneAndBuffersAreListed)
{
    const int32_t id = device().CreateBufferID();
    EXPECT_GE(id, 1);
    EXPECT_EQ(device().CreateBufferID(), id + 1);

    // Counted as a baseline, so the test does not depend on how many buffers the device already
    // has.
    const int32_t listed = device().GetLinkedBufferCount();
    GfxBufferDesc desc;
    desc.size = 16;
    desc.stride = 4;
    desc.target = kGfxBufferTargetCompute;
    // The buffer keeps the id the caller puts into the description, so the id is obtained before
    // the buffer is created.
    desc.id = static_cast<uint32_t>(id);
    GfxBuffer* buffer = device().CreateBuffer(desc);
    EXPECT_EQ(device().GetLinkedBufferCount(), listed + 1);
    EXPECT_EQ(buffer->desc.id, static_cast<uint32_t>(id));
    device().DeleteBuffer(buffer);
    EXPECT_EQ(device().GetLinkedBufferCount(), listed);
}
} // namespace
