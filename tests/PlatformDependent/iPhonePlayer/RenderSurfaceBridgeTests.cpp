#include <gtest/gtest.h>
#include "Classes/QuarnAppController.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// The blit texture is a registered object, so the object model is up in every case.
class RenderSurfaceBridgeTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetGfxDeviceGLESForTests();
        ResetTextureIDsForTests();
        ResetRenderManagerForTests();
        ClearLoggedOnceMessages();
    }
    void TearDown() override
    {
        ResetGfxDeviceGLESForTests();
        ResetTextureIDsForTests();
        ResetRenderManagerForTests();
        ResetRenderSurfaceBridgeForTests();
        ClearLoggedOnceMessages();
        ObjectModelTest::TearDown();
    }
};

TEST_F(RenderSurfaceBridgeTest, MemorylessAttachmentsNeitherLoadNorStoreAndEachTextIsLoggedOnce)
{
    RenderSurfaceBase color;
    color.flags = kSurfaceColorMemoryless;
    RenderSurfaceBase depth;
    depth.colorSurface = false;
    depth.flags = kSurfaceDepthMemoryless;
    RenderSurfaceBase kept;
    kept.flags = kSurfaceDepthMemoryless; // a colour surface: only the colour bit counts

    ScopedLogCapture capture;
    for (int pass = 0; pass < 2; ++pass)
    {
        RenderTargetSetup setup;
        setup.color[0] = &color;
        setup.color[1] = &kept;
        setup.colorCount = 2;
        setup.depth = &depth;
        ValidateMemorylessActions(setup);
        EXPECT_EQ(setup.colorLoad[0], kLoadActionDontCare);
        EXPECT_EQ(setup.colorStore[0], kStoreActionDontCare);
        EXPECT_EQ(setup.colorLoad[1], kLoadActionLoad);
        EXPECT_EQ(setup.colorStore[1], kStoreActionStore);
        EXPECT_EQ(setup.depthLoad, kLoadActionDontCare);
        EXPECT_EQ(setup.depthStore, kStoreActionDontCare);
    }
    ASSERT_EQ(capture.Count(), 4u);
    EXPECT_EQ(capture.Entry(0).message, "Ignoring color surface load action as it is memoryless");
    EXPECT_EQ(capture.Entry(1).message, "Ignoring color surface store action as it is memoryless");
    EXPECT_EQ(capture.Entry(2).message, "Ignoring depth surface load action as it is memoryless");
    EXPECT_EQ(capture.Entry(3).message, "Ignoring depth surface store action as it is memoryless");
    EXPECT_EQ(capture.Entry(2).logType, LogType::Warning);

    // A clear stays a clear.
    RenderTargetSetup cleared;
    cleared.depth = &depth;
    cleared.depthLoad = kLoadActionClear;
    ValidateMemorylessActions(cleared);
    EXPECT_EQ(cleared.depthLoad, kLoadActionClear);
}

TEST_F(RenderSurfaceBridgeTest, DummySurfaceFreesThePreviousTextureIdAndKeepsTheObject)
{
    RenderSurfaceDesc desc;
    desc.width = 64;
    desc.height = 32;
    RenderSurfaceBase* surface = EngineCreateRenderSurfaceGLES(nullptr, true, 7, 0, 0x8058, desc);
    surface->textureID = CreateTextureID();
    const TextureID id = surface->textureID;
    desc.width = 128;
    EXPECT_EQ(EngineCreateDummySurface(surface, true, desc), surface);
    EXPECT_EQ(surface->textureID, 0u);
    EXPECT_EQ(surface->width, 128);
    EXPECT_EQ(surface->height, 32);
    EXPECT_EQ(surface->flags, kSurfaceNoStorage);
    // A freed id comes back once 1024 further ids have been freed.
    std::vector<TextureID> later;
    for (uint32_t i = 0; i < kTextureIDReuseDelay; ++i)
        later.push_back(CreateTextureID());
    for (TextureID other : later)
        FreeTextureID(other);
    EXPECT_EQ(CreateTextureID(), id);

    RenderSurfaceBase* fresh = EngineCreateDummySurface(nullptr, false, desc);
    EXPECT_FALSE(fresh->colorSurface);
    EXPECT_EQ(fresh->flags, kSurfaceNoStorage);
    EngineDestroyRenderSurface(fresh);
    EngineDestroyRenderSurface(surface);
    EngineDestroyRenderSurface(nullptr);
}

TEST_F(RenderSurfaceBridgeTest, CopyToSystemSurfacePointsTheBlitTextureAtTheSource)
{
    CreateScreenManager();
    RenderSurfaceDesc desc;
    desc.width = 640;
    desc.height = 360;
    RenderSurfaceBase* source = EngineCreateRenderSurfaceGLES(nullptr, true, 42, 0, 0, desc);
    EngineCopyToSystemSurface(source, nullptr, nullptr);
    const LowerResBlitTexture& blit = *GetScreenManager().ObtainLowerResBlitTexture();
    EXPECT_EQ(blit.GetDataWidth(), 640);
    EXPECT_EQ(blit.GetDataHeight(), 360);
    EXPECT_FLOAT_EQ(blit.GetTexelSize().x, 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(blit.GetTexelSize().y, 1.0f / 360.0f);
    ASSERT_NE(blit.GetTextureID(), 0u);
    const uint32_t* record = static_cast<const uint32_t*>(GetTextureIdMap().GetResource(blit.GetTextureID()));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(*record, 42u);
    const TextureID first = blit.GetTextureID();
    EngineCopyToSystemSurface(source, nullptr, nullptr);
    EXPECT_EQ(blit.GetTextureID(), first);
    const GLESBackbufferBlitter& blitter = GetGfxDeviceGLES().GetBackbufferBlitter();
    EXPECT_TRUE(blitter.configured);
    EXPECT_EQ(blitter.blitCount, 2u);
    EXPECT_EQ(blitter.lastTexture, first);
    GetTextureIdMap().SetResource(first, nullptr);
    EngineDestroyRenderSurface(source);
    DestroyScreenManager();
}

TEST_F(RenderSurfaceBridgeTest, DisconnectWaitsForGLThenResetsTheCamerasOfItsBuffers)
{
    // Cameras made outside the object model leave the all-cameras list as deleted engine objects do.
    struct LocalCamera : Camera
    {
        ~LocalCamera() override { CleanupBeforeDelete(); }
    };
    RenderSurfaceBase color, depth, other;
    LocalCamera onColor, onDepth, elsewhere, onDefault;
    onColor.SetTargetBuffers(&color, nullptr);
    onDepth.SetTargetBuffers(&other, &depth);
    elsewhere.SetTargetBuffers(&other, nullptr);
    EngineDisplayDisconnected(&color, &depth);
    EXPECT_EQ(GetGfxDeviceGLES().GetFinishCount(), 1u);
    EXPECT_EQ(onColor.GetTargetColorBuffer(), nullptr);
    EXPECT_EQ(onDepth.GetTargetColorBuffer(), nullptr);
    EXPECT_EQ(onDepth.GetTargetDepthBuffer(), nullptr);
    EXPECT_EQ(elsewhere.GetTargetColorBuffer(), &other);
    EXPECT_FALSE(EngineIsScreenshotPending());
    EngineCaptureScreenshot();
}

TEST_F(RenderSurfaceBridgeTest, TheBackBufferBecomesTheRenderTargetAndTheRenderingSize)
{
    ResetAppControllerForTests();
    GfxDeviceNull* device = InitializeGfxDevice() ? static_cast<GfxDeviceNull*>(&GetRealGfxDevice()) : nullptr;
    ASSERT_NE(device, nullptr);
    CreateScreenManager();
    RenderSurfaceDesc desc;
    desc.width = 640;
    desc.height = 360;
    RenderSurfaceBase* color = EngineCreateRenderSurfaceGLES(nullptr, true, 0, 3, 0, desc);
    RenderSurfaceBase* depth = EngineCreateDummySurface(nullptr, false, desc);
    depth->flags |= kSurfaceDepthMemoryless;
    device->SetLogging(true);
    device->ClearLog();

    EngineSetBackBuffer(color, depth);
    EXPECT_TRUE(color->backBuffer);
    EXPECT_TRUE(depth->backBuffer);
    EXPECT_EQ(GetGfxDeviceGLES().GetBackBufferColor(), color);
    EXPECT_EQ(GetScreenManager().GetWidth(), 640);
    EXPECT_EQ(GetScreenManager().GetHeight(), 360);
    ASSERT_EQ(device->GetLoggedCalls().size(), 1u);
    EXPECT_EQ(device->GetLoggedCalls()[0].op, GfxDeviceOp::kSetRenderTargetsImpl);
    EXPECT_EQ(device->GetLoggedCalls()[0].line.substr(0, 23), "SetRenderTargetsImpl 1 ");
    const RenderTargetSetup& bound = device->GetLastRenderTargets();
    EXPECT_EQ(bound.color[0], color);
    EXPECT_EQ(bound.depth, depth);
    EXPECT_EQ(bound.colorLoad[0], kLoadActionLoad);
    EXPECT_EQ(bound.depthLoad, kLoadActionDontCare);

    SetRenderTargetToSurfaces(nullptr, depth);
    EXPECT_EQ(device->GetLoggedCalls().back().line.substr(0, 23), "SetRenderTargetsImpl 0 ");
    EngineDestroyRenderSurface(color);
    EngineDestroyRenderSurface(depth);
    EXPECT_EQ(GetGfxDeviceGLES().GetBackBufferColor(), nullptr);
    DestroyScreenManager();
    DestroyGfxDevice();
    ResetAppControllerForTests();
}

TEST_F(RenderSurfaceBridgeTest, DeviceHelpersKeepTheStateCache)
{
    GfxDeviceGLES& device = GetGfxDeviceGLES();
    int context = 0;
    EngineSetCurrentContextGLES(&context);
    EngineBindFramebufferGLES(1, 5);
    EXPECT_EQ(device.GetBoundFramebuffer(1), 5u);
    // Bindings belong to a context: after the switch the draw binding is not known.
    EXPECT_EQ(device.GetBoundFramebuffer(0), ~0u);
    EXPECT_FALSE(device.BindFramebuffer(1, 5, &context));
    device.BindTexture(0, 9);
    device.BindTexture(3, 9);
    device.BindTexture(1, 4);
    EngineTextureDeletedGLES(9);
    EXPECT_EQ(device.GetBoundTexture(0), 0u);
    EXPECT_EQ(device.GetBoundTexture(3), 0u);
    EXPECT_EQ(device.GetBoundTexture(1), 4u);

    device.SetExtensionString("GL_EXT_texture_rg GL_OES_texture_float_linear GL_OES_texture_3D GL_EXT_not_known");
    EXPECT_TRUE(EngineGLESHasExtension("GL_OES_texture_float_linear"));
    EXPECT_TRUE(EngineGLESHasExtension("GL_OES_texture_3D"));
    EXPECT_FALSE(EngineGLESHasExtension("GL_OES_texture_float")) << "a listed name's prefix is not listed";
    EXPECT_FALSE(EngineGLESHasExtension("GL_EXT"));
    EXPECT_FALSE(EngineGLESHasExtension("EXT_texture_rg"));
    EXPECT_FALSE(EngineGLESHasExtension("GL_EXT_not_known")) << "only the extensions the device knows are kept";

    RenderSurfaceBase color, depth;
    EngineRegisterFramebufferGLES(&color, &depth, 3);
    ASSERT_NE(device.FindFramebuffer(&color), nullptr);
    EXPECT_EQ(device.FindFramebuffer(&color)->context, &context);
    EXPECT_EQ(device.FindFramebuffer(&color)->framebuffer, 3u);

    // The same binding in another context is made again.
    int otherContext = 0;
    EXPECT_TRUE(device.BindFramebuffer(1, 5, &otherContext));
}
} // namespace
