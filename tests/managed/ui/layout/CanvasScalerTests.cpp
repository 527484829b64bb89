// The canvas scaler's factors for each policy on screens the test sets, the
// setters' limits, the canvases it leaves alone, and the cache that writes
// the canvas only on change, in frames that allocate no managed memory.
#include <cmath>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/managed/ui/layout/LayoutTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;

// The screen the scaler reads; the other UI tests see the headless 1334 x 750.
struct TestScreen
{
    // These defaults are also the reset value: assigning a fresh TestScreen restores them. A
    // density of 0 stands for a screen that reports none.
    int32_t width = 1334;
    int32_t height = 750;
    float dpi = 0.0f;
};
// The registered functions take no arguments, so the screen they report has to be a global. Tests
// write to it directly and must put it back.
TestScreen gScreen;

int32_t ScreenWidth() { return gScreen.width; }
int32_t ScreenHeight() { return gScreen.height; }
float ScreenDpi() { return gScreen.dpi; }

// After the graphic tests' screen, whose size this one keeps unless a test sets another.
void RegisterScalerScreen(void*)
{
    Scripting::AddInternalCall("QuarnEngine.Screen::get_width", reinterpret_cast<const void*>(&ScreenWidth));
    Scripting::AddInternalCall("QuarnEngine.Screen::get_height", reinterpret_cast<const void*>(&ScreenHeight));
    Scripting::AddInternalCall("QuarnEngine.Screen::get_dpi", reinterpret_cast<const void*>(&ScreenDpi));
}
// This order runs the registration after the graphic tests' one, so these functions are in place
// when the tests read the screen. There is no cleanup function.
StaticInitCleanupEntry gScalerScreenStaticInit(&RegisterScalerScreen, nullptr, 12);

class CanvasScalerTest : public LayoutTest
{
protected:
    void TearDown() override
    {
        // Resetting here also covers a test whose body a failed ASSERT leaves early, before its
        // own reset. Otherwise its screen would carry over into the next test.
        gScreen = TestScreen();
        LayoutTest::TearDown();
    }

    // A root canvas whose factors start at the sentinels, so a value the
    // scaler never wrote shows as the sentinel.
    QuarnEngine::Canvas* SentinelCanvas()
    {
        QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
        canvas->set_scaleFactor(kSentinelScale);
        canvas->set_referencePixelsPerUnit(kSentinelPixels);
        return canvas;
    }
    UI::CanvasScaler* AddScaler(QuarnEngine::Canvas* canvas) { return AddUI<UI::CanvasScaler>(ObjectOf(canvas), "CanvasScaler"); }

    // Both sentinels differ from the values a scaler writes by default, 1 and 100, and from the
    // results these tests expect, so a skipped write cannot be mistaken for a written one.
    static constexpr float kSentinelScale = 3.0f;
    static constexpr float kSentinelPixels = 50.0f;
};

// The two ratios are screen width over reference width and screen height over reference height.
// Expand takes the smaller and shrink the larger. Blending works on their logarithms: ratios 2 and
// 1 at weight 0.5 give the square root of 2, about 1.414, where a plain average would give 1.5.
TEST_F(CanvasScalerTest, ScaleWithScreenSizeBlendsExpandsOrShrinksTheRatiosToTheReference)
{
    const struct
    {
        int32_t width, height;
        float referenceX, referenceY;
        int32_t match;
        // Weight 0 follows the width and weight 1 the height. Values outside that range act as the
        // nearer end, so 7 gives the height's ratio and -7 the width's.
        float weight;
        float scale;
    } cases[] = {
        {1600, 1200, 800, 600, UI::kMatchBlendWidthHeight, 0.0f, 2.0f},
        {1600, 1200, 800, 600, UI::kMatchBlendWidthHeight, 0.5f, 2.0f},
        {1600, 1200, 800, 600, UI::kMatchBlendWidthHeight, 1.0f, 2.0f},
        {1600, 600, 800, 600, UI::kMatchBlendWidthHeight, 0.0f, 2.0f},
        {1600, 600, 800, 600, UI::kMatchBlendWidthHeight, 1.0f, 1.0f},
        {1600, 600, 800, 600, UI::kMatchBlendWidthHeight, 0.5f, std::sqrt(2.0f)},
        {1600, 600, 800, 600, UI::kMatchBlendWidthHeight, 7.0f, 1.0f},
        {1600, 600, 800, 600, UI::kMatchBlendWidthHeight, -7.0f, 2.0f},
        {1600, 600, 800, 600, UI::kMatchExpand, 0.0f, 1.0f},
        {1600, 600, 800, 600, UI::kMatchShrink, 0.0f, 2.0f},
        // A 1000 x 500 point window on the headless screen's scale of 2.
        {2000, 1000, 1334, 750, UI::kMatchBlendWidthHeight, 0.5f, std::sqrt(2000.0f / 1334.0f * 1000.0f / 750.0f)},
    };
    for (const auto& c : cases)
    {
        QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
        UI::CanvasScaler* scaler = AddScaler(canvas);
        // The screen is changed after the scaler is added. The update below has to read the new
        // size.
        gScreen.width = c.width;
        gScreen.height = c.height;
        scaler->set_uiScaleMode(UI::kScaleWithScreen);
        scaler->set_referenceResolution({c.referenceX, c.referenceY});
        scaler->set_screenMatchMode(c.match);
        scaler->set_matchWidthOrHeight(c.weight);
        // In this mode the sprite density goes to the canvas as it is, whatever the scale.
        scaler->set_referencePixelsPerUnit(64.0f);
        scaler->Update();
        EXPECT_NEAR(canvas->get_scaleFactor(), c.scale, 1e-5f) << c.width << " x " << c.height << " mode " << c.match << " weight " << c.weight;
        EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 64.0f);
        // The next row builds its canvas and scaler on the default screen again.
        gScreen = TestScreen();
    }
}

// A side of 0 gives a ratio of 0, which has no finite logarithm and is no usable scale. The scaler
// must then leave the canvas as it was, for each match mode, and follow the screen again as soon
// as it has a size.
TEST_F(CanvasScalerTest, ScaleWithScreenSizeKeepsTheLastFactorWhileTheScreenHasNoWidthOrHeight)
{
    const struct
    {
        int32_t width, height;
    } minimised[] = {{0, 750}, {1334, 0}, {0, 0}};
    for (int32_t match : {UI::kMatchBlendWidthHeight, UI::kMatchExpand, UI::kMatchShrink})
        for (const auto& screen : minimised)
        {
            QuarnEngine::Canvas* canvas = SentinelCanvas();
            UI::CanvasScaler* scaler = AddScaler(canvas);
            scaler->set_uiScaleMode(UI::kScaleWithScreen);
            // Half the default screen: 1334 / 667 and 750 / 375 are both 2, so the three match
            // modes agree on the factor.
            scaler->set_referenceResolution({667.0f, 375.0f});
            scaler->set_screenMatchMode(match);
            scaler->set_matchWidthOrHeight(0.5f);
            scaler->Update();
            // Asserted, because the checks below mean nothing unless a factor of 2 has been
            // written. The sentinel of 3 would still be there if it had not.
            ASSERT_FLOAT_EQ(canvas->get_scaleFactor(), 2.0f);
            gScreen.width = screen.width;
            gScreen.height = screen.height;
            scaler->Update();
            EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.0f) << screen.width << " x " << screen.height << " mode " << match;
            // The window comes back at twice the size: the factor follows at once.
            gScreen.width = 2668;
            // 2668 / 667 and 1500 / 375 are both 4.
            gScreen.height = 1500;
            scaler->Update();
            EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 4.0f) << screen.width << " x " << screen.height << " mode " << match;
            gScreen = TestScreen();
        }
}

// The scale is the density over the units per inch, such as 254 / 2.54 = 100 for centimetres. The
// canvas's pixels per unit are the sprite density of 100 times the units per inch over the default
// sprite density of 96, so points give 100 * 72 / 96 = 75.
TEST_F(CanvasScalerTest, ConstantPhysicalSizeDividesTheScreensDensityByTheUnitsPerInch)
{
    const struct
    {
        float dpi;
        // The last row's 9 is none of the named units. It is treated as inches, so the density of
        // 144 is used undivided.
        int32_t unit;
        float scale;
        float pixelsPerUnit;
    } cases[] = {
        // No reported density: the fallback of 96.
        {0.0f, UI::kUnitPoints, 96.0f / 72.0f, 75.0f},
        {254.0f, UI::kUnitCentimeters, 100.0f, 100.0f * 2.54f / 96.0f},
        {254.0f, UI::kUnitMillimeters, 10.0f, 100.0f * 25.4f / 96.0f},
        {254.0f, UI::kUnitInches, 254.0f, 100.0f / 96.0f},
        {144.0f, UI::kUnitPicas, 24.0f, 100.0f * 6.0f / 96.0f},
        {144.0f, 9, 144.0f, 100.0f / 96.0f},
    };
    for (const auto& c : cases)
    {
        QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
        UI::CanvasScaler* scaler = AddScaler(canvas);
        gScreen.dpi = c.dpi;
        scaler->set_uiScaleMode(UI::kScaleConstantPhysical);
        scaler->set_physicalUnit(c.unit);
        scaler->Update();
        EXPECT_NEAR(canvas->get_scaleFactor(), c.scale, 1e-4f) << "dpi " << c.dpi << " unit " << c.unit;
        EXPECT_NEAR(canvas->get_referencePixelsPerUnit(), c.pixelsPerUnit, 1e-4f) << "dpi " << c.dpi << " unit " << c.unit;
        gScreen = TestScreen();
    }
}

// The least scale factor is 0.01 and the least sprite density 1. A reference component is limited
// by magnitude and keeps its sign: -0.000001 becomes -0.00001, and 0 becomes the positive 0.00001.
// This keeps zero out of the division of the screen size by the reference, while larger negative
// values are stored unchanged.
TEST_F(CanvasScalerTest, SettersRaiseTheScaleFactorSpriteDensityAndReferenceComponentsToTheirLeast)
{
    UI::CanvasScaler* scaler = AddScaler(SentinelCanvas());
    scaler->set_scaleFactor(0.0f);
    EXPECT_FLOAT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_scaleFactor(0.5f);
    EXPECT_FLOAT_EQ(scaler->get_scaleFactor(), 0.5f);
    scaler->set_defaultSpriteDPI(0.0f);
    EXPECT_FLOAT_EQ(scaler->get_defaultSpriteDPI(), 1.0f);

    const struct
    {
        QuarnEngine::Vector2 given, stored;
    } resolutions[] = {
        {{0.0f, 0.0f}, {0.00001f, 0.00001f}},
        {{-0.000001f, 0.000001f}, {-0.00001f, 0.00001f}},
        {{-0.00001f, 640.0f}, {-0.00001f, 640.0f}},
        {{1334.0f, -750.0f}, {1334.0f, -750.0f}},
    };
    for (const auto& r : resolutions)
    {
        scaler->set_referenceResolution(r.given);
        EXPECT_EQ(scaler->get_referenceResolution().x, r.stored.x) << r.given.x;
        EXPECT_EQ(scaler->get_referenceResolution().y, r.stored.y) << r.given.y;
    }
}

TEST_F(CanvasScalerTest, AWorldCanvasTakesTheDynamicPixelsPerUnitAndANestedCanvasOrNoneIsLeftAlone)
{
    QuarnEngine::Canvas* world = SentinelCanvas();
    CanvasRenderModes()[world->m_CachedPtr] = 2;
    UI::CanvasScaler* worldScaler = AddScaler(world);
    // A world canvas does not use the scale mode. Setting one here shows that the dynamic pixels
    // per unit of 4 win over a factor computed from the screen.
    worldScaler->set_uiScaleMode(UI::kScaleWithScreen);
    worldScaler->set_dynamicPixelsPerUnit(4.0f);
    worldScaler->set_referencePixelsPerUnit(32.0f);
    worldScaler->Update();
    EXPECT_FLOAT_EQ(world->get_scaleFactor(), 4.0f);
    EXPECT_FLOAT_EQ(world->get_referencePixelsPerUnit(), 32.0f);

    QuarnEngine::Canvas* root = SentinelCanvas();
    QuarnEngine::Canvas* nested = NewCanvas("Nested", &ObjectOf(root));
    // The rest of the test depends on the canvas really being nested, so this stops it otherwise.
    ASSERT_FALSE(nested->get_isRootCanvas());
    UI::CanvasScaler* nestedScaler = AddScaler(nested);
    // If the nested scaler wrote its factor, the root would show 5 in place of the sentinel.
    nestedScaler->set_scaleFactor(5.0f);
    nestedScaler->Update();
    EXPECT_FLOAT_EQ(root->get_scaleFactor(), kSentinelScale) << "a nested canvas shares its root's factor";

    // Without a canvas every frame and the disable do nothing.
    ::GameObject* bare = NewRect("NoCanvas", nullptr);
    // The object has a rect but no canvas, so the update and the disable below must both cope with
    // finding none.
    UI::CanvasScaler* alone = AddUI<UI::CanvasScaler>(*bare, "CanvasScaler");
    alone->set_scaleFactor(5.0f);
    alone->Update();
    SetEnabled(alone, false);
    EXPECT_FLOAT_EQ(alone->get_scaleFactor(), 5.0f);
}

// The scaler compares each computed value with the last one it wrote, not with what the canvas
// holds. The sentinels make this visible: they survive as long as the computed values equal the
// remembered ones, even though the canvas differs.
TEST_F(CanvasScalerTest, TheCanvasIsWrittenOnlyOnChangeAndDisablingWritesOneAndAHundredBack)
{
    // Computed 1 and 100 equal the cache's start: nothing is written.
    QuarnEngine::Canvas* canvas = SentinelCanvas();
    UI::CanvasScaler* scaler = AddScaler(canvas);
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), kSentinelScale);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), kSentinelPixels);
    // Disabling goes through the same cache: still nothing.
    SetEnabled(scaler, false);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), kSentinelScale);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), kSentinelPixels);

    SetEnabled(scaler, true);
    scaler->set_scaleFactor(2.0f);
    scaler->set_referencePixelsPerUnit(200.0f);
    // 2 and 200 both differ from the remembered 1 and 100, so both are written.
    scaler->Update();
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 200.0f);
    // A value written once is not written again while it holds.
    canvas->set_scaleFactor(kSentinelScale);
    scaler->Update();
    // The canvas was changed behind the scaler's back. The computed 2 still equals the remembered
    // 2, so the update does not restore it and the 3 stays.
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), kSentinelScale);

    // The cache now holds 2 and 200, so this time disabling does write the defaults. The factor
    // goes from the sentinel of 3 to 1.
    SetEnabled(scaler, false);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100.0f);
}
TEST_F(CanvasScalerTest, FramesAllocateNoManagedMemoryWhetherTheScreenHoldsOrChanges)
{
    QuarnEngine::Canvas* canvas = NewCanvas("Canvas");
    UI::CanvasScaler* scaler = AddScaler(canvas);
    scaler->set_uiScaleMode(UI::kScaleWithScreen);
    scaler->set_referenceResolution({1334.0f, 750.0f});
    scaler->set_matchWidthOrHeight(0.5f);
    // One update runs before the count is taken, so allocations made only once at the start are
    // not charged to the frames.
    scaler->Update();
    const uint64_t before = KavexGCGetThreadAllocationCount();
    for (int32_t frame = 0; frame < 60; ++frame)
    {
        // Frames 0 to 29 keep the width and frame 30 changes it once, so the loop covers frames
        // that skip the write as well as one that makes it.
        gScreen.width = frame < 30 ? 1334 : 2000;
        scaler->Update();
    }
    EXPECT_EQ(KavexGCGetThreadAllocationCount() - before, 0u);
    // Shows that the changed screen was really applied: the height ratio stays 1, so at weight 0.5
    // the factor is the square root of 2000 / 1334, about 1.224.
    EXPECT_NEAR(canvas->get_scaleFactor(), std::sqrt(2000.0f / 1334.0f), 1e-5f);
}
} // namespace
} // namespace UITests
