// Cameras grouped into stacks by their targets, the stacks' flags and target
// types, the stack's camera target and built-in temporaries counted in the
// pool, and the VR targets with a fake device.
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CameraStackTests
{
// Turns small tables of camera settings into live cameras and checks what the stack code decides
// for them. Make builds a camera from a row, Ids passes the cameras on as instance ids to
// BuildCameraStacks, and a CameraStackRenderingState is set up from one stack of the resulting
// list; SetupForSingleCamera skips the list. The device caps, tier, quality level, render manager
// and texture pool are shared state, so the tests set them before building stacks and read the
// pool's count to see what a state still holds. The filter callback does nothing, as its presence
// on a camera is what matters.
void StackTestFilter(Behaviour*, Object*, Object*) {}

// One camera of a case; every field off means a plain forward camera.
struct CameraSetup
{
    // Fractions of the target as x, y, width and height, so {0, 0, 0.5, 1} covers the left half.
    Rectf viewport{0.0f, 0.0f, 1.0f, 1.0f};
    bool enabled = true;
    bool hdr = false;
    bool msaa = false;
    bool filter = false;
    // Adds a filter by itself, so a row sets either this or the plain filter flag, not both.
    bool commandBufferFilter = false;
    bool forceIntoTexture = false;
    bool deferred = false;
    bool dynamicResolution = false;
};

// Starts each test with deferred shading and multisampling available but the quality level's
// antiAliasing at 0, so samples above one appear only where a test raises it.
class CameraStackTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GetGraphicsCaps().hasDeferredShading = true;
        GetGraphicsCaps().hasMultiSample = true;
        Quality().antiAliasing = 0;
    }
    void TearDown() override
    {
        // The VR fixture registers the address of its own member, so the global pointer has to be
        // cleared here, before the fixture is destroyed. Tests without a device just set null
        // again.
        SetIVRDevice(nullptr);
        CameraRenderTest::TearDown();
    }

    // Cameras made for earlier rows of a loop are not removed by the tests. They do not disturb
    // later rows, because BuildCameraStacks works from the ids it is handed.
    Camera* Make(const CameraSetup& setup)
    {
        Camera* camera = MakeCamera();
        camera->SetNormalizedViewportRect(setup.viewport);
        camera->SetHDR(setup.hdr);
        camera->SetAllowMSAA(setup.msaa);
        camera->SetForceIntoRenderTexture(setup.forceIntoTexture);
        // Path 3 is the deferred one and 1 the forward one.
        camera->SetRenderingPath(setup.deferred ? 3 : 1);
        camera->SetAllowDynamicResolution(setup.dynamicResolution);
        // Either flag adds exactly one filter; the command buffer flag only changes what that
        // filter reports about itself. The two kinds are kept apart because a camera with a target
        // texture is tested with the command buffer kind.
        if (setup.filter || setup.commandBufferFilter)
        {
            ImageFilter filter;
            filter.callback = &StackTestFilter;
            filter.usesCommandBuffer = setup.commandBufferFilter ? 1 : 0;
            camera->GetImageFilters().AddImageFilter(filter);
        }
        camera->SetEnabled(setup.enabled);
        return camera;
    }
    // Keeps the order of the cameras, which decides the order within a stack. The array comes from
    // temporary memory and is used only as an argument that dies with the call.
    static dynamic_array<int32_t> Ids(const std::vector<Camera*>& cameras)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        for (Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        return ids;
    }
    // Counts the whole pool, not one state's share, so 0 shows that nothing at all is still held.
    // Textures from MakeTarget are not included: the direct target test expects 0 while its target
    // exists.
    static uint32_t InUse() { return RenderBufferManager::Get()->GetInUseTextureCount(); }
};

TEST_F(CameraStackTest, CamerasStackByTargetAndTheFlagsDecideWhereTheyDraw)
{
    const Rectf half(0.0f, 0.0f, 0.5f, 1.0f);
    // The sizes cover every stack of a row, but the flags and the target type are those of the
    // first stack only. In the second row {2, 1} means two full cameras stacked together and the
    // half-width one alone.
    const struct
    {
        const char* what;
        std::vector<CameraSetup> cameras;
        bool tierHDR;
        int32_t antiAliasing;
        std::vector<uint32_t> stackSizes;
        bool intermediate, hdr, deferred, msaa;
        // 2 means drawing straight to the back buffer, 0 a texture made for the stack. The
        // intermediate flag does not explain every 0: HDR, deferred and dynamic resolution rows
        // have it false and still get 0. With antiAliasing at 4, a camera that allows MSAA stays
        // at 2, while one that does not is moved to a texture.
        int32_t targetType;
    } cases[] = {
        {"same viewport, no target", {{}, {}}, false, 0, {2}, false, false, false, false, 2},
        {"a narrower viewport starts a stack", {{}, {}, {half}}, false, 0, {2, 1}, false, false, false, false, 2},
        {"disabled cameras are left out", {{}, {.enabled = false}, {}}, false, 0, {2}, false, false, false, false, 2},
        {"image filters", {{}, {.filter = true}}, false, 0, {2}, true, false, false, false, 0},
        {"forced into a texture", {{.forceIntoTexture = true}}, false, 0, {1}, true, false, false, false, 0},
        {"HDR with the tier's HDR", {{.hdr = true}, {}}, true, 0, {2}, false, true, false, false, 0},
        {"HDR without the tier's", {{.hdr = true}}, false, 0, {1}, false, false, false, false, 2},
        {"MSAA with 4 samples", {{.msaa = true}}, false, 4, {1}, false, false, false, true, 2},
        {"MSAA with one sample", {{.msaa = true}}, false, 1, {1}, false, false, false, false, 2},
        {"4 samples but MSAA not allowed", {{}}, false, 4, {1}, false, false, false, false, 0},
        {"deferred clears MSAA", {{.msaa = true, .deferred = true}}, false, 4, {1}, false, false, true, false, 0},
        {"dynamic resolution", {{.dynamicResolution = true}}, false, 0, {1}, false, false, false, false, 0},
    };
    // Can stay on for the whole table, since only the last row's camera allows dynamic resolution.
    GetGraphicsCaps().hasDynamicResolution = true;
    for (const auto& c : cases)
    {
        // Must precede BuildCameraStacks: a stack's hdr and msaa flags combine the camera's wish
        // with these settings. A camera asking for HDR gets hdr false when the tier has it off.
        Tier().useHDR = c.tierHDR;
        Quality().antiAliasing = c.antiAliasing;
        std::vector<Camera*> cameras;
        for (const CameraSetup& setup : c.cameras)
            cameras.push_back(Make(setup));
        CameraStackList list;
        BuildCameraStacks(Ids(cameras), list);
        std::vector<uint32_t> sizes;
        for (const CameraStack& stack : list.stacks)
            sizes.push_back(stack.cameraCount);
        EXPECT_EQ(sizes, c.stackSizes) << c.what;
        // The next line takes element 0, so an empty list has to end the test here.
        ASSERT_FALSE(list.stacks.empty()) << c.what;
        const CameraStack& stack = list.stacks[0];
        EXPECT_EQ(stack.needsIntermediateTarget, c.intermediate) << c.what;
        EXPECT_EQ(stack.hdr, c.hdr) << c.what;
        EXPECT_EQ(stack.deferred, c.deferred) << c.what;
        EXPECT_EQ(stack.msaa, c.msaa) << c.what;
        CameraStackRenderingState state;
        // The second argument picks the stack in the list, the third says whether it is the first
        // one rendered, which matters for VR stacks.
        state.Setup(list, 0, true);
        EXPECT_EQ(state.GetTargetType(), c.targetType) << c.what;
        // The front camera is enabled in every row, so it is also the first one left in the stack.
        EXPECT_EQ(state.GetFirstCamera(), cameras.front()) << c.what;
    }
}

TEST_F(CameraStackTest, ATargetTextureIsDrawnIntoDirectlyUnlessItCannotHoldTheImage)
{
    constexpr int32_t kLDR = kGraphicsFormatRGBA8UNorm;
    constexpr int32_t kHalfFloat = 48;
    // Type 1 draws into the camera's own texture, 0 into a separate one. The rows come in pairs
    // that differ in the target alone: HDR gives 0 for the LDR format and 1 for the float one,
    // deferred gives 1 with one sample and 0 with four.
    const struct
    {
        const char* what;
        int32_t format, samples;
        CameraSetup setup;
        int32_t targetType;
    } cases[] = {
        {"plain", kLDR, 1, {}, 1},
        {"image filters using command buffers", kLDR, 1, {.commandBufferFilter = true}, 0},
        {"HDR into an LDR texture", kLDR, 1, {.hdr = true}, 0},
        {"HDR into a float texture", kHalfFloat, 1, {.hdr = true}, 1},
        {"deferred into one sample", kLDR, 1, {.deferred = true}, 1},
        {"deferred into four samples", kLDR, 4, {.deferred = true}, 0},
    };
    Tier().useHDR = true;
    GraphicsCaps& caps = GetGraphicsCaps();
    // Adds render and multisample usage to whatever the formats already have, so that the row with
    // four samples can really get them; the loop asserts the count before relying on it.
    for (int32_t format : {kLDR, 90, 92, 94})
        caps.formatUsages[format] |= 1u << FormatUsage::kRender | 1u << FormatUsage::kMSAA2x | 1u << FormatUsage::kMSAA4x;
    for (const auto& c : cases)
    {
        Camera* camera = Make(c.setup);
        RenderTexture* target = MakeTarget(c.format, c.samples);
        ASSERT_EQ(target->GetSampleCount(), c.samples) << c.what;
        camera->SetTargetTexture(target);
        CameraStackRenderingState state;
        state.SetupForSingleCamera(*camera);
        EXPECT_EQ(state.GetTargetType(), c.targetType) << c.what;
        if (c.targetType == 1)
        {
            EXPECT_EQ(state.GetTargetTexture(), target) << c.what;
            // With type 1 there is nothing to create: the call returns the camera's own texture
            // and the pool stays untouched.
            EXPECT_EQ(state.GetOrCreateCameraTarget(), target) << c.what;
            EXPECT_EQ(InUse(), 0u) << c.what;
        }
        camera->SetTargetTexture(nullptr);
    }
}

TEST_F(CameraStackTest, ExplicitColourTargetsAreDrawnIntoDirectlyByForwardStacks)
{
    RenderTexture* owner = MakeTarget(kGraphicsFormatRGBA8UNorm);
    for (const bool deferred : {false, true})
    {
        Camera* camera = Make({.deferred = deferred});
        // The target is given as bare surfaces instead of a render texture, which the stack
        // records through explicitColorCount.
        camera->SetTargetBuffers(owner->GetColorSurface(), owner->GetDepthSurface());
        CameraStackRenderingState state;
        state.SetupForSingleCamera(*camera);
        EXPECT_EQ(state.GetStack().target.explicitColorCount, 1) << deferred;
        EXPECT_EQ(state.GetTargetType(), deferred ? 0 : 1) << deferred;
        camera->ResetTargetBuffers();
    }
}

TEST_F(CameraStackTest, AnExplicitTargetSurfaceDecidesWhetherTheCameraTargetScales)
{
    GetGraphicsCaps().hasDynamicResolution = true;
    RenderTexture* owner = MakeTarget(kGraphicsFormatRGBA8UNorm);
    RenderSurfaceBase* surface = owner->GetColorSurface();
    for (const bool scaled : {false, true})
    {
        // The same surface serves both passes, so the bit is explicitly set or cleared and the
        // other flags are kept.
        surface->flags = scaled ? surface->flags | kSurfaceDynamicallyScaled : surface->flags & ~kSurfaceDynamicallyScaled;
        // The camera's setting is always the opposite of the surface's flag, so a result that
        // follows the camera would fail both passes. Deferred is used because it forces a separate
        // target, type 0, whose descriptor can be inspected.
        Camera* camera = Make({.deferred = true, .dynamicResolution = !scaled});
        camera->SetTargetBuffers(surface, owner->GetDepthSurface());
        camera->SetPixelRect(Rectf(0.0f, 0.0f, 16.0f, 16.0f));
        {
            // The inner scope destroys the state, which returns its target to the pool, before the
            // camera's buffers are reset.
            CameraStackRenderingState state;
            state.SetupForSingleCamera(*camera);
            ASSERT_EQ(state.GetTargetType(), 0);
            ASSERT_NE(state.GetOrCreateCameraTarget(), nullptr);
            EXPECT_EQ(state.GetCameraTargetDesc().flags & kRenderTextureUseDynamicScale, scaled ? 0x400u : 0u)
                << "the surface, not the camera's setting, decides";
        }
        camera->ResetTargetBuffers();
    }
}

TEST_F(CameraStackTest, TheQualityLevelsSampleCountIsClampedAndNeedsADeviceWithMSAA)
{
    // The result is kept within 1 to 8: 16 becomes 8, while 0 and -3 become 1. The last row asks
    // for a valid 8, so its 1 comes from the device alone.
    const struct
    {
        bool deviceMSAA;
        int32_t antiAliasing, expected;
    } cases[] = {{true, 16, 8}, {true, 8, 8}, {true, 4, 4}, {true, 2, 2}, {true, 1, 1}, {true, 0, 1}, {true, -3, 1}, {false, 8, 1}};
    for (const auto& c : cases)
    {
        GetGraphicsCaps().hasMultiSample = c.deviceMSAA;
        Quality().antiAliasing = c.antiAliasing;
        EXPECT_EQ(GetQualityMSAASampleCount(), c.expected) << c.antiAliasing << " " << c.deviceMSAA;
    }
}

TEST_F(CameraStackTest, TheCameraTargetIsMadeOnceFromTheStacksDescriptor)
{
    const struct
    {
        const char* what;
        CameraSetup setup;
        int32_t antiAliasing;
        bool dynamicCaps;
        int32_t samples;
        // Dynamic resolution adds one bit to the usual flags: 134 | 0x400 is 1158. The row without
        // device support is also forced into a texture, so it has a target to check whatever the
        // other setting does.
        uint32_t flags;
    } cases[] = {
        {"plain", {.forceIntoTexture = true}, 0, false, 1, 134},
        {"MSAA", {.msaa = true, .forceIntoTexture = true}, 4, false, 4, 134},
        {"MSAA not allowed", {.forceIntoTexture = true}, 4, false, 1, 134},
        {"dynamic resolution", {.dynamicResolution = true}, 0, true, 1, 134 | 0x400},
        {"dynamic resolution without device support", {.forceIntoTexture = true, .dynamicResolution = true}, 0, false, 1, 134},
    };
    for (const auto& c : cases)
    {
        Quality().antiAliasing = c.antiAliasing;
        GetGraphicsCaps().hasDynamicResolution = c.dynamicCaps;
        Camera* camera = Make(c.setup);
        camera->SetPixelRect(Rectf(0.0f, 0.0f, 40.0f, 30.0f));
        {
            // The scope ends the state's life inside the loop, so the checks after it see what its
            // destructor gave back.
            CameraStackRenderingState state;
            state.SetupForSingleCamera(*camera);
            ASSERT_EQ(state.GetTargetType(), 0) << c.what;
            EXPECT_EQ(state.GetTargetTexture(true), nullptr) << c.what << ": not made until asked for";
            RenderTexture* target = state.GetOrCreateCameraTarget();
            ASSERT_NE(target, nullptr) << c.what;
            EXPECT_EQ(state.GetOrCreateCameraTarget(), target) << c.what;
            // Still one after two calls, so the second call reused the first texture.
            EXPECT_EQ(InUse(), 1u) << c.what;
            const RenderTextureDesc& desc = state.GetCameraTargetDesc();
            EXPECT_EQ(desc.antiAliasing, c.samples) << c.what;
            EXPECT_EQ(desc.flags, c.flags) << c.what;
            EXPECT_EQ(desc.depthFormat, kDepthFormatMin24) << c.what;
            EXPECT_EQ(target->GetDataWidth(), 40) << c.what << ": the camera's size";
            EXPECT_EQ(state.GetBuiltinTexture(kCameraStackBuiltinCameraTarget), target) << c.what;
            EXPECT_EQ(state.GetTargetTexture(true), target) << c.what;
        }
        EXPECT_EQ(InUse(), 0u) << c.what << ": the state gives its target back";
        // SetupForSingleCamera makes the state current in the render manager; with none current
        // before it, null is what must come back.
        EXPECT_EQ(GetRenderManager().GetCurrentCameraState(), nullptr) << c.what;
    }
}

TEST_F(CameraStackTest, BuiltinTemporariesAreCachedByKindAndAllGoBackToThePool)
{
    Camera* camera = Make({.forceIntoTexture = true});
    CameraStackRenderingState state;
    state.SetupForSingleCamera(*camera);

    EXPECT_EQ(state.GetTemporaryBuiltinTexture(kCameraStackBuiltinBackBuffer, 16, 16, 2, kGraphicsFormatRGBA8UNorm, 0, 1), nullptr);
    EXPECT_EQ(state.GetBuiltinTexture(kCameraStackBuiltinBackBuffer), nullptr);
    EXPECT_EQ(InUse(), 0u) << "the back buffer is never a texture";

    // The arguments are kind, width, height, depth format and colour format, with the sample count
    // last.
    RenderTexture* depth = state.GetTemporaryBuiltinTexture(5, 16, 8, 2, kGraphicsFormatRGBA8UNorm, 0, 1);
    ASSERT_NE(depth, nullptr);
    // The kind alone is the cache key: the 99x99 size and different depth format are ignored, and
    // the 16x8 texture comes back.
    EXPECT_EQ(state.GetTemporaryBuiltinTexture(5, 99, 99, 0, kGraphicsFormatRGBA8UNorm, 0, 1), depth) << "cached as it is";
    EXPECT_EQ(state.GetBuiltinTexture(5), depth);
    ASSERT_NE(state.GetTemporaryBuiltinTexture(15, 16, 8, 0, kGraphicsFormatRGBA8UNorm, 0, 1), nullptr);
    ASSERT_NE(state.GetOrCreateCameraTarget(), nullptr);
    EXPECT_EQ(state.GetTemporaryBuiltinTexture(kCameraStackBuiltinCount, 16, 8, 0, kGraphicsFormatRGBA8UNorm, 0, 1), nullptr);
    // Kind 5, kind 15 and the camera target. The request for kCameraStackBuiltinCount is out of
    // range and takes nothing.
    EXPECT_EQ(InUse(), 3u);

    state.ReleaseTextures();
    EXPECT_EQ(InUse(), 0u);
    // The cached pointers have to be cleared with the release, or a lookup could return a texture
    // the pool has since lent to another user.
    EXPECT_EQ(state.GetBuiltinTexture(5), nullptr);
    EXPECT_EQ(state.GetBuiltinTexture(15), nullptr);
    EXPECT_EQ(state.GetBuiltinTexture(kCameraStackBuiltinCameraTarget), nullptr);
}

TEST_F(CameraStackTest, ATemporaryThePoolRefusesIsLoggedEachTimeAndStaysNull)
{
    Camera* camera = Make({});
    CameraStackRenderingState state;
    state.SetupForSingleCamera(*camera);
    ScopedLogCapture log;
    // Two attempts show that a failure is not remembered: each call asks again and logs again,
    // hence the count of 2.
    for (int32_t attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(state.GetTemporaryBuiltinTexture(6, 32, 16, 2, 142, 0, 0), nullptr) << "a sample count of 0 cannot be made";
    EXPECT_EQ(log.CountContaining("Failed to create temporary builtin render texture (type 6 size 32x16 color format 142 depth format 2)"), 2u);
    EXPECT_EQ(state.GetBuiltinTexture(6), nullptr);
    EXPECT_EQ(InUse(), 0u);
}

TEST_F(CameraStackTest, TheSingleCameraStateIsCurrentUntilItGoesAndPutsThePreviousOneBack)
{
    Camera* outer = Make({});
    Camera* inner = Make({});
    // Never set up, as only its address is needed to recognise it when it is restored.
    CameraStackRenderingState previous;
    GetRenderManager().SetCurrentCamera(outer, &previous);
    {
        CameraStackRenderingState state;
        state.SetupForSingleCamera(*inner);
        EXPECT_EQ(GetRenderManager().GetCurrentCameraState(), &state);
        EXPECT_EQ(GetRenderManager().GetCurrentCamera(), inner);
        EXPECT_TRUE(state.IsSingleCamera());
        // The camera finds this through the current state, so it is null until the state holds a
        // texture of kind 7.
        EXPECT_EQ(inner->GetBuiltinRenderTexture(7), nullptr);
        RenderTexture* kind7 = state.GetTemporaryBuiltinTexture(7, 8, 8, 0, kGraphicsFormatRGBA8UNorm, 0, 1);
        EXPECT_EQ(inner->GetBuiltinRenderTexture(7), kind7) << "the camera's built-in textures include the stack's";
    }
    EXPECT_EQ(GetRenderManager().GetCurrentCameraState(), &previous);
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), outer);
    EXPECT_EQ(InUse(), 0u);
    // The manager still points at the local state, so it must let go before that goes out of
    // scope.
    GetRenderManager().SetCurrentCamera(nullptr, nullptr);
}

TEST_F(CameraStackTest, TheLastCameraOfAnIntermediateStackDrawsIntoTheRealTarget)
{
    Camera* first = Make({.forceIntoTexture = true});
    Camera* last = Make({});
    CameraStackList list;
    BuildCameraStacks(Ids({first, last}), list);
    CameraStackRenderingState state;
    state.Setup(list, 0, true);
    ASSERT_EQ(state.GetTargetType(), 0);
    // The camera being rendered sizes the target.
    GetRenderManager().SetCurrentCamera(first, &state);
    RenderTexture* target = state.GetOrCreateCameraTarget();
    ASSERT_NE(target, nullptr);
    // This is the state's own current camera, separate from the render manager's; it decides
    // whether lookups yield the stack's texture or the final target.
    state.SetCurrentCamera(first);
    EXPECT_EQ(state.GetTargetTexture(), target);
    first->SetClearFlags(4);
    EXPECT_TRUE(state.IsFirstCameraClearing());
    state.SetCurrentCamera(last);
    EXPECT_EQ(state.GetTargetTexture(), nullptr) << "the back buffer";
    EXPECT_EQ(state.GetTargetTexture(true), target) << "eye-aware lookups keep the stack's texture";
    EXPECT_FALSE(state.IsFirstCameraClearing());
    state.ReleaseTextures();
    // The test made the state current by hand here, so it also undoes that by hand while the state
    // still exists.
    GetRenderManager().SetCurrentCamera(nullptr, nullptr);
}

// Installs a fake device whose eye texture is 1000x801. The base set-up runs first and the base
// tear-down unregisters the device, so this class needs no TearDown of its own.
class CameraStackVRTest : public CameraStackTest
{
protected:
    void SetUp() override
    {
        CameraStackTest::SetUp();
        m_VR.describesEyeTexture = true;
        m_VR.eyeDesc.width = 1000;
        // Not divisible by 4, so a quarter-height viewport gives 200.25 and exercises the
        // rounding.
        m_VR.eyeDesc.height = 801;
        m_VR.eyeDesc.dimension = 2;
        m_VR.eyeDesc.xrUsage = 3;
        m_VR.rendersToEyeTexture = true;
        SetIVRDevice(&m_VR);
    }
    FakeVRDevice m_VR;
};

TEST_F(CameraStackVRTest, StereoStacksDrawIntoTheEyeTextureOnlyWhenNothingNeedsAnIntermediate)
{
    const Rectf half(0.0f, 0.0f, 0.5f, 1.0f);
    // Type 4 draws into the eye texture, 3 into an intermediate one and 5 into an intermediate
    // texture array. Layouts 2 and 5 are the array ones: four samples there give 5, unless the
    // caps allow multisampled arrays, which gives 4 again. Layout 1 keeps 4 without that cap.
    const struct
    {
        const char* what;
        CameraSetup setup;
        bool firstStack, direct;
        int32_t layout, antiAliasing;
        bool msaaArrays;
        int32_t targetType;
    } cases[] = {
        {"plain", {}, true, true, 0, 0, false, 4},
        {"the device cannot", {}, true, false, 0, 0, false, 3},
        {"a later stack", {}, false, true, 0, 0, false, 3},
        {"part of the eye", {.viewport = half}, true, true, 0, 0, false, 3},
        {"image filters", {.filter = true}, true, true, 0, 0, false, 3},
        {"deferred", {.deferred = true}, true, true, 0, 0, false, 3},
        {"MSAA on a texture-array layout", {.msaa = true}, true, true, 2, 4, false, 5},
        {"MSAA on an array-of-eyes layout", {.msaa = true}, true, true, 5, 4, false, 5},
        {"MSAA the caps allow on arrays", {.msaa = true}, true, true, 2, 4, true, 4},
        {"MSAA on another layout", {.msaa = true}, true, true, 1, 4, false, 4},
    };
    for (const auto& c : cases)
    {
        m_VR.rendersToEyeTexture = c.direct;
        m_VR.eyeLayout = c.layout;
        // One device serves all rows, so notices from the previous row would otherwise be counted
        // again.
        m_VR.forwardNotices.clear();
        Quality().antiAliasing = c.antiAliasing;
        GetGraphicsCaps().msaaTextureArrays = c.msaaArrays;
        Camera* camera = Make(c.setup);
        ASSERT_TRUE(camera->GetStereoEnabled()) << c.what;
        CameraStackList list;
        BuildCameraStacks(Ids({camera}), list);
        CameraStackRenderingState state;
        state.Setup(list, 0, c.firstStack);
        EXPECT_EQ(state.GetTargetType(), c.targetType) << c.what;
        // The braces make a vector of one element, so the device must be told exactly once per
        // set-up: true for a forward stack, false for a deferred one.
        EXPECT_EQ(m_VR.forwardNotices, std::vector<bool>{!c.setup.deferred}) << c.what;
    }
}

TEST_F(CameraStackVRTest, EyeSizedTargetsFollowTheEyeTextureAndTheViewport)
{
    // Half of 1000 is 500 wide, a quarter of 801 is 200.25 high. Covering only part of the eye
    // also forces the intermediate target, type 3.
    const Rectf half(0.0f, 0.0f, 0.5f, 0.25f);
    RenderTexture* eyes[2] = {MakeTarget(kGraphicsFormatRGBA8UNorm), MakeTarget(kGraphicsFormatRGBA8UNorm)};
    m_VR.eyeTextures[0] = eyes[0];
    m_VR.eyeTextures[1] = eyes[1];
    Camera* camera = Make({.viewport = half});
    CameraStackRenderingState state;
    state.SetupForSingleCamera(*camera);
    ASSERT_EQ(state.GetTargetType(), 3);
    RenderTexture* target = state.GetOrCreateCameraTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(state.GetCameraTargetDesc().width, 500);
    EXPECT_EQ(state.GetCameraTargetDesc().height, 200) << "200.25 + 0.5 rounds down";
    EXPECT_EQ(state.GetCameraTargetDesc().flags, 134u);
    EXPECT_EQ(state.GetTargetTexture(true), target);
    EXPECT_EQ(state.GetTargetTexture(false), eyes[0]) << "a single eye camera's stack ends in the eye texture";
    // Type 4 looks up the device's texture for the current eye, so the answer moves from eyes[0]
    // to eyes[1].
    state.SetCurrentEye(1);
    EXPECT_EQ(state.GetStereoTargetTexture(4, false), eyes[1]);

    // A size of -1 takes the camera target's size, here 500x200, instead of a fixed one.
    RenderTexture* builtin = state.GetTemporaryBuiltinTexture(3, -1, -1, 2, kGraphicsFormatRGBA8UNorm, 0, 1);
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->GetDataWidth(), 500);
    EXPECT_EQ(builtin->GetDataHeight(), 200);

    ScopedLogCapture log;
    EXPECT_EQ(state.GetStereoTargetTexture(7, true), nullptr);
    // 0 is a valid target type for ordinary stacks but not for a stereo lookup, so it is refused
    // and logged just like 7.
    EXPECT_EQ(state.GetStereoTargetTexture(0, true), nullptr);
    EXPECT_EQ(log.CountContaining("Unknown camera stack stereo target type: 7."), 1u);
    EXPECT_EQ(log.CountContaining("Unknown camera stack stereo target type: 0."), 1u);

    state.SubmitToVRDevice();
    ASSERT_EQ(m_VR.submitted.size(), 1u);
    EXPECT_EQ(m_VR.submitted[0].width, 500);
    state.ReleaseTextures();
    EXPECT_EQ(InUse(), 0u);
}

TEST_F(CameraStackVRTest, ATextureArrayTargetTakesTheClipDepthFlags)
{
    // Array layout 2 with four samples, and a camera allowing MSAA, is the combination that yields
    // target type 5.
    m_VR.eyeLayout = 2;
    Quality().antiAliasing = 4;
    for (const bool minusOneToOne : {true, false})
    {
        GetGraphicsCaps().usesClipDepthMinusOneToOne = minusOneToOne;
        m_VR.needsDepthAsTexture = !minusOneToOne;
        Camera* camera = Make({.msaa = true});
        CameraStackRenderingState state;
        state.SetupForSingleCamera(*camera);
        ASSERT_EQ(state.GetTargetType(), 5);
        state.GetOrCreateCameraTarget();
        // The conditional binds last, so the second value is 262 | 0x1000, or 4358. The first,
        // 390, is the usual 134 plus 256; the other pass lacks the 128 bit and gains 0x1000. The
        // cap and the device's depth wish flip together, so the two are not tested apart.
        EXPECT_EQ(state.GetCameraTargetDesc().flags, minusOneToOne ? 390u : 262u | 0x1000u);
        m_VR.submitted.clear();
        state.SubmitToVRDevice();
        ASSERT_EQ(m_VR.submitted.size(), 1u);
        EXPECT_EQ(m_VR.submitted[0].dimension, 5u) << "handed over as a texture array";
    }
}

TEST_F(CameraStackVRTest, TheLastCameraNamesItsEyeAndTheStereoCameraBeforeItTakesTheOther)
{
    // Target eyes count from 1 but eye cameras are indexed from 0. For eye 1 the last camera is at
    // index 0 and the one before at 2 - 1 = 1; for eye 2 the indices swap. The earlier camera
    // takes the free place although it names the same eye.
    for (const int32_t eye : {1, 2})
    {
        Camera* before = Make({});
        Camera* last = Make({});
        before->SetTargetEye(eye);
        last->SetTargetEye(eye);
        CameraStackList list;
        BuildCameraStacks(Ids({before, last}), list);
        ASSERT_EQ(list.GetStackCount(), 1u) << eye;
        CameraStackRenderingState state;
        state.Setup(list, 0, true);
        EXPECT_EQ(state.GetEyeCamera(eye - 1), last) << eye;
        EXPECT_EQ(state.GetEyeCamera(2 - eye), before) << eye;
    }
    // No SetTargetEye call here, so the camera keeps its default of both eyes and fills neither
    // place.
    Camera* both = Make({});
    CameraStackList list;
    BuildCameraStacks(Ids({both}), list);
    CameraStackRenderingState state;
    state.Setup(list, 0, true);
    EXPECT_EQ(state.GetEyeCamera(0), nullptr) << "a camera of both eyes is no eye camera";
    EXPECT_EQ(state.GetEyeCamera(1), nullptr);
}
} // namespace CameraStackTests
