// The GUI's controls from script code, event by event: the button's press
// and release, the scrollbar arrows' repeat on a fake clock and their
// direction, which scroll view bars a view needs, and the texture record a
// DrawTexture hands to the engine (the engine's drawing replaced by a
// recorder in this program).
#include <vector>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/ScriptBindings/GLScriptBindings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

// Runs whole GUI controls pass by pass and checks what they return, what they leave in the GUI
// state and what they ask to be drawn. A test starts a pass with BeginPass, adjusts the native
// event if needed, calls the control and then reads the event type, hot control or returned value.
// Drawing does not reach the engine: the internal call is bound to a recorder that appends its
// arguments to this list. The list is shared by the whole program, so the fixture empties it
// before each test, and tests that draw more than once clear it in between.
std::vector<DrawTextureArguments> gDrawnTextures;

void RecordDrawTexture(const DrawTextureArguments& arguments)
{
    gDrawnTextures.push_back(arguments);
}

void RegisterDrawTextureRecorder(void*)
{
    // The cast drops the function's type, so nothing checks at compile time that the recorder's
    // signature matches what the managed side calls.
    RegisterInternalCall("QuarnEngine.Graphics::Internal_DrawTexture", reinterpret_cast<const void*>(&RecordDrawTexture));
}
// After the engine's own calls (order 10): the recorder takes the place of the drawing.
StaticInitCleanupEntry gDrawTextureRecorderStaticInit(&RegisterDrawTextureRecorder, nullptr, 11);

class GUIControlsScriptTest : public IMGUIScriptTest
{
protected:
    void SetUp() override
    {
        IMGUIScriptTest::SetUp();
        gDrawnTextures.clear();
    }
    // The sizes are written to the native style behind m_Ptr, and the script object returned
    // refers to that same style.
    QE::GUIStyle* FixedStyle(const char* name, float width, float height)
    {
        QE::GUIStyle* style = NamedStyle(name);
        ::GUIStyle& native = *static_cast<::GUIStyle*>(style->m_Ptr);
        native.m_FixedWidth = width;
        native.m_FixedHeight = height;
        return style;
    }
    // A skin holding a bar style and its parts (arrow buttons 10 wide and high).
    QE::GUISkin* ScrollbarSkin(const char* bar)
    {
        // The parts are named after the bar: for "bar" they are "barthumb", "barleftbutton" and so
        // on. A test must therefore give its bar style the same name it passes here.
        QE::GUISkin* skin = NewSkin();
        const std::string name = bar;
        QE::GUIStyle* parts[] = {FixedStyle((name + "thumb").c_str(), 0, 0),      FixedStyle((name + "leftbutton").c_str(), 10, 10),
                                 FixedStyle((name + "rightbutton").c_str(), 10, 10), FixedStyle((name + "upbutton").c_str(), 10, 10),
                                 FixedStyle((name + "downbutton").c_str(), 10, 10)};
        auto* custom = static_cast<QE::GUIStyles*>(KavexArrayNew(gKavexClassSlot<QE::GUIStyle>, std::size(parts)));
        for (size_t i = 0; i < std::size(parts); ++i)
            KavexGCWriteBarrier(&(*custom)[i], parts[i]);
        // The array is handed over only once every element is stored.
        skin->set_customStyles(custom);
        return skin;
    }
    QE::Texture* NewTexture(int32_t width, int32_t height)
    {
        ::Texture2D* texture = NewRegisteredObject<::Texture2D>();
        // A size of 0 leaves the texture without storage, which the test of textures without
        // height relies on.
        if (width > 0 && height > 0)
        {
            EXPECT_TRUE(texture->InitializeStorage(width, height, 4, 0, 1, 1));
        }
        return reinterpret_cast<QE::Texture*>(Scripting::ScriptingWrapperFor(texture));
    }
};

TEST_F(GUIControlsScriptTest, AButtonClicksOnlyWhenReleasedInsideAndAlwaysUsesItsRelease)
{
    const QE::Rect rect(10, 10, 100, 30);
    // The rectangle covers x from 10 to 110 and y from 10 to 40, so x = 200 is outside while y is
    // still in range.
    const QE::Vector2 inside(20, 20), outside(200, 20);
    const struct
    {
        const char* what;
        bool pressFirst;
        QE::Vector2 releaseAt;
        bool clicked;
        bool releaseUsed;
    } cases[] = {
        {"pressed and released inside", true, inside, true, true},
        {"released outside", true, outside, false, true},
        {"released without a press", false, inside, false, false},
    };
    QE::GUIStyle* style = QE::NewGUIStyle();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the one without a press does not inherit a held button.
        QE::GUIUtility::set_hotControl(0);
        if (c.pressFirst)
        {
            BeginPass(QE::kEventMouseDown, inside);
            EXPECT_FALSE(QE::GUI::Button(rect, Content("b"), style));
            // The press uses the event and takes the hot control, but reports no click yet.
            EXPECT_EQ(NativeEvent().type, QE::kEventUsed);
            EXPECT_NE(QE::GUIUtility::get_hotControl(), 0);
        }
        BeginPass(QE::kEventMouseUp, c.releaseAt);
        EXPECT_EQ(QE::GUI::Button(rect, Content("b"), style), c.clicked);
        EXPECT_EQ(State().changed, c.clicked ? 1 : 0);
        // A release outside is still used, because the button held the hot control. Without a
        // press it was not held, and the event is left for others.
        EXPECT_EQ(NativeEvent().type == QE::kEventUsed, c.releaseUsed);
        EXPECT_EQ(QE::GUIUtility::get_hotControl(), 0);
    }
}

TEST_F(GUIControlsScriptTest, SpaceClicksAButtonWithKeyboardControlUnlessAModifierIsHeld)
{
    const QE::Rect rect(0, 0, 50, 20);
    QE::GUIStyle* style = QE::NewGUIStyle();
    BeginPass(QE::kEventLayout);
    // Asks for an id with the button's own hash in a Layout pass. The button is likewise the first
    // control in each pass below, so it gets the same id and finds itself holding the keyboard
    // control.
    const int32_t id = QE::GUIUtility::GetControlID(QE::GUIButtonHash(), QE::kFocusPassive, rect);
    QE::GUIUtility::set_keyboardControl(id);
    for (const auto& [modifiers, clicked] : {std::pair{0, true}, {QE::kModifierShift, false}})
    {
        BeginPass(QE::kEventKeyDown);
        // Key and modifiers go in after BeginPass, which sets up the event of the pass.
        NativeEvent().keyCode = 32;
        NativeEvent().modifiers = modifiers;
        EXPECT_EQ(QE::GUI::Button(rect, Content("b"), style), clicked) << modifiers;
        EXPECT_EQ(NativeEvent().type == QE::kEventUsed, clicked);
    }
}

TEST_F(GUIControlsScriptTest, AHeldArrowStepsAtOnceThenAfter250MillisecondsThenEvery30AtMost)
{
    InstallDefaultSkin();
    QE::GUISkin* skin = ScrollbarSkin("bar");
    QE::GUIStyle* bar = NamedStyle("bar");
    const QE::Rect position(0, 0, 200, 15);
    // The left arrow is 10 by 10 at the start of the bar, so (5, 5) lies on it.
    const QE::Vector2 onFirstArrow(5, 5);
    SetFakeGUIClock(0);

    BeginPass(QE::kEventMouseDown, onFirstArrow);
    QE::GUI::set_skin(skin);
    float value = QE::GUI::HorizontalScrollbar(position, 50, 10, 0, 100, bar);
    EXPECT_EQ(value, 50.0f) << "pressing holds the arrow; repaints step";
    ASSERT_NE(QE::GUIUtility::get_hotControl(), 0);

    // The step at 0 ms sets the next one for 250, so 100 and 249 are too early. From then on the
    // wait is 30 ms: 250 leads to 280 and 280 to 310, while 270 and 300 fall short. Four steps of
    // 10 bring the value from 50 to 10.
    const struct
    {
        uint64_t milliseconds;
        bool steps;
    } repaints[] = {{0, true}, {100, false}, {249, false}, {250, true}, {270, false}, {280, true}, {300, false}, {310, true}};
    for (const auto& r : repaints)
    {
        SetFakeGUIClock(r.milliseconds);
        BeginPass(QE::kEventRepaint, onFirstArrow);
        QE::GUI::set_skin(skin);
        // The returned value goes into the next call, as a script would do it, so the steps add
        // up.
        const float next = QE::GUI::HorizontalScrollbar(position, value, 10, 0, 100, bar);
        EXPECT_EQ(next, r.steps ? value - 10.0f : value) << r.milliseconds << " ms";
        value = next;
    }
    EXPECT_EQ(value, 10.0f);
}

TEST_F(GUIControlsScriptTest, WithTheLeftValueAboveTheRightTheFirstArrowIncreasesAndTheRangeIsReversed)
{
    InstallDefaultSkin();
    QE::GUISkin* skin = ScrollbarSkin("bar");
    QE::GUIStyle* bar = NamedStyle("bar");
    const QE::Rect position(0, 0, 200, 15);
    // This press makes the arrow the hot control, which the repaints below need in order to step.
    BeginPass(QE::kEventMouseDown, QE::Vector2(5, 5));
    QE::GUI::set_skin(skin);
    QE::GUI::HorizontalScrollbar(position, 50, 10, 100, 0, bar);
    // Each step adds 10, then the result is held between 0 and 100 - 10 = 90. So 50 gives 60, 85
    // gives 95 and is cut to 90, and -15 gives -5 and is raised to 0.
    const struct
    {
        float value;
        float expected;
    } cases[] = {{50, 60}, {85, 90}, {-15, 0}};
    for (const auto& c : cases)
    {
        QE::SetGUIScrollControlID(0); // each repaint a first step
        BeginPass(QE::kEventRepaint, QE::Vector2(5, 5));
        QE::GUI::set_skin(skin);
        EXPECT_EQ(QE::GUI::HorizontalScrollbar(position, c.value, 10, 100, 0, bar), c.expected) << c.value;
    }
    // No arrow: only the clamp into [right, left - size].
    BeginPass(QE::kEventRepaint, QE::Vector2(100, 100));
    QE::GUI::set_skin(skin);
    EXPECT_EQ(QE::GUI::HorizontalScrollbar(position, 95, 10, 100, 0, bar), 90.0f);
    EXPECT_EQ(QE::GUI::HorizontalScrollbar(position, -3, 10, 100, 0, bar), 0.0f);
}

TEST_F(GUIControlsScriptTest, AViewWiderThanItsAreaGetsAHorizontalBarWhoseHeightCanCallForAVerticalOne)
{
    InstallDefaultSkin();
    QE::GUISkin* skin = ScrollbarSkin("hbar");
    QE::GUIStyle* horizontal = FixedStyle("hbar", 0, 20);
    QE::GUIStyle* vertical = FixedStyle("hbar", 20, 0); // its parts are the same styles
    const QE::Rect area(0, 0, 100, 100);
    // The area is 100 by 100 and a bar takes 20. A view 200 wide needs the horizontal bar, leaving
    // a height of 80: 50 fits, but 90 does not and brings the vertical bar too, for 80 by 80. A
    // view 200 high and 50 wide needs only the vertical bar, as 50 fits into the remaining 80. A
    // view of exactly the area's size needs none.
    const struct
    {
        const char* what;
        QE::Rect view;
        float visibleWidth;
        float visibleHeight;
    } cases[] = {
        {"wider", QE::Rect(0, 0, 200, 50), 100, 80},
        {"wider, and taller than the area left by the bar", QE::Rect(0, 0, 200, 90), 80, 80},
        {"taller, the bar leaving room for the width", QE::Rect(0, 0, 50, 200), 80, 100},
        {"fits", QE::Rect(0, 0, 100, 100), 100, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BeginPass(QE::kEventRepaint);
        QE::GUI::set_skin(skin);
        QE::GUI::BeginScrollView(area, QE::Vector2(0, 0), c.view, false, false, horizontal, vertical, QE::GUIStyle::get_none());
        auto* states = QE::GUI::get_scrollViewStates();
        // BeginScrollView adds a state and EndScrollView takes it away, so it must be read between
        // the two.
        ASSERT_EQ(states->get_Count(), 1);
        auto* state = static_cast<QE::ScrollViewState*>(states->get_Item(0));
        EXPECT_EQ(state->m_VisibleRect.m_Width, c.visibleWidth);
        EXPECT_EQ(state->m_VisibleRect.m_Height, c.visibleHeight);
        // The clip must agree with the stored state, so contents are cut off where the bars begin.
        const QE::Rect clip = QE::GUIClip::get_visibleRect();
        EXPECT_EQ(clip.m_Width, c.visibleWidth);
        EXPECT_EQ(clip.m_Height, c.visibleHeight);
        QE::GUI::EndScrollView(true);
        EXPECT_EQ(states->get_Count(), 0);
    }
}

TEST_F(GUIControlsScriptTest, AWheelStepIsTakenByTheViewsNextBegin)
{
    InstallDefaultSkin();
    const QE::Rect area(0, 0, 100, 100), view(0, 0, 100, 400);
    QE::GUIStyle* none = QE::GUIStyle::get_none();
    BeginPass(QE::kEventScrollWheel, QE::Vector2(50, 50));
    // A delta of 2 scrolls by 40, which is 20 for each unit. The view is 400 high in an area of
    // 100, so 40 is well within the range of 300.
    NativeEvent().delta = Vector2f(0, 2);
    QE::Vector2 scroll = QE::GUI::BeginScrollView(area, QE::Vector2(0, 0), view, false, false, none, none, none);
    QE::GUI::EndScrollView(true);
    EXPECT_EQ(scroll.y, 0.0f) << "not in the pass it arrives in";
    EXPECT_EQ(NativeEvent().type, QE::kEventUsed);
    BeginPass(QE::kEventRepaint, QE::Vector2(50, 50));
    // The position passed in is 0 again, so the 40 comes from what the view remembered and not
    // from the caller.
    scroll = QE::GUI::BeginScrollView(area, QE::Vector2(0, 0), view, false, false, none, none, none);
    QE::GUI::EndScrollView(true);
    EXPECT_EQ(scroll.y, 40.0f);
}

TEST_F(GUIControlsScriptTest, ATextureOfAspectTwoFitsIntoTheMiddleHalfOfASquare)
{
    ScopedNullGfxDevice device;
    QE::Texture* wide = NewTexture(32, 16);
    BeginPass(QE::kEventRepaint);
    QE::GUI::DrawTexture(QE::Rect(0, 0, 100, 100), wide, QE::kScaleToFit);
    ASSERT_EQ(gDrawnTextures.size(), 1u);
    const DrawTextureArguments& drawn = gDrawnTextures[0];
    // At full width 100, an aspect of 2 gives a height of 50, and (100 - 50) / 2 = 25 is left
    // above and below.
    EXPECT_EQ(drawn.screenRect, Rectf(0, 25, 100, 50));
    EXPECT_EQ(drawn.sourceRect, Rectf(0, 0, 1, 1));
    EXPECT_EQ(drawn.texture, reinterpret_cast<ScriptingObjectPtr>(wide));
    EXPECT_EQ(drawn.pass, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(drawn.color[i], 1.0f) << "the GUI's colour";

    // The reference drawn points into this vector and must not be read after the clear.
    gDrawnTextures.clear();
    QE::GUI::DrawTexture(QE::Rect(0, 0, 100, 100), wide, QE::kScaleAndCrop);
    ASSERT_EQ(gDrawnTextures.size(), 1u);
    EXPECT_EQ(gDrawnTextures[0].screenRect, Rectf(0, 0, 100, 100));
    // Cropping fills the whole square and shows part of the texture instead: aspect 1 out of 2 is
    // a width of 0.5, centred by starting at (1 - 0.5) / 2 = 0.25.
    EXPECT_EQ(gDrawnTextures[0].sourceRect, Rectf(0.25f, 0, 0.5f, 1));

    gDrawnTextures.clear();
    BeginPass(QE::kEventLayout);
    QE::GUI::DrawTexture(QE::Rect(0, 0, 100, 100), wide);
    EXPECT_TRUE(gDrawnTextures.empty()) << "only in a Repaint";
}

TEST_F(GUIControlsScriptTest, AMissingTextureWarnsAndNoHeightOnEitherSideDrawsNothing)
{
    ScopedNullGfxDevice device;
    BeginPass(QE::kEventRepaint);
    {
        // This capture ends with the block, so the one opened below starts from zero and counts no
        // warning from here.
        ScopedLogCapture capture;
        QE::GUI::DrawTexture(QE::Rect(0, 0, 10, 10), nullptr);
        EXPECT_EQ(capture.Count(), 1u);
    }
    // Neither the texture nor, further down, the rectangle has a height to divide a width by, so
    // no aspect can be formed. Such a draw is dropped without a log entry, unlike the missing
    // texture.
    QE::Texture* flat = NewTexture(0, 0);
    QE::Texture* square = NewTexture(8, 8);
    ScopedLogCapture capture;
    QE::GUI::DrawTexture(QE::Rect(0, 0, 10, 10), flat, QE::kScaleToFit);
    QE::GUI::DrawTexture(QE::Rect(0, 0, 10, 0), square, QE::kScaleToFit);
    // Passing an aspect of 1 replaces the texture's own, but the rectangle still has no height, so
    // nothing is drawn.
    QE::GUI::DrawTexture(QE::Rect(0, 0, 10, 0), square, QE::kScaleAndCrop, true, 1.0f);
    EXPECT_TRUE(gDrawnTextures.empty());
    EXPECT_EQ(capture.Count(), 0u);
}
} // namespace
} // namespace IMGUIScriptTests
