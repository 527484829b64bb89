// The mirror of the eye textures: which eye regions each mirror mode copies
// from each kind of set, fitted (letterboxed or cropped) to the destination,
// and the copy itself into a destination texture on the null device.
#include <gtest/gtest.h>
#include <array>
#include <sstream>
#include <string>
#include "Modules/VR/VREyeTextureManager.h"
#include "Modules/VR/VRMirrorView.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "tests/Support/BuiltinShaderFiles.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Turns the rectangle's origin and size into its two corners, so the tables below can be written
// as edges. The tolerance absorbs float rounding from the divisions that fit one aspect to
// another.
void ExpectRect(const Rectf& actual, float minX, float minY, float maxX, float maxY)
{
    EXPECT_NEAR(actual.x, minX, 1e-5f);
    EXPECT_NEAR(actual.y, minY, 1e-5f);
    EXPECT_NEAR(actual.x + actual.width, maxX, 1e-5f);
    EXPECT_NEAR(actual.y + actual.height, maxY, 1e-5f);
}

struct ExpectedDraw
{
    // The texture the draw reads, and the slice within that texture.
    int32_t slot, slice;
    float source[4];      // min x, min y, max x, max y
    float destination[4];
};
} // namespace

TEST(VRMirrorView, EachModeCopiesItsEyesFittedToTheDestination)
{
    // Rectf takes x, y, width and height, so rightHalf starts at x 0.5 and ends at 1.
    const Rectf whole(0, 0, 1, 1), leftHalf(0, 0, 0.5f, 1), rightHalf(0.5f, 0, 0.5f, 1);
    // One eye has an aspect of 1280 / 1440 = 0.889, exactly half of the screen's 1920 / 1080 =
    // 1.778. A single eye therefore fills half of the screen's width, and two eyes side by side
    // fill it with neither bars nor cropping.
    const Vector2f perEye(1280, 1440), doubleWide(2560, 1440), screen(1920, 1080);
    struct Case
    {
        const char* what;
        int32_t setMode, mirrorMode;
        // True keeps the whole eye and narrows the destination rectangle; false fills the
        // destination and cuts the source rectangle instead.
        bool fit;
        Vector2f sourceSize, destinationSize;
        Rectf left, right;
        VRMirrorKind kind;
        bool array;
        std::vector<ExpectedDraw> draws;
    };
    // When cropped, the source must take the screen's aspect: 0.889 / 1.778 = 0.5 of its height is
    // kept, centred from 0.25 to 0.75. The case for mode 0 gives the two eyes different
    // rectangles, so a plan that read the left one would end at x 0.5 and fail.
    const Case cases[] = {
        {"left eye, whole: pillarboxed", kVRStereoMultiPass, 1, true, perEye, screen, whole, whole, kVRMirrorBlit, false,
         {{0, 0, {0, 0, 1, 1}, {0.25f, 0, 0.75f, 1}}}},
        {"left eye, cropped", kVRStereoMultiPass, 1, false, perEye, screen, whole, whole, kVRMirrorBlit, false,
         {{0, 0, {0, 0.25f, 1, 0.75f}, {0, 0, 1, 1}}}},
        {"mode 0 is the right eye", kVRStereoMultiPass, 0, false, perEye, perEye, leftHalf, whole, kVRMirrorBlit, false,
         {{1, 0, {0, 0, 1, 1}, {0, 0, 1, 1}}}},
        {"both eyes of a double-wide set: one texture twice", kVRStereoDoubleWide, 3, true, doubleWide, screen, leftHalf, rightHalf,
         kVRMirrorBlit, false, {{0, 0, {0, 0, 0.5f, 1}, {0, 0, 0.5f, 1}}, {0, 0, {0.5f, 0, 1, 1}, {0.5f, 0, 1, 1}}}},
        {"both eyes of per-eye textures", kVRStereoMultiPass, 4, true, perEye, screen, whole, whole, kVRMirrorBlit, false,
         {{0, 0, {0, 0, 1, 1}, {0, 0, 0.5f, 1}}, {1, 1, {0, 0, 1, 1}, {0.5f, 0, 1, 1}}}},
        {"right eye of an array: slot 0, slice 1", kVRStereoTextureArray, 2, false, perEye, perEye, whole, whole, kVRMirrorBlit, true,
         {{0, 1, {0, 0, 1, 1}, {0, 0, 1, 1}}}},
        {"mode 5 is the distortion", kVRStereoMultiPass, 5, false, perEye, Vector2f(0, 0), whole, whole, kVRMirrorDistortion, false, {}},
        {"no set", 0, 1, false, perEye, screen, whole, whole, kVRMirrorNothing, false, {}},
        {"a destination without area", kVRStereoMultiPass, 1, false, perEye, Vector2f(0, 1080), whole, whole, kVRMirrorNothing, false, {}},
    };
    for (const Case& c : cases)
    {
        // The cases share the same expectations, so a failure needs the case's text to show which
        // row it came from.
        SCOPED_TRACE(c.what);
        const VRMirrorPlan plan = PlanMirrorView(c.setMode, c.mirrorMode, c.fit, c.sourceSize, c.destinationSize, c.left, c.right);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.arraySource, c.array);
        // Must stop the test on a mismatch, because the loop below indexes the plan's draws by the
        // expected count.
        ASSERT_EQ(plan.drawCount, int32_t(c.draws.size()));
        for (size_t i = 0; i < c.draws.size(); ++i)
        {
            const ExpectedDraw& expected = c.draws[i];
            const VRMirrorEyeDraw& draw = plan.draws[i];
            EXPECT_EQ(draw.textureSlot, expected.slot);
            EXPECT_EQ(draw.sourceSlice, expected.slice);
            ExpectRect(draw.source, expected.source[0], expected.source[1], expected.source[2], expected.source[3]);
            ExpectRect(draw.destination, expected.destination[0], expected.destination[1], expected.destination[2], expected.destination[3]);
        }
    }
}

namespace
{
class VRMirrorViewDrawTest : public ObjectModelTest
{
protected:
    void TearDown() override
    {
        // The copy leaves its destination as the active target. It is released here, before the
        // object model that the texture belongs to is torn down.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ObjectModelTest::TearDown();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the device outlives
    // the render textures made on it.
    ScopedNullGfxDevice m_Device;
};
} // namespace

TEST_F(VRMirrorViewDrawTest, TheLeftEyeIsLetterboxedIntoTheCentreColumnsOfTheDestinationTexture)
{
    // Declared before the manager, so the shaders are destroyed after it.
    ScopedBuiltinShaders shaders;
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    VREyeTextureManager manager;
    manager.SetRenderingOptions(kVRStereoMultiPass, false, 1);
    VREyeTextureDescription settings = {};
    settings.supportedModes = kVRStereoMultiPass;
    settings.width = 1280;
    settings.height = 1440;
    settings.layouts = 1;
    manager.SetTextureSettings(settings);
    // Set before the textures are created; the 1280 by 1440 eyes lie within this limit.
    GetGraphicsCaps().maxTextureSize = 4096;
    ASSERT_TRUE(manager.CreateEyeTextures(false, false, 1.0f));
    RenderTexture* destination = NewRenderTextureObject(4, kMemBaseObject);
    destination->SetWidth(1920);
    destination->SetHeight(1080);
    ASSERT_TRUE(destination->Create());
    VRPluginDevice device = {};
    const Rectf whole(0, 0, 1, 1);

    // Logging starts only after the textures exist, so the log holds nothing but what the mirror
    // calls cause.
    m_Device.Device().SetLogging(true);
    manager.RenderMirrorView(device, 1, true, whole, whole, destination);
    EXPECT_TRUE(m_Device.Device().GetLoggedCalls().empty()) << "no frame selected: no set, nothing drawn";

    manager.SelectFrame(0);
    manager.RenderMirrorView(device, 1, true, whole, whole, destination);
    // The copy's one draw: a quad over the centre columns of the
    // destination's whole viewport, reading the whole eye.
    std::string viewport;
    // The log is read in order and the latest viewport line is remembered, so each draw is checked
    // against the viewport in force when it was issued.
    int draws = 0;
    std::vector<std::array<float, 4>> corners; // position x, y; texture u, v
    for (const auto& call : m_Device.Device().GetLoggedCalls())
    {
        const std::string line = call.line.c_str();
        if (line.find("SetViewport ") == 0)
            viewport = line;
        if (line.find("DrawBuffers ") == 0)
        {
            ++draws;
            EXPECT_EQ(viewport, "SetViewport 0 0 1920 1080");
        }
        std::istringstream fields(line);
        std::string op;
        // Thirteen numbers are read from a vertex line, and those at 0, 1, 10 and 11 are kept.
        float v[13];
        if (fields >> op && op == "ImmediateVertex")
        {
            for (float& value : v)
                fields >> value;
            corners.push_back({v[0], v[1], v[10], v[11]});
        }
    }
    EXPECT_EQ(draws, 1);
    using Corner = std::array<float, 4>;
    // The eye scaled to the height of 1080 is 960 wide, which leaves (1920 - 960) / 2 = 480 on
    // each side, or 0.25 of the width. Exact comparison works because 0.25 and 0.75 have exact
    // float values. The order of the corners is checked too.
    EXPECT_EQ(corners, (std::vector<Corner>{Corner{0.25f, 0, 0, 0}, Corner{0.25f, 1, 0, 1}, Corner{0.75f, 1, 1, 1}, Corner{0.75f, 0, 1, 0}}));
    EXPECT_EQ(RenderTexture::GetActiveTargetOwner(0), destination);
}
