// The OpenGL ES display surface on a real context (Mesa's llvmpipe through
// EGL): its parts, the engine's surfaces over them, and what a present does
// with the picture.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <array>
#include <chrono>
#include <thread>
#include "Classes/AVKitVideoPlayback.h"
#include "Classes/AppControllerState.h"
#include "Classes/CVTextureCache.h"
#include "Classes/DisplayManager.h"
#include "Classes/RenderingGLES.h"
#include "Classes/ShellStandIns.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Platform/Media/MediaPixelBuffer.h"
#include "PlatformDependent/iPhonePlayer/RenderSurfaceBridge.h"
#include "Runtime/Core/Callbacks/ShellCallbacks.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellScreen.h"
#include "Platform/Shell/ShellView.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/MediaFixtures.h"
#include "tests/Classes/AppControllerTestSupport.h"

namespace
{
// Takes the size first because each test varies it, and puts the values into the struct's own
// order, with MSAA in front. A width and height of -1 ask for the drawable's own size: with the
// fixture's view that comes out as 1334 x 750.
RenderingSurfaceParams GLESSurfaceParams(int32_t width, int32_t height, int32_t disableDepth = 0, int32_t msaa = 1, int32_t textureCache = 0)
{
    return RenderingSurfaceParams{msaa, width, height, 0, 0, 0, 0, disableDepth, textureCache};
}

using SurfacePixel = std::array<uint8_t, 4>;

// Fixture that gives each test a fresh display manager, GL device and master context, with the
// main display connected but its surface still to be built: a test calls RecreateSurface with the
// parameters it wants to look at.
class DisplaySurfaceGLESTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before anything is built, but GoogleTest still calls TearDown
        // after it. The two flags tell TearDown how far SetUp came.
        if (const char* reason = ShellGLUnavailableReason())
            GTEST_SKIP() << "no OpenGL ES context on this machine: " << reason;
        // The screen manager's blit texture is an engine object.
        ObjectModelTest::SetUp();
        m_ObjectModel = true;
        // A manager an earlier test left would miss the notifications dropped here.
        DisplayManager::DestroyForTests();
        ResetShellNotificationsForTests();
        ShellScreen::ResetForTests();
        ResetEngineDisplayListForTests();
        ResetGfxDeviceGLESForTests();
        ResetTextureIDsForTests();
        // A message that is logged once would stay silent after an earlier test had caused it, and
        // the incomplete framebuffer test counts on seeing its message exactly once.
        ClearLoggedOnceMessages();
        UseMasterContext(3);
        CreateScreenManager();
        // 667 x 375 points at scale 2 make a drawable of 1334 x 750 pixels, the size that most of
        // the expected numbers below come from.
        m_View.SetBounds(667.0, 375.0);
        m_View.SetContentScaleFactor(2.0);
        // The display gets the fixture's own view, so a test can change m_View's bounds or scale
        // and see the new drawable at its next RecreateSurface.
        DisplayManager::Instance().GetMainDisplay()->CreateWithWindowAndView(&m_Window, &m_View);
        m_Started = true;
    }
    void TearDown() override
    {
        // The displays go before the object model, since the screen manager they draw with owns an
        // engine object.
        if (m_Started)
            StopDisplays();
        if (m_ObjectModel)
            ObjectModelTest::TearDown();
    }
    void StopDisplays()
    {
        // The order matters: the displays and the screen manager go while the device and the
        // master context still exist, then the device, and the context last. GL objects can only
        // be deleted while there is a context to delete them in.
        DisplayManager::DestroyForTests();
        DestroyScreenManager();
        ResetGfxDeviceGLESForTests();
        ReleaseMasterContext();
        ResetRenderingGLESForTests();
        // Drops the "-no-extensions" argument that the OpenGL ES 2 test sets, so it does not reach
        // the tests after it.
        ResetCommandLineForTests();
        ResetEngineDisplayListForTests();
        ShellScreen::ResetForTests();
        ResetShellNotificationsForTests();
    }

    // The master context of the API, current, with the device and the
    // feature flags set up from it as the engine's start does.
    void UseMasterContext(int api)
    {
        // Lets a test switch API after SetUp: the ES 2 test calls this a second time, and the API
        // 3 context made first has to be given back.
        ReleaseMasterContext();
        gGLContext = ShellGLContextCreate(api, nullptr);
        ASSERT_NE(gGLContext, nullptr);
        // The context must be current before the extension string is read below, as glGetString
        // answers only for a current context.
        ASSERT_TRUE(ShellGLContextSetCurrent(gGLContext));
        GfxDeviceGLES& device = GetGfxDeviceGLES();
        device.SetContextAPI(api);
        device.SetExtensionString(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
        InitRenderingGLES(api);
    }
    void ReleaseMasterContext()
    {
        // The context stops being current before it is released, and the global is cleared
        // afterwards so that nothing uses or releases it again.
        ShellGLContextSetCurrent(nullptr);
        ShellGLContextRelease(gGLContext);
        gGLContext = nullptr;
    }

    DisplayConnection& Main() { return *DisplayManager::Instance().GetMainDisplay(); }
    // Tests keep this reference over several RecreateSurface calls and read the new values through
    // it, so a rebuild has to refill the same object. It is dead once the display manager is
    // destroyed.
    QuarnDisplaySurfaceGLES& Surface() { return *Main().GetSurfaceGLES(); }

    // These run in the surface's context, where its framebuffers live.
    static GLint RenderbufferParameter(uint32_t renderbuffer, GLenum name)
    {
        // A GL query that fails leaves its output untouched, so a failure reads as 0 here and
        // cannot pass for a real size.
        GLint value = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, name, &value);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return value;
    }
    // Which question is asked matters: for an empty attachment point the tests ask for the object
    // type, which is then GL_NONE, and for a filled one they ask for the object's name and compare
    // it with the surface's renderbuffer.
    static GLint Attachment(uint32_t framebuffer, GLenum attachment, GLenum name)
    {
        EngineBindFramebufferGLES(kGLESReadFramebuffer, framebuffer);
        GLint value = 0;
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment, name, &value);
        return value;
    }
    // Stands in for the engine's drawing: a single flat colour fills the framebuffer, so the
    // corners read after a present show whether the copy covered the whole picture.
    static void ClearFramebuffer(uint32_t framebuffer, float red, float green, float blue)
    {
        EngineBindFramebufferGLES(kGLESDrawFramebuffer, framebuffer);
        glClearColor(red, green, blue, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // GL counts x and y from the bottom left, so (0, 0) and (width - 1, height - 1) are opposite
    // corners. The pixel starts as zeros, which a failed read would leave in place.
    static SurfacePixel ReadPixel(uint32_t framebuffer, int32_t x, int32_t y)
    {
        EngineBindFramebufferGLES(kGLESReadFramebuffer, framebuffer);
        SurfacePixel pixel{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    ShellWindow m_Window{667.0, 375.0};
    ShellView m_View;
    // True once the whole of SetUp has run; only then does TearDown stop the displays.
    bool m_Started = false;
    // True once the base fixture's SetUp has run, so that TearDown undoes the base only in that
    // case.
    bool m_ObjectModel = false;
};

// With no scaling and no MSAA there is nothing to copy: the engine's colour surface wraps the
// system renderbuffer itself, so neither a target framebuffer nor a separate system pair is made.
TEST_F(DisplaySurfaceGLESTest, AtTheDrawableSizeTheEngineDrawsIntoTheSystemBuffer)
{
    DisplayConnection& main = *DisplayManager::Instance().GetMainDisplay();
    main.RecreateSurface(GLESSurfaceParams(-1, -1));
    QuarnDisplaySurfaceGLES& surface = Surface();
    EXPECT_NE(surface.systemFramebuffer, 0u);
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_NE(surface.depthRenderbuffer, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    ASSERT_NE(surface.engineColorBuffer, nullptr);
    const RenderSurfaceGLES& color = *static_cast<RenderSurfaceGLES*>(surface.engineColorBuffer);
    EXPECT_EQ(color.renderbufferName, surface.systemColorRenderbuffer);
    EXPECT_EQ(color.width, 1334);
    EXPECT_EQ(color.internalFormat, 0x8058u);
    // The device finds a framebuffer by its colour surface, and the registration ties that
    // framebuffer to the depth surface used with it.
    const GLESFramebufferRegistration* registration = GetGfxDeviceGLES().FindFramebuffer(surface.engineColorBuffer);
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->framebuffer, surface.systemFramebuffer);
    EXPECT_EQ(registration->depth, surface.engineDepthBuffer);
    EXPECT_EQ(MainDisplayContextGLES(), surface.context);

    // Without depth the engine gets a surface without storage.
    main.RecreateSurface(GLESSurfaceParams(-1, -1, 1));
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    EXPECT_EQ(surface.engineDepthBuffer->flags, kSurfaceNoStorage);
}

// 640 x 360 differs from the 1334 x 750 drawable, so the engine draws into a texture of its own
// and the system buffer gets its own pair of surfaces as the destination of the copy.
TEST_F(DisplaySurfaceGLESTest, ASmallerTargetIsCopiedToTheSystemPairAtPresent)
{
    DisplayConnection& main = *DisplayManager::Instance().GetMainDisplay();
    main.RecreateSurface(GLESSurfaceParams(640, 360));
    QuarnDisplaySurfaceGLES& surface = Surface();
    ASSERT_NE(surface.targetFramebuffer, 0u);
    ASSERT_NE(surface.systemColorBuffer, nullptr);
    ASSERT_NE(surface.systemDepthBuffer, nullptr);
    EXPECT_EQ(surface.systemColorBuffer->width, 1334);
    EXPECT_EQ(surface.engineColorBuffer->width, 640);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(surface.engineColorBuffer)->textureName, surface.targetColorTexture);

    main.Present();
    // The reference is kept over the rebuild below, so the count runs on: it is 1 after this
    // present and must still be 1 after the next, which shows that a surface of the drawable's
    // size is presented without a blit.
    const GLESBackbufferBlitter& blitter = GetGfxDeviceGLES().GetBackbufferBlitter();
    EXPECT_EQ(blitter.blitCount, 1u);
    EXPECT_EQ(GetScreenManager().ObtainLowerResBlitTexture()->GetDataWidth(), 640);

    // Back at the drawable size the system pair goes away.
    main.RecreateSurface(GLESSurfaceParams(-1, -1));
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    main.Present();
    EXPECT_EQ(blitter.blitCount, 1u);

    // Destroying the buffers must also clear the engine's surface pointers, so that none is left
    // pointing at a freed surface.
    DestroyDisplayRenderBuffers();
    EXPECT_EQ(surface.engineColorBuffer, nullptr);
    EXPECT_EQ(surface.engineDepthBuffer, nullptr);
}
TEST_F(DisplaySurfaceGLESTest, EachRenderingSizeAndMSAACaseBuildsItsPartsAndPresentsTheDrawnPicture)
{
    struct Case
    {
        const char* name;
        int32_t width, height, msaa;
        // The last two follow from the first two in the table: a system pair is needed when there
        // is a target or an MSAA buffer, and a resolved surface only when there are both.
        bool target, msaaBuffer, systemPair, resolved;
        // Each case has its own colour, so a picture left in the buffer by the case before cannot
        // pass. The channels are only 0 or 255, which survive the way to float and back without
        // rounding.
        SurfacePixel colour;
    };
    // 375 x 812 points at scale 3: a drawable of 1125 x 2436.
    const Case cases[] = {
        {"drawable size", -1, -1, 1, false, false, false, false, {255, 0, 0, 255}},
        {"smaller target", 750, 1624, 1, true, false, true, false, {0, 255, 0, 255}},
        {"MSAA 4 at the drawable size", -1, -1, 4, false, true, true, false, {0, 0, 255, 255}},
        {"MSAA 4 with a smaller target", 750, 1624, 4, true, true, true, true, {255, 255, 0, 255}},
    };
    // Replaces the bounds and scale from SetUp; the next RecreateSurface picks them up.
    m_View.SetBounds(375.0, 812.0);
    m_View.SetContentScaleFactor(3.0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of messages below belongs to this build alone.
        ScopedLogCapture capture;
        Main().RecreateSurface(GLESSurfaceParams(c.width, c.height, 0, c.msaa));
        QuarnDisplaySurfaceGLES& surface = Surface();
        // The size the engine draws at. MSAA alone does not change it: the third case still draws
        // at 1125 x 2436.
        const uint32_t targetWidth = c.target ? 750u : 1125u, targetHeight = c.target ? 1624u : 2436u;
        EXPECT_EQ(surface.targetFramebuffer != 0, c.target);
        EXPECT_EQ(surface.targetColorTexture != 0, c.target);
        EXPECT_EQ(surface.msaaFramebuffer != 0, c.msaaBuffer);
        EXPECT_EQ(surface.systemColorBuffer != nullptr, c.systemPair);
        EXPECT_EQ(surface.resolvedColorBuffer != nullptr, c.resolved);
        // With both MSAA and a smaller target the samples are resolved into the target's texture
        // first, and the system buffer is filled from there.
        if (c.resolved)
        {
            EXPECT_EQ(static_cast<RenderSurfaceGLES*>(surface.resolvedColorBuffer)->textureName, surface.targetColorTexture);
        }
        ASSERT_NE(surface.engineColorBuffer, nullptr);
        EXPECT_EQ(surface.engineColorBuffer->width, targetWidth);
        EXPECT_EQ(surface.engineColorBuffer->height, targetHeight);
        EXPECT_EQ(surface.depthFormat, 0x88F0u);
        EXPECT_EQ(capture.CountContaining("incomplete"), 0u);

        // Looking the framebuffer up by colour surface gives the one the engine draws into in each
        // case, be it the system, target or MSAA one, without the test having to choose.
        const GLESFramebufferRegistration* drawn = GetGfxDeviceGLES().FindFramebuffer(surface.engineColorBuffer);
        ASSERT_NE(drawn, nullptr);
        {
            // GL does not share framebuffer objects between contexts, so their names mean
            // something only in the surface's own. The scope closes before Present, which
            // therefore starts from the caller's context.
            ContextScopeGLES scope(&surface);
            EXPECT_EQ(RenderbufferParameter(surface.systemColorRenderbuffer, GL_RENDERBUFFER_WIDTH), 1125);
            EXPECT_EQ(RenderbufferParameter(surface.systemColorRenderbuffer, GL_RENDERBUFFER_HEIGHT), 2436);
            // Depth follows the size of the engine's target and not that of the drawable: 750 wide
            // in the smaller cases, 1125 in the others.
            EXPECT_EQ(RenderbufferParameter(surface.depthRenderbuffer, GL_RENDERBUFFER_WIDTH), static_cast<GLint>(targetWidth));
            // Compared with 1 and not with 4, because GL may allocate more samples than were asked
            // for.
            EXPECT_EQ(RenderbufferParameter(surface.depthRenderbuffer, GL_RENDERBUFFER_SAMPLES) > 1, c.msaaBuffer);
            // Depth and stencil hang on the framebuffer the engine draws into.
            EXPECT_EQ(Attachment(drawn->framebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                      static_cast<GLint>(surface.depthRenderbuffer));
            // The same renderbuffer as for depth: one packed buffer serves both attachment points.
            EXPECT_EQ(Attachment(drawn->framebuffer, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                      static_cast<GLint>(surface.depthRenderbuffer));
            ClearFramebuffer(drawn->framebuffer, c.colour[0] / 255.0f, c.colour[1] / 255.0f, c.colour[2] / 255.0f);
        }
        Main().Present();
        ContextScopeGLES scope(&surface);
        // Two opposite corners are read, the second being the last pixel of 1125 x 2436, so a copy
        // at the target's size or with a wrong offset would miss one of them.
        EXPECT_EQ(ReadPixel(surface.systemFramebuffer, 0, 0), c.colour);
        EXPECT_EQ(ReadPixel(surface.systemFramebuffer, 1124, 2435), c.colour);
    }
}

TEST_F(DisplaySurfaceGLESTest, WithoutDepthAndStencilTheEngineGetsADummyDepthSurface)
{
    Main().RecreateSurface(GLESSurfaceParams(-1, -1, 1));
    QuarnDisplaySurfaceGLES& surface = Surface();
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    // The pointer must be set even though nothing is stored: the engine gets a surface object to
    // pass along, and the flag marks it as having no storage.
    ASSERT_NE(surface.engineDepthBuffer, nullptr);
    EXPECT_EQ(surface.engineDepthBuffer->flags, kSurfaceNoStorage);
    ContextScopeGLES scope(&surface);
    EXPECT_EQ(Attachment(surface.systemFramebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
}

TEST_F(DisplaySurfaceGLESTest, OpenGLES2WithoutPackedDepthStencilUsesDepth24AndNoStencil)
{
    // The argument has to be in place before the new master context is made, as the feature flags
    // are set up there.
    const char* const arguments[] = {"quarn-player", "-no-extensions"};
    SetupCommandLine(2, arguments);
    UseMasterContext(2);
    EXPECT_FALSE(IsPackedDepthStencilSupportedGLES());
    ScopedLogCapture capture;
    // MSAA needs the multisample extension: the count is dropped.
    Main().RecreateSurface(GLESSurfaceParams(640, 360, 0, 4));
    QuarnDisplaySurfaceGLES& surface = Surface();
    EXPECT_EQ(surface.msaaFramebuffer, 0u);
    // Not the format that the packed cases above expect: this one holds depth alone, which is why
    // the stencil attachment is empty below.
    EXPECT_EQ(surface.depthFormat, 0x81A6u);
    ASSERT_NE(surface.depthRenderbuffer, 0u);
    EXPECT_EQ(capture.CountContaining("incomplete"), 0u);
    {
        ContextScopeGLES scope(&surface);
        // The surface's context follows the master's API, although the display was connected while
        // the master was still API 3.
        EXPECT_EQ(ShellGLContextGetAPI(ShellGLContextGetCurrent()), 2);
        EXPECT_EQ(Attachment(surface.targetFramebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                  static_cast<GLint>(surface.depthRenderbuffer));
        EXPECT_EQ(Attachment(surface.targetFramebuffer, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
        ClearFramebuffer(surface.targetFramebuffer, 0.0f, 1.0f, 1.0f);
    }
    // The copy to the system buffer is the textured quad on OpenGL ES 2.
    Main().Present();
    ContextScopeGLES scope(&surface);
    EXPECT_EQ(ReadPixel(surface.systemFramebuffer, 0, 0), (SurfacePixel{0, 255, 255, 255}));
    // The last pixel of the 1334 x 750 drawable: the 640 x 360 picture must be stretched over all
    // of it.
    EXPECT_EQ(ReadPixel(surface.systemFramebuffer, 1333, 749), (SurfacePixel{0, 255, 255, 255}));
}

TEST_F(DisplaySurfaceGLESTest, ATextureCacheRequestRendersIntoTheCachesTextureWhosePixelBufferReadsThePicture)
{
    ScopedLogCapture capture;
    // The last argument asks for the texture cache. Even at the drawable's size this forces a
    // target of its own, because the picture has to land in a texture that a pixel buffer backs.
    Main().RecreateSurface(GLESSurfaceParams(-1, -1, 0, 1, 1));
    QuarnDisplaySurfaceGLES& surface = Surface();
    ASSERT_NE(surface.textureCache, nullptr);
    ASSERT_NE(surface.textureCacheTexture, nullptr);
    ASSERT_NE(surface.pixelBuffer, nullptr);
    EXPECT_EQ(surface.targetColorTexture, GetGLTextureFromCVTextureCache(surface.textureCacheTexture));
    ASSERT_NE(surface.targetFramebuffer, 0u);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(surface.engineColorBuffer)->textureName, surface.targetColorTexture);
    MediaPixelBuffer& buffer = *static_cast<MediaPixelBuffer*>(surface.pixelBuffer);
    EXPECT_EQ(buffer.GetWidth(), 1334u);
    EXPECT_EQ(buffer.GetHeight(), 750u);
    EXPECT_EQ(buffer.GetPixelFormatType(), kMediaPixelFormat32BGRA);
    {
        // What the engine draws into the target is what the locked buffer reads, in BGRA.
        ContextScopeGLES scope(&surface);
        ClearFramebuffer(surface.targetFramebuffer, 1.0f, 0.0f, 0.0f);
        // The base address is used only between lock and unlock, and the flags given to both must
        // match.
        buffer.LockBaseAddress(kMediaPixelBufferLockReadOnly);
        // The last row, stepped by the buffer's own row length, as rows may be padded. The last
        // pixel starts 1333 * 4 = 5332 bytes into it, and opaque red reads 0, 0, 255, 255 in BGRA
        // order.
        const uint8_t* row = buffer.GetBaseAddress() + 749 * buffer.GetBytesPerRow();
        EXPECT_EQ((SurfacePixel{row[1333 * 4], row[1333 * 4 + 1], row[1333 * 4 + 2], row[1333 * 4 + 3]}), (SurfacePixel{0, 0, 255, 255}));
        buffer.UnlockBaseAddress(kMediaPixelBufferLockReadOnly);
    }
    Main().Present();
    {
        ContextScopeGLES scope(&surface);
        EXPECT_EQ(ReadPixel(surface.systemFramebuffer, 0, 0), (SurfacePixel{255, 0, 0, 255}));
    }

    // A rebuild for another size keeps the cache and makes a texture of that size.
    Main().RequestRenderingResolution(640, 360);
    // The request alone is not checked: the new size is expected once a present has gone by, so
    // the present is part of the rebuild.
    Main().Present();
    ASSERT_NE(surface.pixelBuffer, nullptr);
    EXPECT_EQ(static_cast<MediaPixelBuffer*>(surface.pixelBuffer)->GetWidth(), 640u);
    EXPECT_EQ(surface.targetColorTexture, GetGLTextureFromCVTextureCache(surface.textureCacheTexture));

    // Without the request the surface owns its target texture again.
    Main().RecreateSurface(GLESSurfaceParams(640, 360));
    EXPECT_EQ(surface.textureCache, nullptr);
    EXPECT_EQ(surface.textureCacheTexture, nullptr);
    EXPECT_EQ(surface.pixelBuffer, nullptr);
    EXPECT_NE(surface.targetColorTexture, 0u);
    EXPECT_EQ(capture.CountContaining("No texture caches"), 0u);
    // The capture has been open since the start, so the first build, the resize and the return to
    // an owned texture must all pass without a message.
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(DisplaySurfaceGLESTest, AnIncompleteFramebufferIsLoggedWithItsPartsName)
{
    // A view without area gives a drawable without storage.
    m_View.SetBounds(0.0, 0.0);
    ScopedLogCapture capture;
    // Depth is switched off so that the colour buffer is the only attachment. An attachment of
    // zero size makes a framebuffer incomplete, and the message has to name the part concerned.
    Main().RecreateSurface(GLESSurfaceParams(-1, -1, 1));
    EXPECT_EQ(capture.CountContaining("OpenGL ES display surface: the system framebuffer is incomplete"), 1u);
}

TEST_F(DisplaySurfaceGLESTest, EveryPartIsBuiltInTheSurfacesContextAndTheCallersContextComesBack)
{
    // A smaller target together with MSAA is the case with the most parts, so the most building
    // steps have to put the caller's context back.
    Main().RecreateSurface(GLESSurfaceParams(640, 360, 0, 4));
    EXPECT_EQ(ShellGLContextGetCurrent(), gGLContext);
    QuarnDisplaySurfaceGLES& surface = Surface();
    EXPECT_NE(surface.context, static_cast<void*>(gGLContext));
    Main().Present();
    EXPECT_EQ(ShellGLContextGetCurrent(), gGLContext);
    {
        ContextScopeGLES scope(&surface);
        EXPECT_EQ(glIsFramebuffer(surface.systemFramebuffer), GL_TRUE);
        // The device keeps its own record of the current context, which must change with the scope
        // and return after it.
        EXPECT_EQ(GetGfxDeviceGLES().GetCurrentContext(), surface.context);
    }
    EXPECT_EQ(GetGfxDeviceGLES().GetCurrentContext(), static_cast<void*>(gGLContext));
    // The name is copied because the surface itself is gone after the next line; GL is then asked
    // whether the texture was really deleted.
    const uint32_t texture = surface.targetColorTexture;
    DisplayManager::DestroyForTests();
    EXPECT_EQ(ShellGLContextGetCurrent(), gGLContext);
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
}
} // namespace

namespace
{
TEST_F(DisplaySurfaceGLESTest, AFullScreenMovieIsPresentedIntoTheMainDisplaysBackBufferWhileTheEnginePauses)
{
    Main().RecreateSurface(GLESSurfaceParams(-1, -1));
    gControllerPlayer = ControllerPlayerJournal();
    PlayerServices services = MakeControllerTestPlayer();
    // The services are a local of this test and are registered by address, so the pointer is set
    // back to null at the end, before they go out of scope.
    SetPlayerServicesForTests(&services);
    TestMediaFolder folder;
    std::string error;
    ASSERT_TRUE(WriteTestMovie(folder.File("movie.mp4"), TestMovie(), error)) << error;
    AVKitVideoPlayback* playback = PlayFullScreenMovie(MediaURL::FileURLWithPath(folder.File("movie.mp4")), MovieBackgroundColor{0, 0, 1, 1}, false,
                                                       MovieVideoGravity::kResizeAspect, false);
    // One turn of the run loop carries out what starting the movie queued; the engine counts as
    // paused after it.
    ShellRunLoopRunOnce();
    EXPECT_TRUE(EngineIsPaused());
    // The first picture comes in real time, so the test polls with 1 ms sleeps. After 10000
    // rounds, at least ten seconds, it gives up and the assertion below fails instead of the test
    // hanging.
    for (int i = 0; i < 10000 && !playback->IsPresented(); ++i)
    {
        PresentFullScreenMovie();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(playback->IsPresented());
    // The shell's clock is moved by hand, which fixes the movie time for the next present: the
    // frame expected below is number 4.
    ShellClockAdvance(0.35);
    PresentFullScreenMovie();
    // Half of 1334 x 750, the centre of the drawable, which the fitted movie covers.
    const SurfacePixel middle = ReadPixel(Surface().systemFramebuffer, 667, 375);
    EXPECT_EQ(TestMovieFrameOfGrey(middle[1]), 4);
    EXPECT_EQ(middle[0], middle[1]) << "grey";
    // Fitting the movie by its aspect leaves bars at the sides. 20 pixels from the left edge lies
    // in one, which shows the background colour 0, 0, 1 as 0, 0, 255.
    EXPECT_EQ(ReadPixel(Surface().systemFramebuffer, 20, 375), (SurfacePixel{0, 0, 255, 255})) << "the background beside the fitted movie";

    playback->Finish();
    EXPECT_FALSE(EngineIsPaused());
    // Runs the loop until a turn reports nothing done, so no queued work is left for a later test.
    while (ShellRunLoopRunOnce() != 0)
    {
    }
    ResetShellRunLoopForTests();
    SetPlayerServicesForTests(nullptr);
}
} // namespace
