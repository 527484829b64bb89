// Render textures as targets: activation, load and store actions, automatic
// resolves, viewports and the projection flip; mip generation and grabs.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

namespace RenderTextureTargetsTesting
{
// Activates render textures on the null device and checks what each activation left behind: the
// render target setup, the viewport, the active surfaces and the logged calls. Most tests walk a
// table of cases, clearing the log just before the step they measure so that preparation is not
// counted. Graphics caps, the current camera, the stereo mode and the previously active target are
// shared state, which makes the order of activations inside a test matter. The fixture adds the
// render buffer manager to the base set-up and cleans it up after the base has activated the back
// buffer for the last time.
class RenderTextureTargetsTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RenderBufferManager::InitializeClass();
    }
    void TearDown() override
    {
        // A rendering camera decides the back buffer's viewport, so it is detached before the base
        // TearDown activates the back buffer.
        GetRenderManager().SetCurrentCamera(nullptr);
        RenderTextureTest::TearDown();
        RenderBufferManager::CleanupClass();
    }
    // Really activates the texture, or the back buffer for null, and leaves it active for the next
    // step.
    RectInt ViewportAfter(RenderTexture* texture, int32_t mip = 0)
    {
        RenderTexture::SetActive(texture, mip, -1, 0, 0);
        return Device().GetViewport();
    }
};

TEST_F(RenderTextureTargetsTest, ActivationCreatesAndTakesThePendingActions)
{
    RenderTexture* texture = Make(Desc(32, 32));
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    ASSERT_TRUE(texture->IsCreated());
    EXPECT_EQ(RenderTexture::GetActiveTargetOwner(0), texture);
    EXPECT_EQ(RenderTexture::GetActiveInstanceID(), texture->GetInstanceID());
    // Only slot 0 has a colour surface here, so slot 1 is answered through the depth surface,
    // which has the same owner.
    EXPECT_EQ(RenderTexture::GetActiveTargetOwner(1), texture) << "an empty colour slot asks the depth target";

    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderSurfaceBase* depth = texture->GetDepthSurface();
    color->loadAction = kLoadActionClear;
    color->storeAction = kStoreActionResolve;
    depth->loadAction = kLoadActionClear;
    // The texture is already active, yet activating it again must still consume the actions. The
    // flag overrides the colour load only: the Clear set above becomes DontCare, while the colour
    // store and the depth load pass through.
    RenderTexture::SetActive(texture, 0, -1, 0, kActivationDontLoadColor);
    const RenderTargetSetup& setup = Device().GetLastRenderTargets();
    EXPECT_EQ(setup.colorLoad[0], kLoadActionDontCare);
    EXPECT_EQ(setup.colorStore[0], kStoreActionResolve);
    EXPECT_EQ(setup.depthLoad, kLoadActionClear);
    // Spent actions fall back to Load and Store, so a later activation does not clear or resolve
    // again by accident.
    EXPECT_EQ(color->loadAction, kLoadActionLoad) << "the pending actions are spent";
    EXPECT_EQ(color->storeAction, kStoreActionStore);

    // A memoryless surface keeps its actions.
    RenderTextureDesc tiled = Desc(32, 32);
    tiled.memoryless = kRenderTextureMemorylessColor;
    RenderTexture* memoryless = Make(tiled);
    RenderTexture::SetActive(memoryless, 0, -1, 0, 0);
    // An ordinary surface would be back at Load after its activation, as checked above.
    EXPECT_EQ(memoryless->GetColorSurface()->loadAction, kLoadActionDontCare);
    EXPECT_EQ(Device().GetLastRenderTargets().colorStore[0], kStoreActionDontCare);

    // One that cannot be created binds the back buffer.
    RenderTexture* broken = Make(Desc(32, 32));
    broken->SetColorFormat(20);
    // Replaces the whole descriptor, keeping format 20 and adding the flag under which that format
    // is refused instead of exchanged.
    broken->SetRenderTextureDesc([] {
        RenderTextureDesc d = Desc(32, 32);
        d.colorFormat = 20;
        d.flags |= kRenderTextureDisableCompatibleFormat;
        return d;
    }());
    // Keeps the messages of the failed creation in the capture; only the binding is checked.
    ScopedLogCapture capture;
    RenderTexture::SetActive(broken, 0, -1, 0, 0);
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), Device().GetBackBufferColorSurface());
}

TEST_F(RenderTextureTargetsTest, LeavingAMultisampledTextureResolvesItOnce)
{
    // Lets colour format 8 render with up to 4 samples, so texture a really gets its 4 and has
    // something to resolve.
    LimitSamples(8, 4);
    RenderTexture* a = Make(Desc(32, 32, 4));
    RenderTexture* b = Make(Desc(32, 32));
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    struct Case
    {
        const char* what;
        RenderTexture* next;
        uint32_t flags;
        size_t resolves;
    };
    // A resolve happens when the targets change, or on request when they do not. The skip flag
    // suppresses it even though the target changes.
    const Case cases[] = {
        {"to another texture", b, 0, 1},
        {"to itself", a, 0, 0},
        {"to itself, resolving the previous targets", a, kActivationResolvePreviousTargets, 1},
        {"skipping the resolve", b, kActivationSkipAutoResolve, 0},
        {"to the back buffer", nullptr, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Puts a back as the starting target, since the previous case may have ended on b. The log
        // is cleared afterwards, so only the step away from a is counted.
        RenderTexture::SetActive(a, 0, -1, 0, 0);
        Device().ClearLog();
        RenderTexture::SetActive(c.next, 0, -1, 0, c.flags);
        EXPECT_EQ(Lines("ResolveColorSurface").size(), c.resolves);
    }
}

TEST_F(RenderTextureTargetsTest, TheViewportComesFromTheCameraTheScreenOrTheMipShiftedSize)
{
    RenderTextureDesc mipped = Desc(64, 32);
    mipped.flags |= kRenderTextureMipMap;
    RenderTexture* texture = Make(mipped);
    EXPECT_EQ(ViewportAfter(texture), RectInt(0, 0, 64, 32));
    EXPECT_EQ(ViewportAfter(texture, 1), RectInt(0, 0, 32, 16));
    // A 64 x 32 chain has levels 0 to 6, so 9 becomes 6. There 64 >> 6 is 1 and 32 >> 6 is 0,
    // which is raised to 1.
    EXPECT_EQ(ViewportAfter(texture, 9), RectInt(0, 0, 1, 1)) << "the mip is clamped to the chain";

    RenderSurfaceBase* backBuffer = Device().GetBackBufferColorSurface();
    backBuffer->width = 640;
    backBuffer->height = 360;
    EXPECT_EQ(ViewportAfter(nullptr), RectInt(0, 0, 640, 360)) << "no screen manager: the back buffer's size";

    Camera* camera = NewRegisteredObject<Camera>();
    // The two rectangles differ on purpose: the pixel rectangle shows up for the back buffer, the
    // normalized one for a texture in stereo.
    camera->SetPixelRect(Rectf(10.0f, 20.0f, 300.0f, 200.0f));
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    GetRenderManager().SetCurrentCamera(camera);
    EXPECT_EQ(ViewportAfter(nullptr), RectInt(0, 0, 640, 360)) << "a camera that is not rendering is not asked";
    camera->SetRendering(true);
    EXPECT_EQ(ViewportAfter(nullptr), RectInt(10, 20, 300, 200));
    EXPECT_EQ(ViewportAfter(texture), RectInt(0, 0, 64, 32)) << "a texture without stereo takes its own size";

    // With a stereo mode recorded, a texture takes the camera's normalized share of it.
    RenderBufferManager::Get()->SetStereoMode(2);
    // The normalized rectangle scaled by 64 x 32: x = 0.5 * 64 = 32, y = 0, width = 0.5 * 64 = 32,
    // height = 1 * 32 = 32.
    EXPECT_EQ(ViewportAfter(texture), RectInt(32, 0, 32, 32));
    camera->SetRendering(false);
    EXPECT_EQ(ViewportAfter(texture), RectInt(0, 0, 64, 32));
    EXPECT_EQ(ViewportAfter(nullptr), RectInt(0, 0, 640, 360)) << "the back buffer is the screen, stereo or not";
    // The line above left 640 x 360 on the device. Although the texture is 64 x 32, the flag keeps
    // that viewport, so these two steps belong together.
    RenderTexture::SetActive(texture, 0, -1, 0, kActivationKeepViewport);
    EXPECT_EQ(Device().GetViewport(), RectInt(0, 0, 640, 360));
}

TEST_F(RenderTextureTargetsTest, RenderingIntoATextureInvertsTheProjectionByItsRule)
{
    RenderTexture* inverting = Make(Desc(16, 16));
    RenderTextureDesc kept = Desc(16, 16);
    // Assigned, not or-ed, so the default flags go and the invert flag with them.
    kept.flags = kRenderTextureAutoGenerateMips;
    RenderTexture* keeping = Make(kept);
    struct Case
    {
        const char* what;
        RenderTexture* texture;
        bool unflipped;
        bool invert;
    };
    const Case cases[] = {
        {"inverting texture", inverting, false, true},
        {"texture without the flag", keeping, false, false},
        {"device that renders unflipped", inverting, true, false},
        {"back buffer", nullptr, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set before the activation, which reads it, and written in each case so that no value
        // carries over.
        GetGraphicsCaps().renderTexturesUnflipped = c.unflipped;
        Device().ClearLog();
        RenderTexture::SetActive(c.texture, 0, -1, 0, 0);
        const std::vector<std::string> lines = Lines("SetInvertProjectionMatrix");
        // The call is expected once per activation, also when the answer is false, so a stale
        // inversion from the previous target cannot survive.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.invert ? "SetInvertProjectionMatrix true" : "SetInvertProjectionMatrix false");
        if (c.texture)
        {
            // Asked while this case's caps are still in place; the answer must agree with what the
            // device was told.
            EXPECT_EQ(c.texture->IsNotFlipped(), !c.invert);
        }
    }
}

TEST_F(RenderTextureTargetsTest, MipGenerationNeedsASurfaceMipsAndNoAutomaticMips)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        bool create;
        const char* message;
    };
    // Each failing case breaks one condition, so the message shows which check stopped it. An
    // empty message marks the case that reaches the device.
    const Case cases[] = {
        {"not created", kRenderTextureMipMap, false,
         "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface."},
        {"no mips", 0, true, "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true)."},
        {"automatic mips", kRenderTextureMipMap | kRenderTextureAutoGenerateMips, true,
         "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set autoGenerateMips to false "
         "to disable that behavior)."},
        {"explicit mips", kRenderTextureMipMap, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RenderTextureDesc desc = Desc(16, 16);
        desc.flags = c.flags | kRenderTextureInvertProjectionWhenActive;
        RenderTexture* texture = Make(desc);
        if (c.create)
        {
            ASSERT_TRUE(texture->Create());
        }
        // Drops what Create logged, leaving only the calls of GenerateMips.
        Device().ClearLog();
        ScopedLogCapture capture;
        texture->GenerateMips();
        ASSERT_EQ(capture.Count(), *c.message ? 1u : 0u);
        if (*c.message)
        {
            EXPECT_EQ(capture.Entry(0).message, c.message);
        }
        // Either a message or one device call, never both.
        EXPECT_EQ(Lines("GenerateMips").size(), *c.message ? 0u : 1u);
    }
}

TEST_F(RenderTextureTargetsTest, GrabsAreClampedAndTakeTheResolvedOrMemorylessRules)
{
    RenderTexture* texture = Make(Desc(64, 64));
    // Columns -10 to 90 are cut to 0 to 64 and rows 0 to 50 fit, which gives the logged rectangle
    // 0 0 64 50.
    texture->GrabPixels(-10, 0, 100, 50);
    ASSERT_TRUE(texture->IsCreated()) << "created when needed";
    // The ordinal can be taken only now, as the grab itself created the surface.
    const std::string color = "surface#" + std::to_string(Device().GetOrdinal(texture->GetColorSurface()));
    const std::vector<std::string> grabs = Lines("GrabIntoRenderTexture");
    ASSERT_EQ(grabs.size(), 1u);
    EXPECT_NE(grabs[0].find(color), std::string::npos) << grabs[0];
    EXPECT_NE(grabs[0].find(" 0 0 64 50"), std::string::npos) << grabs[0];
    EXPECT_EQ(Device().GetRenderTextureGrabCount(), 1u);

    LimitSamples(8, 4);
    RenderTexture* multisampled = Make(Desc(32, 32, 4));
    Device().ClearLog();
    multisampled->GrabPixels(0, 0, 32, 32);
    // A multisampled texture receives the grab in its resolved surface, not in the multisampled
    // one.
    const std::string resolved = "surface#" + std::to_string(Device().GetOrdinal(multisampled->GetResolvedColorSurface()));
    ASSERT_EQ(Lines("GrabIntoRenderTexture").size(), 1u);
    EXPECT_NE(Lines("GrabIntoRenderTexture")[0].find(resolved), std::string::npos);

    RenderTextureDesc tiled = Desc(32, 32);
    tiled.memoryless = kRenderTextureMemorylessColor;
    RenderTexture* memoryless = Make(tiled);
    Device().ClearLog();
    ScopedLogCapture capture;
    memoryless->GrabPixels(0, 0, 32, 32);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.");
    // The refusal comes before the device is asked, so the log stays without a grab.
    EXPECT_TRUE(Lines("GrabIntoRenderTexture").empty());
}
} // namespace RenderTextureTargetsTesting
