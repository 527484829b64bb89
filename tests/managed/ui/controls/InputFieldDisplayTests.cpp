// What an input field shows: a password's asterisks, the placeholder, the
// visible window of a long value, the caret child, blinking, and the
// selection's boxes.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/ui/controls/ControlObjects.h"
#include "managed/ui/controls/InputFieldSupport.h"
#include "tests/managed/ui/controls/InputFieldTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;


// Reads the caret's mesh directly, so the drawing can be checked without a screen. Tests call
// RenderCanvases first, because the mesh is built by the queued rebuilds.
class InputFieldDisplayTest : public InputFieldTest
{
protected:
    // Rebuilds the queued graphics: the texts' meshes, then the caret's.
    static void RenderCanvases() { UI::CanvasUpdateRegistry::get_instance()->PerformUpdate(); }
    static QuarnEngine::Vector3 CaretVertex(UI::InputField* field, uintptr_t i)
    {
        return (*QuarnEngine::Api(field->m_CaretMesh)->get_vertices())[i];
    }
    static uintptr_t CaretVertexCount(UI::InputField* field)
    {
        return QuarnEngine::Api(field->m_CaretMesh)->get_vertices()->Length();
    }
};

TEST_F(InputFieldDisplayTest, APasswordShowsOneAsteriskPerCharacterWithTheComposition)
{
    UI::InputField* field = FocusedField("abc");
    field->set_inputType(UI::kInputPassword);
    SetComposition("de");
    // The composition is set outside the field, so the label is rebuilt by hand. Three characters
    // and two being composed give five asterisks.
    field->ForceLabelUpdate();
    EXPECT_EQ(Shown(field), "*****");
    // No forced update follows: the setter has to refresh the label itself.
    field->set_asteriskChar(u'#');
    EXPECT_EQ(Shown(field), "#####");
}

TEST_F(InputFieldDisplayTest, ThePlaceholderShowsExactlyWhileTheTextIsEmpty)
{
    UI::InputField* field = NewField();
    UI::Image* placeholder = NewImage("Placeholder", ObjectOf(field));
    field->set_placeholder(placeholder);
    // Covers both transitions: text arriving hides the placeholder, and text going away brings it
    // back.
    for (const char* text : {"", "x", ""})
    {
        field->set_text(KavexStringNew(text));
        EXPECT_EQ(UI::ControlObjects::BehaviourEnabled(placeholder), *text == '\0') << '"' << text << '"';
    }
}

TEST_F(InputFieldDisplayTest, ALongSingleLineValueScrollsToKeepTheCaretInsideAndHomeScrollsBack)
{
    // At 10 units a character the 100 wide field shows ten. After fifteen the window is 5 to 15
    // with the caret at its end; Home moves the caret to 0 and the window back to 0 to 10.
    UI::InputField* field = FocusedField("", 0, 100.0f);
    Type(field, "abcdefghijklmno");
    EXPECT_EQ(field->get_caretIndex(), 15);
    EXPECT_EQ(field->m_VisibleEnd, 15) << "the caret at the window's right end";
    EXPECT_EQ(field->m_VisibleStart, 5);
    EXPECT_EQ(Shown(field), "fghijklmno");
    Key(field, InputKeys::kHome);
    EXPECT_EQ(field->m_VisibleStart, 0);
    EXPECT_EQ(Shown(field), "abcdefghij");
}

TEST_F(InputFieldDisplayTest, TheCaretChildIsAHiddenFirstSiblingOfTheTextNamedAfterTheField)
{
    UI::InputField* field = NewField(200.0f, 30.0f, "Name");
    field->set_hideMobileInput(true);
    Focus(field);
    RenderCanvases();
    ASSERT_NE(field->m_CaretRenderer, nullptr);
    ::GameObject& caret = ObjectOf(field->m_CaretRenderer);
    EXPECT_STREQ(caret.GetName(), (std::string("Name") + UI::kInputFieldCaretSuffix).c_str());
    EXPECT_EQ(int32_t(caret.GetHideFlags()), 52);
    ::Transform& parent = *NativeRectOf(ObjectOf(field->m_TextComponent)).GetParent();
    // Siblings are drawn in order, so as first child the caret lies behind the text.
    EXPECT_EQ(parent.GetChild(0), caret.GetTransformPtr());
    EXPECT_EQ(caret.GetLayer(), ObjectOf(field).GetLayer());
    EXPECT_EQ(CaretVertexCount(field), 4u) << "a focused field without a selection draws the caret bar";
}

TEST_F(InputFieldDisplayTest, AZeroBlinkRateHoldsTheCaretAndAPositiveOneTogglesEveryHalfPeriod)
{
    UI::InputField* field = FocusedField("abc");
    field->set_caretBlinkRate(0.0f);
    EXPECT_FALSE(field->BlinkStep());
    EXPECT_TRUE(field->m_CaretShown);

    // At 0.85 blinks a second a period lasts 1/0.85, about 1.176 s, and half of it 0.588 s. So the
    // caret is shown at 0.5, hidden at 0.6 and 1.1, and shown again at 1.2.
    field->set_caretBlinkRate(0.85f);
    field->m_BlinkStart = UI::ControlObjects::UnscaledTime();
    const struct
    {
        double after; // seconds since the blink started
        bool shown;
    } steps[] = {{0.5, true}, {0.6, false}, {1.1, false}, {1.2, true}};
    double elapsed = 0.0;
    for (const auto& s : steps)
    {
        // Frame takes a step and not a point in time, so the second row advances by 0.6 - 0.5 =
        // 0.1 s.
        Frame(s.after - elapsed);
        elapsed = s.after;
        EXPECT_TRUE(field->BlinkStep());
        EXPECT_EQ(field->m_CaretShown, s.shown) << s.after;
    }
}

TEST_F(InputFieldDisplayTest, ASelectionOverTwoLinesGivesOneBoxPerLineEndingAtTheLastSelectedCharacter)
{
    UI::InputField* field = NewField(200.0f, 60.0f);
    field->set_lineMode(UI::kLineMultiNewline);
    field->set_hideMobileInput(true);
    field->SetTextWithoutNotify(KavexStringNew("abc\ndef"));
    Focus(field);
    // Index 1 is before b and 6 before f, with the line break at index 3, so the selection is b,
    // c, the break, d and e.
    field->set_anchorIndex(1);
    field->set_focusIndex(6);
    field->ForceLabelUpdate();
    RenderCanvases();
    // Two boxes of four vertices each; the second line's box starts at vertex 4.
    ASSERT_EQ(CaretVertexCount(field), 8u);
    EXPECT_FLOAT_EQ(CaretVertex(field, 5).x - CaretVertex(field, 4).x, 20.0f) << "d and e, 10 each";
    EXPECT_GT(CaretVertex(field, 0).y, CaretVertex(field, 4).y) << "the first line's box is above";
}
} // namespace UITests
