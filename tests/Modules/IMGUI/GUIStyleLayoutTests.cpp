// What a style draws: the state chosen for the interaction flags, where
// image and text go for every image position and alignment, and the plan's
// size, colours and clipping.
#include <gtest/gtest.h>
#include <vector>
#include "Modules/IMGUI/GUIStyleLayout.h"
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/InputEvent.h"
#include "tests/Modules/IMGUI/GUILayoutPassState.h"
#include "tests/Support/FakePersistentManager.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace GUIStyleLayoutTests
{
using namespace IMGUI;

// These values index a style's m_States, so their order must match that array. Each On state lies
// four after its plain one: kHover is 1 and kOnHover is 5.
enum : int
{
    kNormal,
    kHover,
    kActive,
    kFocused,
    kOnNormal,
    kOnHover,
    kOnActive,
    kOnFocused
};

struct GUIStyleLayoutTest : ObjectModelTest
{
    // The base class goes first, because the texture is created as an object in the model it sets
    // up. TearDown runs the other way round and drops the state before the model.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        texture = NewTexture2DObject(0, kMemTexture)->GetInstanceID();
        state = MakeLayoutPassGUIState();
    }
    void TearDown() override
    {
        state.reset();
        ObjectModelTest::TearDown();
    }
    int32_t texture = 0;
    std::unique_ptr<GUIState> state;
};

// Recovers the index by pointer distance. This holds only if the chosen state is a reference into
// this very style's array; a copy would give a meaningless number.
int StateIndex(const GUIStyle& style, const GUIStyleState& chosen)
{
    return static_cast<int>(&chosen - style.m_States);
}

TEST_F(GUIStyleLayoutTest, StateWithoutBackgroundIsPassedOver)
{
    struct Case
    {
        std::vector<int> withBackground;
        bool hover, active, on, focus, enabled;
        int expected;
    };
    // Active counts only together with hover, so active alone falls back to kNormal. Focus without
    // a focused background takes the hover one, even with no hover. A disabled style ignores hover
    // and gives kNormal, or kOnNormal when on. An on style without any On background ends at
    // kNormal, which is chosen even when it has no background itself.
    const std::vector<Case> cases = {
        {{kHover}, true, false, false, false, true, kHover},
        {{}, true, false, false, false, true, kNormal},
        {{kHover, kActive}, true, true, false, false, true, kActive},
        {{kHover, kActive}, false, true, false, false, true, kNormal},
        {{kFocused}, false, false, false, true, true, kFocused},
        {{kHover}, false, false, false, true, true, kHover},
        {{kHover}, true, false, false, false, false, kNormal},
        {{kOnHover, kOnNormal}, true, false, true, false, true, kOnHover},
        {{kOnNormal}, true, false, true, false, true, kOnNormal},
        {{}, true, false, true, false, true, kNormal},
        {{kOnHover, kOnNormal}, true, false, true, false, false, kOnNormal},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        GUIStyle style;
        for (int index : c.withBackground)
            style.m_States[index].m_Background = texture;
        EXPECT_EQ(StateIndex(style, GetStyleState(style, c.hover, c.active, c.on, c.focus, c.enabled)), c.expected) << "case " << i;
    }
}

// A stored style names its background by instance ID: the texture is loaded
// from its file when the style first needs it.
TEST_F(GUIStyleLayoutTest, AStoredBackgroundIsLoadedOnFirstUse)
{
    FakePersistentManager files;
    const int32_t stored = files.AddObject("sharedassets0.assets", 7, Texture2D::GetClassType());
    // The object must not be in memory yet, or the lookup below would prove nothing about loading.
    ASSERT_EQ(Object::IDToPointer(stored), nullptr);
    Texture* resolved = ResolveGUITexture(stored);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->GetInstanceID(), stored);
    // Exactly one load, of the identifier asked for.
    EXPECT_EQ(files.loadedLocalIdentifiers, std::vector<int64_t>{7});
    EXPECT_EQ(ResolveGUITexture(files.AddObject("sharedassets0.assets", 8, nullptr)), nullptr) << "nothing stored there";
}

TEST(CalcContentRects, PlacesImageAndTextForEveryPositionAndAlignment)
{
    const Rectf room(10, 20, 100, 50);
    struct Case
    {
        // As the expected rects show, 0 puts the image left of the text, 1 puts it above, 2 places
        // the image alone and 3 the text alone. An unknown value such as 9 places nothing.
        int32_t position;
        // Counts row by row through a three by three grid: alignment / 3 is the row and alignment
        // % 3 the column, so 5 is the middle row at the right.
        int32_t alignment;
        Vector2f image;
        Rectf expectedImage;
        Rectf expectedText;
        Vector2f expectedSize;
    };
    // In the second row the content is 50 wide and starts at 10 + (100 - 50) / 2 = 35. The text
    // then starts at 35 + 20 + 1 = 56: a gap of one unit follows the image but is not part of the
    // reported size. Without an image there is no gap, and stacked content has none either.
    const std::vector<Case> cases = {
        {0, 0, {20, 10}, {10, 25, 20, 10}, {31, 20, 30, 20}, {50, 20}},
        {0, 4, {20, 10}, {35, 40, 20, 10}, {56, 35, 30, 20}, {50, 20}},
        {0, 8, {200, 100}, {10, 35, 70, 35}, {81, 42.5f, 30, 20}, {100, 35}},  // scaled by min((100 - 30) / 200, 50 / 100)
        {1, 1, {20, 10}, {50, 20, 20, 10}, {45, 30, 30, 20}, {30, 30}},
        {1, 7, {20, 10}, {50, 40, 20, 10}, {45, 50, 30, 20}, {30, 30}},
        {2, 2, {20, 10}, {90, 20, 20, 10}, {0, 0, 0, 0}, {20, 10}},
        {2, 3, {400, 100}, {10, 32.5f, 100, 25}, {0, 0, 0, 0}, {100, 25}},
        {3, 5, {20, 10}, {0, 0, 0, 0}, {80, 35, 30, 20}, {30, 20}},
        {3, 6, {20, 10}, {0, 0, 0, 0}, {10, 50, 30, 20}, {30, 20}},
        {0, 0, {0, 0}, {0, 0, 0, 0}, {10, 20, 30, 20}, {30, 20}},
        {9, 0, {20, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        // The part that a position leaves out is passed with zero size.
        const Vector2f text = c.position == 2 ? Vector2f(0, 0) : Vector2f(30, 20);
        const Vector2f image = c.position == 3 ? Vector2f(0, 0) : c.image;
        const GUIContentRects rects = CalcContentRects(room, image, text, c.position, c.alignment, Vector2f(0, 0));
        EXPECT_EQ(rects.image, c.expectedImage) << "case " << i;
        EXPECT_EQ(rects.text, c.expectedText) << "case " << i;
        EXPECT_EQ(rects.size, c.expectedSize) << "case " << i;
    }
}

TEST_F(GUIStyleLayoutTest, PlanHonoursFixedSizesDisabledAlphaAndClipsOnlyOnOverflow)
{
    GUIStyle style;
    style.m_States[kNormal].m_Background = texture;
    style.m_FixedWidth = 100;
    style.m_Padding = RectOffset{5, 5, 5, 5};
    style.m_Overflow = RectOffset{1, 2, 3, 4};
    style.m_TextClipping = 1;

    GUIStyleDrawPlan plan = PlanGUIStyleDraw(style, *state, Rectf(10, 10, 40, 30), {}, Vector2f(0, 0), Vector2f(30, 10));
    EXPECT_EQ(plan.rect, Rectf(10, 10, 100, 30));
    // Overflow is given as left, right, top, bottom and grows the rect outwards: x is 10 - 1, y is
    // 10 - 3, the width 100 + 1 + 2 and the height 30 + 3 + 4.
    EXPECT_EQ(plan.backgroundRect, Rectf(9, 7, 103, 37));
    EXPECT_EQ(plan.backgroundColor.a, 255);
    EXPECT_FALSE(plan.clipNarrowed);
    EXPECT_EQ(plan.clipRect, state->clipState.GetVisibleRect());

    // Padding leaves 90 units for the text, so a width of 300 overflows where 30 did not. The clip
    // is the padded rect (15, 15, 90, 20) grown by one unit on every side.
    plan = PlanGUIStyleDraw(style, *state, Rectf(10, 10, 40, 30), {}, Vector2f(0, 0), Vector2f(300, 10));
    EXPECT_TRUE(plan.clipNarrowed);
    EXPECT_EQ(plan.clipRect, Rectf(14, 14, 92, 22));

    // Disabling halves the alpha of all three colours: 255 / 2 rounds up to 128.
    state->enabled = 0;
    plan = PlanGUIStyleDraw(style, *state, Rectf(10, 10, 40, 30), {}, Vector2f(0, 0), Vector2f(30, 10));
    EXPECT_EQ(plan.backgroundColor.a, 128);
    EXPECT_EQ(plan.textColor.a, 128);
    EXPECT_EQ(plan.imageColor.a, 128);
}
} // namespace GUIStyleLayoutTests
