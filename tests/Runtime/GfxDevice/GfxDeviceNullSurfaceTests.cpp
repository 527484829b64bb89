/*
 * Exercises the null device's surface calls by reading back its call record, and the texture id
 * allocator by the ids it returns. The allocator is reached through free functions and keeps its
 * state between tests, so its test resets it at both ends.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"

namespace
{
TEST(GfxDeviceNullSurfaces, SurfacesWithoutStorageAndTexturesAreRecorded)
{
    GfxDeviceNull device;
    RenderSurfaceDesc desc;
    desc.width = 32;
    desc.height = 16;
    // Zero samples is accepted and stored as 1, as checked below.
    desc.samples = 0;
    RenderSurfaceBase* depth = device.CreateRenderSurfaceWithoutStorage(false, desc);
    EXPECT_FALSE(depth->colorSurface);
    EXPECT_EQ(depth->width, 32);
    EXPECT_EQ(depth->scaledHeight, 16);
    EXPECT_EQ(depth->samples, 1);
    EXPECT_EQ(depth->flags & kSurfaceNoStorage, kSurfaceNoStorage);
    device.DeleteTexture(9);
    device.DestroyRenderSurface(depth);
    // Destroying null leaves no record, which is why three calls are expected after four requests.
    device.DestroyRenderSurface(nullptr);
    const dynamic_array<GfxDeviceCall>& calls = device.GetRecordedCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_STREQ(GetGfxDeviceCallName(calls[0].kind), "CreateRenderSurface");
    // The value recorded for a depth surface is 0; for DeleteTexture it is the texture id.
    EXPECT_EQ(calls[0].value, 0u);
    EXPECT_STREQ(GetGfxDeviceCallName(calls[1].kind), "DeleteTexture");
    EXPECT_EQ(calls[1].value, 9u);
    EXPECT_STREQ(GetGfxDeviceCallName(calls[2].kind), "DestroyRenderSurface");
}

TEST(GfxDeviceNullSurfaces, TextureIdsStartAtOneAndFreedOnesComeBackFirst)
{
    ResetTextureIDsForTests();
    const TextureID first = CreateTextureID();
    const TextureID second = CreateTextureID();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    FreeTextureID(first);
    FreeTextureID(0);
    EXPECT_EQ(CreateTextureID(), first);
    EXPECT_EQ(CreateTextureID(), 3u);
    ResetTextureIDsForTests();
}
} // namespace
