// Clearing a camera's target by its clear flags and skybox, the colour it
// clears to, the skybox events and the built-in textures before the depth pass.
#include <sstream>
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace CameraClearTests
{
// One clear as the null device logged it, its fields in the order the log line prints them.
// Clears() fills a vector of these, and the first test compares that vector with the mask, colour,
// depth and stencil its table predicts. The stencil starts at -1 because a parse that stops early
// leaves the later fields alone, and -1 then fails the check for 0.
struct ClearCall
{
    uint32_t mask = 0;
    float color[4] = {};
    float depth = 0.0f;
    int32_t stencil = -1;
};

class CameraClearTest : public CameraRenderTest
{
protected:
    // The device's clears, parsed from its log.
    std::vector<ClearCall> Clears()
    {
        std::vector<ClearCall> clears;
        for (const std::string& line : Lines({GfxDeviceOp::kClear}))
        {
            // Cutting at the first space drops the operation's name and leaves only the numbers. A
            // line without a space would make substr throw, so this relies on a clear being logged
            // with its arguments.
            std::istringstream in(line.substr(line.find(' ')));
            ClearCall call;
            in >> call.mask >> call.color[0] >> call.color[1] >> call.color[2] >> call.color[3] >> call.depth >> call.stencil;
            clears.push_back(call);
        }
        return clears;
    }
};

TEST_F(CameraClearTest, ClearFlagsAndTheSkyboxDecideWhatIsClearedAndToWhichColour)
{
    // Kept apart from mask 0: -1 means that no clear call reaches the device, while 0, in the last
    // row, still expects one call with an empty mask.
    constexpr int32_t kNothing = -1;
    const struct
    {
        const char* what;
        uint32_t flags;
        bool skybox, colorClearFirst, colorOnly, linear;
        // In the table colour is bit 1 and the rest of a full clear is 6. Solid colour gives 7 and
        // depth only gives 6; with colorOnly those become 7 & 1 = 1 and 6 & 1 = 0. Flags 1 leave
        // colour out when a skybox will cover it, unless the device wants colour cleared first.
        int32_t mask;
        // The expected red, green and blue. The background is 0.5 grey, which stays 0.5 on a gamma
        // target and becomes ((0.5 + 0.055) / 1.055)^2.4 = 0.2140411 when converted from sRGB to
        // linear.
        float rgb;
        std::vector<int32_t> skyboxEvents;
    } cases[] = {
        {"skybox", 1, true, false, false, false, 6, 0.0f, {14, 15}},
        {"skybox after a colour clear", 1, true, true, false, false, 7, 0.0f, {14, 15}},
        {"no skybox anywhere", 1, false, false, false, false, 7, 0.5f, {}},
        {"solid colour", 2, true, false, false, false, 7, 0.5f, {}},
        {"linear colours", 2, false, false, false, true, 7, 0.2140411f, {}},
        {"depth only", 3, true, false, false, false, 6, 0.5f, {}},
        {"nothing", 4, true, false, false, false, kNothing, 0.0f, {}},
        {"colour only", 2, false, false, true, false, 1, 0.5f, {}},
        {"colour only of depth", 3, false, false, true, false, 0, 0.5f, {}},
    };
    Material* skybox = NewRegisteredObject<Material>();
    for (const auto& c : cases)
    {
        Camera* camera = MakeCamera();
        camera->SetPixelRect(Rectf(10.0f, 20.0f, 300.0f, 200.0f));
        camera->SetClearFlags(c.flags);
        camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        SetSceneSkyboxMaterial(c.skybox ? skybox : nullptr);
        // Global state, so it is assigned in every pass; otherwise the true of the second row
        // would carry over into the third.
        GetGraphicsCaps().needsColorClearBeforeSkybox = c.colorClearFirst;
        // The null device clears linear values exactly when it writes sRGB.
        device().SetSRGBWrite(c.linear);
        // Drops whatever the set-up above logged, so that the log holds only the calls of Clear
        // and RenderSkybox.
        device().ClearLoggedCalls();
        device().SetLogging(true);
        camera->Clear(c.colorOnly);
        // Read before the skybox is drawn, so the scissor calls are those of Clear alone. The
        // clears are read after it, so a second clear made by RenderSkybox would break the count
        // of one.
        const std::vector<std::string> scissors = Lines({GfxDeviceOp::kSetScissorRect, GfxDeviceOp::kDisableScissor});
        // Forgets events raised so far, which leaves only those of RenderSkybox to compare.
        Events().clear();
        camera->RenderSkybox(m_Context);
        device().SetLogging(false);

        const std::vector<ClearCall> clears = Clears();
        EXPECT_EQ(Events(), c.skyboxEvents) << c.what;
        // The material comes from the scene whatever the clear flags say: the solid colour row
        // still gets it back, although no skybox event is raised there.
        EXPECT_EQ(camera->GetSkyboxMaterial(), c.skybox ? skybox : nullptr) << c.what;
        if (c.mask == kNothing)
        {
            EXPECT_TRUE(clears.empty()) << c.what;
            EXPECT_TRUE(scissors.empty()) << c.what;
            continue;
        }
        // Fatal on purpose, because the lines below index clears[0].
        ASSERT_EQ(clears.size(), 1u) << c.what;
        EXPECT_EQ(clears[0].mask, static_cast<uint32_t>(c.mask)) << c.what;
        // True for the first two rows only. There the clear colour is zero with alpha 0, while the
        // third row has flags 1 but no skybox and so falls back to the background with alpha 0.5.
        const bool skyboxCovers = c.skybox && c.flags == 1;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(clears[0].color[i], c.rgb, 1e-4f) << c.what << " channel " << i;
        EXPECT_EQ(clears[0].color[3], skyboxCovers ? 0.0f : 0.5f) << c.what << ": alpha is never converted";
        EXPECT_EQ(clears[0].depth, 1.0f);
        EXPECT_EQ(clears[0].stencil, 0);
        // The clear is limited to the camera's pixel rectangle and the scissor is switched off
        // again afterwards, even when the mask is 0.
        EXPECT_EQ(scissors, (std::vector<std::string>{"SetScissorRect 10 20 300 200", "DisableScissor"})) << c.what;
    }
}

TEST_F(CameraClearTest, TheCamerasBuiltinTexturesAreNullBeforeItsDepthPass)
{
    Camera* camera = MakeCamera();
    for (int32_t type : {3, 4, 2, 1, 7})
        EXPECT_EQ(camera->GetBuiltinRenderTexture(type), nullptr) << type;
    RenderTexture* depth = RenderBufferManager::Get()->GetTempBuffer(8, 8, 1, 2, kGraphicsFormatDepthAuto, 0, 1, 0);
    RenderTexture* normals = RenderBufferManager::Get()->GetTempBuffer(8, 8, 1, 2, kGraphicsFormatRGBA8UNorm, 0, 1, 0);
    ASSERT_NE(depth, nullptr);
    // The same normals texture is also made the current target below, so two different lookups
    // have to return one pointer, each from its own slot.
    camera->SetDepthTextures(depth, normals, nullptr);
    camera->SetCurrentTargetTexture(normals);
    EXPECT_EQ(camera->GetBuiltinRenderTexture(kCameraBuiltinDepth), depth);
    EXPECT_EQ(camera->GetBuiltinRenderTexture(kCameraBuiltinDepthNormals), normals);
    EXPECT_EQ(camera->GetBuiltinRenderTexture(kCameraBuiltinCurrentTarget), normals);
    camera->SetCurrentTargetTexture(nullptr);
    // After this the depth lookup must be null again: the depth texture belongs to one frame and
    // must not be found in the next.
    camera->ReleaseFrameResources();
    EXPECT_EQ(camera->GetBuiltinRenderTexture(kCameraBuiltinDepth), nullptr);
}
TEST_F(CameraClearTest, WhatTheTargetHoldsIsCopiedIntoTheIntermediateTexture)
{
    // A grab of another format reaches the intermediate through the plain blit.
    const ScopedBuiltinShaders shaders;
    // Without the built-in shaders the kOtherFormat row could not draw its blit, so the test stops
    // here with the loading error.
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    enum Intermediate
    {
        kNone,
        kTargetItself,
        kSameFormat,
        kOtherFormat,
    };
    // Without an intermediate, or with the target itself as one, there is nothing to copy. The
    // same format takes a single grab, and another format takes a grab and then one draw. Clear
    // flags 4 add a clear of mask 6 with a null colour, which leaves the copied colour in place.
    const struct
    {
        Intermediate intermediate;
        uint32_t clearFlags;
        size_t grabs, draws;
        std::vector<std::string> clears;
    } cases[] = {
        {kNone, 3, 0, 0, {}},
        {kTargetItself, 3, 0, 0, {}},
        {kSameFormat, 3, 1, 0, {}},
        {kOtherFormat, 3, 1, 1, {}},
        {kSameFormat, 4, 1, 0, {"Clear 6 null 1 0"}},
    };
    auto makeTexture = [](int32_t format) {
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        texture->SetWidth(64);
        texture->SetHeight(32);
        texture->SetColorFormat(format);
        // EXPECT rather than ASSERT, since a fatal assertion returns void and this lambda has to
        // return the texture.
        EXPECT_TRUE(texture->Create());
        return texture;
    };
    for (const auto& c : cases)
    {
        RenderTexture* target = makeTexture(kGraphicsFormatRGBA8UNorm);
        Camera* camera = MakeCamera();
        camera->SetTargetTexture(target);
        camera->SetClearFlags(c.clearFlags);
        RenderTexture* intermediate = nullptr;
        if (c.intermediate == kTargetItself)
            intermediate = target;
        else if (c.intermediate != kNone)
            intermediate = makeTexture(c.intermediate == kSameFormat ? kGraphicsFormatRGBA8UNorm : 48);
        camera->SetCurrentTargetTexture(intermediate);
        // Counted after the textures of this case exist, so any difference at the end comes from
        // CopyTargetIntoIntermediate.
        const uint32_t inUse = RenderBufferManager::Get()->GetInUseTextureCount();
        device().ClearLoggedCalls();
        device().SetLogging(true);
        camera->CopyTargetIntoIntermediate();
        device().SetLogging(false);
        const std::vector<std::string> grabs = Lines({GfxDeviceOp::kGrabIntoRenderTexture});
        EXPECT_EQ(grabs.size(), c.grabs) << c.intermediate;
        if (!grabs.empty())
        {
            // The grab covers the whole 64 by 32 target from its origin.
            EXPECT_NE(grabs[0].find(" 0 0 64 32"), std::string::npos) << grabs[0];
        }
        EXPECT_EQ(Lines({GfxDeviceOp::kDrawBuffers}).size(), c.draws) << c.intermediate << ": the grab is drawn, not copied";
        EXPECT_TRUE(Lines({GfxDeviceOp::kCopyTexture}).empty()) << c.intermediate;
        // Compared as raw text because the colour is logged as "null", which Clears() could not
        // read as a number.
        EXPECT_EQ(Lines({GfxDeviceOp::kClear}), c.clears) << c.intermediate;
        EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), inUse) << "a grab texture goes back at once";
        camera->SetCurrentTargetTexture(nullptr);
    }
}
} // namespace CameraClearTests
