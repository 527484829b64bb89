// QuarnEngine.GUIStyle from script code: the rounded line height, when the
// height follows the width, the two native draw paths, the cursor's blink
// and what a state view frees.
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/GUIStyleText.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

// Compares script-side GUIStyle objects with the native style each one wraps, which Native reaches
// through the handle in m_Ptr. Most checks set a field on one side and read the effect on the
// other. The Draw test needs an open pass because its results are read from the pass state, while
// the DrawCursor test closes its pass on purpose and uses the resulting exception as a signal.
class GUIStyleScriptTest : public IMGUIScriptTest
{
protected:
    // The cast is unchecked, and m_Ptr is null once the style has been finalized, so call this
    // only on a live style.
    static ::GUIStyle& Native(QE::GUIStyle* style) { return *static_cast<::GUIStyle*>(style->m_Ptr); }
};

TEST_F(GUIStyleScriptTest, TheLineHeightRoundsHalvesToTheEvenNeighbour)
{
    TextRendering::Font* font = MakeFixedTestFont();
    QE::GUIStyle* style = QE::NewGUIStyle();
    // The style stores the font's instance id, not a copy of its metrics, so each SetLineSpacing
    // below reaches get_lineHeight without touching the style again.
    Native(style).m_Font = font->GetInstanceID();
    // The two halves tell the rounding rules apart: rounding halves up would turn 12.5 into 13,
    // and truncating would turn 13.5 into 13. The other two rows are plain nearest-value cases.
    for (const auto& [spacing, rounded] : {std::pair{12.5f, 12.0f}, {13.5f, 14.0f}, {12.4f, 12.0f}, {12.6f, 13.0f}})
    {
        font->SetLineSpacing(spacing);
        EXPECT_EQ(style->get_lineHeight(), rounded) << spacing;
    }
}

TEST_F(GUIStyleScriptTest, TheHeightDependsOnTheWidthOnlyForWrappedTextWithoutFixedHeight)
{
    QE::GUIStyle* style = QE::NewGUIStyle();
    ::GUIStyle& native = Native(style);
    // The first row is the case that depends on the width. The next three each change one field
    // and lose the dependence: no wrapping, image position 2, or a fixed height of 20. The last
    // row shows that image position 3 keeps it.
    const struct
    {
        bool wordWrap;
        int32_t imagePosition;
        float fixedHeight;
        bool depends;
    } cases[] = {{true, 0, 0.0f, true}, {false, 0, 0.0f, false}, {true, 2, 0.0f, false}, {true, 0, 20.0f, false}, {true, 3, 0.0f, true}};
    for (const auto& c : cases)
    {
        native.m_WordWrap = c.wordWrap;
        native.m_ImagePosition = c.imagePosition;
        native.m_FixedHeight = c.fixedHeight;
        EXPECT_EQ(style->get_heightDependsOnWidth(), c.depends) << c.wordWrap << " " << c.imagePosition << " " << c.fixedHeight;
    }
}

// The native id path works hover out itself (and records the tooltip of a
// hovered control); the flag path takes the flags and records nothing.
TEST_F(GUIStyleScriptTest, DrawWithMinusOneTakesTheFlagsWhileAnyOtherIDLetsTheNativeSideDecide)
{
    QE::GUIStyle* style = QE::NewGUIStyle();
    const QE::Rect rect(0, 0, 50, 20);
    const QE::Vector2 inside(10, 10), outside(80, 10);

    BeginPass(QE::kEventRepaint, inside);
    // The pointer is inside the rect and the hover flag is true, yet with -1 neither the tooltip
    // nor the mouse-over mark may be set.
    style->Draw(rect, Content("x", "tip"), -1, false, true);
    EXPECT_EQ(State().mouseTooltip, nullptr);
    EXPECT_EQ(State().mouseOverGUI, 0);
    style->Draw(rect, Content("x", "tip"), 7, false, false);
    ASSERT_NE(State().mouseTooltip, nullptr) << "hovered by the native side's own test";
    EXPECT_EQ(std::u16string(State().mouseTooltip), u"tip");
    EXPECT_EQ(State().mouseOverGUI, 1);

    BeginPass(QE::kEventRepaint, outside);
    // The flag claims hover while the pointer is at x 80, beyond the 50 wide rect. A null tooltip
    // shows that the id path trusted its own test.
    style->Draw(rect, Content("x", "other"), 7, false, true);
    EXPECT_EQ(State().mouseTooltip, nullptr) << "the hover flag is not used with an id";
}

TEST_F(GUIStyleScriptTest, TheCursorShowsInTheFirstHalfOfEachPeriodFromTheFlashOffsetOrAlwaysWithoutBlinking)
{
    const QE::Color cursor(1, 0.5f, 0, 1);
    const QE::Color clear(0, 0, 0, 0);
    // The speed is the length of a period, so a larger value blinks more slowly. With offset 10
    // and speed 2, time 10.5 is 0.5 into the period and shown, 11.5 is 1.5 in and hidden, and 12.2
    // wraps to 0.2 and is shown again. Speed 0 has no period and keeps the cursor on.
    const struct
    {
        float speed;
        float now;
        bool shown;
    } cases[] = {{0.0f, 0.7f, true}, {0.0f, 123.4f, true}, {2.0f, 10.5f, true}, {2.0f, 11.5f, false},
                 {2.0f, 12.2f, true}, {1.0f, 10.75f, false}, {1.0f, 11.25f, true}};
    for (const auto& c : cases)
    {
        const QE::Color color = QE::GUICursorColor(c.speed, cursor, c.now, 10.0f);
        EXPECT_EQ(color == cursor, c.shown) << c.speed << " at " << c.now;
        if (!c.shown)
        {
            // Hidden means fully transparent, with all four channels 0, not a dimmed cursor
            // colour.
            EXPECT_TRUE(color == clear);
        }
    }
}

TEST_F(GUIStyleScriptTest, DrawCursorActsOnlyInARepaint)
{
    QE::GUIStyle* style = QE::NewGUIStyle();
    QE::Rect rect(0, 0, 10, 10);
    int32_t id = 1, index = 0;
    KavexMethod* draw = Method<QE::GUIStyle>("DrawCursor", 4);
    // Outside a pass a Layout event returns before anything is asked; a
    // Repaint reads the skin's cursor settings, which needs a pass.
    BeginPass(QE::kEventLayout);
    // The event has to stay current after the pass is closed, since it is the one thing that
    // differs between the two calls.
    EndPass();
    EXPECT_EQ(CallManaged(draw, style, {&rect, Content("ab"), &id, &index}).exception, "");
    BeginPass(QE::kEventRepaint);
    EndPass();
    // The exception is the wanted result: it proves that a Repaint got past the event check that
    // stopped the Layout call.
    EXPECT_EQ(CallManaged(draw, style, {&rect, Content("ab"), &id, &index}).exception, "ArgumentException");
}

TEST_F(GUIStyleScriptTest, AStateTakenFromAStyleFreesNothingWhileOneMadeAloneFreesItsOwn)
{
    QE::GUIStyle* style = QE::NewGUIStyle();
    QE::GUIStyleState* view = style->get_normal();
    EXPECT_EQ(style->get_normal(), view) << "made once";
    EXPECT_EQ(view->m_Ptr, &Native(style).m_States[0]);
    view->set_textColor(QE::Color(0, 1, 0, 1));
    EXPECT_EQ(Native(style).m_States[0].m_TextColor, ColorRGBAf(0, 1, 0, 1));
    // Called directly so that the test does not wait for the collector. A view that freed its
    // pointer here would leave the style with a freed state.
    view->Finalize();
    EXPECT_EQ(view->m_Ptr, &Native(style).m_States[0]) << "the style's memory stays the style's";
    EXPECT_EQ(style->get_padding()->m_NativePtr, &Native(style).m_Padding);
    EXPECT_EQ(style->get_margin()->m_NativePtr, &Native(style).m_Margin);

    // KavexObjectNew only allocates; the native state exists once ctor has run, and this object
    // then owns it.
    auto* own = static_cast<QE::GUIStyleState*>(KavexObjectNew(gKavexClassSlot<QE::GUIStyleState>));
    own->ctor();
    ASSERT_NE(own->m_Ptr, nullptr);
    EXPECT_EQ(static_cast<::GUIStyleState*>(own->m_Ptr)->m_TextColor, ColorRGBAf(0, 0, 0, 1));
    own->Finalize();
    EXPECT_EQ(own->m_Ptr, nullptr) << "freed";
}

TEST_F(GUIStyleScriptTest, ADestroyedStyleRaisesArgumentNullNamingTheHandle)
{
    QE::GUIStyle* style = QE::NewGUIStyle();
    style->Finalize();
    EXPECT_EQ(style->m_Ptr, nullptr);
    // CallManaged hands a raised exception back as a name and a message, so the test can inspect
    // both instead of being ended by it.
    const ManagedCallResult result = CallManaged(Method<QE::GUIStyle>("get_fixedWidth", 0), style);
    EXPECT_EQ(result.exception, "ArgumentNullException");
    EXPECT_NE(result.message.find("_quarn_self"), std::string::npos) << result.message;
}
} // namespace
} // namespace IMGUIScriptTests
