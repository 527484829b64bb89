/*
 * Checks what the device records for each render surface it creates and what it undoes when the
 * surface is destroyed. Creation turns size, mip and flag arguments into a record held by a
 * handle, and dynamically scaled surfaces are also entered in the scalable surface registry.
 * Destruction removes that entry and empties the handle, except for the back buffer, which is left
 * alone. The tests read the record through the handle and ask the registry directly.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
TEST_F(GfxDeviceTest, ColorSurfacesTakeTheirActionsMipsAndScalingFromTheirFlags)
{
    RenderSurfaceHandle memoryless = device().CreateRenderColorSurface(12, 64, 32, 1, 1, -1, 2, 8, kSurfaceColorMemoryless);
    ASSERT_TRUE(memoryless.IsValid());
    // A memoryless surface has no contents to load or keep, so both actions are don't care.
    EXPECT_EQ(memoryless.object->loadAction, kLoadActionDontCare);
    EXPECT_EQ(memoryless.object->storeAction, kStoreActionDontCare);
    EXPECT_EQ(memoryless.object->scaledWidth, 64);
    EXPECT_FALSE(memoryless.object->backBuffer);

    RenderSurfaceHandle mips = device().CreateRenderColorSurface(13, 64, 32, 1, 1, 3, 2, 8, kSurfaceHasMips);
    // A width of 64 allows 7 levels, from 64 down to 1; the argument 3 cuts that short.
    EXPECT_EQ(mips.object->mipCount, 3) << "limited to 3 of 7";
    RenderSurfaceHandle fullMips = device().CreateRenderColorSurfaceFullMips(14, 16, 16, 1, 32, 3, 8, kSurfaceHasMips);
    // The largest side is the depth of 32, giving 32, 16, 8, 4, 2, 1. The 16 by 16 face alone
    // would give only 5.
    EXPECT_EQ(fullMips.object->mipCount, 6) << "a volume counts its depth";
    EXPECT_EQ(fullMips.object->storeAction, kStoreActionStore);
    EXPECT_EQ(fullMips.object->loadAction, kLoadActionDontCare);

    RenderSurfaceHandle scaled = device().CreateRenderColorSurface(15, 8, 8, 1, 1, -1, 2, 8, kSurfaceDynamicallyScaled);
    EXPECT_TRUE(GetScalableSurfaceRegistry().IsRegistered(scaled.object));
    // Makes the next surface creation fail. The caller still gets a valid handle, but it is marked
    // as having no storage and stays out of the registry despite the scaling flag.
    device().FailNthCreation(GfxNullObjectKind::kSurface, 1);
    RenderSurfaceHandle failed = device().CreateRenderColorSurface(16, 8, 8, 1, 1, -1, 2, 8, kSurfaceDynamicallyScaled);
    ASSERT_TRUE(failed.IsValid());
    EXPECT_EQ(failed.object->flags & kSurfaceNoStorage, kSurfaceNoStorage);
    EXPECT_FALSE(GetScalableSurfaceRegistry().IsRegistered(failed.object));

    // The never-scaled flag wins over dynamic scaling, so this depth surface is not registered.
    RenderSurfaceHandle depth = device().CreateRenderDepthSurface(17, 8, 8, 1, 1, 2, 2, kSurfaceDynamicallyScaled | kSurfaceNeverScaledDepth);
    EXPECT_FALSE(depth.object->colorSurface);
    EXPECT_FALSE(GetScalableSurfaceRegistry().IsRegistered(depth.object));

    // Kept because destroying clears the handle. After that the pointer serves only as a key for
    // the registry and must not be dereferenced.
    RenderSurfaceBase* scaledRecord = scaled.object;
    // Goes through pointers so that the original handles are cleared, not copies of them.
    for (RenderSurfaceHandle* handle : {&memoryless, &mips, &fullMips, &scaled, &failed, &depth})
    {
        device().DestroyRenderSurface(*handle);
        EXPECT_FALSE(handle->IsValid());
    }
    EXPECT_FALSE(GetScalableSurfaceRegistry().IsRegistered(scaledRecord));
}

TEST_F(GfxDeviceTest, DestroyingABackBufferSurfaceDoesNothing)
{
    RenderSurfaceHandle backBuffer{device().GetBackBufferColorSurface()};
    ASSERT_TRUE(backBuffer.IsValid());
    EXPECT_TRUE(backBuffer.object->backBuffer);
    // Switched on first, so the empty log below proves that nothing was passed on.
    device().SetLogging(true);
    device().DestroyRenderSurface(backBuffer);
    EXPECT_EQ(backBuffer.object, device().GetBackBufferColorSurface());
    EXPECT_TRUE(device().GetLoggedCalls().empty());
    RenderSurfaceHandle none;
    // An empty handle is accepted too.
    device().DestroyRenderSurface(none);
    EXPECT_TRUE(device().IsRenderingToBackBuffer());
}

TEST_F(GfxDeviceTest, AnAliasCopiesTheSourceRecordUnderItsOwnTexture)
{
    RenderSurfaceHandle source = device().CreateRenderColorSurface(20, 32, 16, 4, 1, -1, 2, 8, 0);
    // The size and the sample count come from the source record; only the texture id is given
    // anew.
    RenderSurfaceHandle alias = device().AliasRenderSurface(21, source.object);
    ASSERT_TRUE(alias.IsValid());
    EXPECT_EQ(alias.object->textureID, 21u);
    EXPECT_EQ(alias.object->samples, 4);
    EXPECT_EQ(alias.object->width, 32);
    // The alias has its own record, so it is destroyed separately, before the source it was made
    // from.
    device().DestroyRenderSurface(alias);
    device().DestroyRenderSurface(source);
}
} // namespace
