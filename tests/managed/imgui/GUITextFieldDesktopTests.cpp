// The text field on the desktop path (the touch keyboard reported missing),
// from script code: presses place the cursor and select words and
// paragraphs, Shift extends, a drag selects, and typed characters are
// inserted, refused or replaced by a composition, marking text input while
// the field is focused. Measured with the fixed test font (10 pixels a
// letter, 5 a space).
#include <string>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "managed/imgui/TextEditor.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

bool NoTouchKeyboard()
{
    return false;
}

class GUITextFieldDesktopScriptTest : public IMGUIScriptTest
{
protected:
    void SetUp() override
    {
        IMGUIScriptTest::SetUp();
        QE::SetGUITouchKeyboardQuery(&NoTouchKeyboard);
        InstallDefaultSkin();
        m_Style = NamedStyle("field");
        static_cast<::GUIStyle*>(m_Style->m_Ptr)->m_Font = MakeFixedTestFont()->GetInstanceID();
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
    }
    void TearDown() override
    {
        QE::SetGUITouchKeyboardQuery(nullptr);
        SetManagerAtIndex(kManagerInputManager, nullptr);
        IMGUIScriptTest::TearDown();
    }
    // One pass of the field over the content with the event as set up; gives its editor.
    QE::TextEditor* Field(QE::GUIContent* content, bool multiline = false)
    {
        QE::GUI::set_skin(nullptr);
        m_ID = QE::GUIUtility::GetControlID(QE::kFocusKeyboard, kRect);
        QE::GUI::DoTextField(kRect, m_ID, content, multiline, -1, m_Style);
        return QE::TextEditorOfControl(m_ID);
    }
    QE::TextEditor* Press(QE::GUIContent* content, float x, int32_t clicks = 1, int32_t modifiers = 0, bool multiline = false)
    {
        BeginPass(QE::kEventMouseDown, QE::Vector2(x, 5));
        NativeEvent().clickCount = clicks;
        NativeEvent().modifiers = modifiers;
        return Field(content, multiline);
    }
    QE::TextEditor* Type(QE::GUIContent* content, uint16_t character, uint16_t keyCode = 0, int32_t modifiers = 0, bool multiline = false)
    {
        BeginPass(QE::kEventKeyDown);
        NativeEvent().character = character;
        NativeEvent().keyCode = keyCode;
        NativeEvent().modifiers = modifiers;
        return Field(content, multiline);
    }
    static std::pair<int32_t, int32_t> Ends(QE::TextEditor* editor) { return {editor->get_cursorIndex(), editor->get_selectIndex()}; }

    static constexpr QE::Rect kRect{0, 0, 300, 20};
    QE::GUIStyle* m_Style = nullptr;
    InputManager* m_Input = nullptr;
    int32_t m_ID = 0;
};

TEST_F(GUITextFieldDesktopScriptTest, PressesPlaceTheCursorSelectWordsAndParagraphsAndShiftOrADragExtends)
{
    // Index 2 starts at x 20 and index 5 at x 45 in "one two\nsix".
    const struct
    {
        const char* what;
        int32_t clicks;
        std::pair<int32_t, int32_t> ends;
    } presses[] = {{"one click places the cursor", 1, {2, 2}}, {"two select the word", 2, {3, 0}}, {"three the paragraph", 3, {8, 0}}};
    for (const auto& p : presses)
    {
        SCOPED_TRACE(p.what);
        QE::GUIUtility::set_keyboardControl(0);
        QE::GUIContent* content = Content("one two\nsix");
        QE::TextEditor* editor = Press(content, 21, p.clicks, 0, true);
        EXPECT_EQ(NativeEvent().type, QE::kEventUsed);
        EXPECT_EQ(QE::GUIUtility::get_hotControl(), m_ID);
        EXPECT_EQ(QE::GUIUtility::get_keyboardControl(), m_ID);
        EXPECT_TRUE(editor->hasFocus);
        EXPECT_EQ(Ends(editor), p.ends);
        BeginPass(QE::kEventMouseUp, QE::Vector2(21, 5));
        Field(content, true);
        EXPECT_EQ(QE::GUIUtility::get_hotControl(), 0);
    }

    // Shift moves the press's end and keeps the cursor; a drag moves the cursor.
    QE::GUIContent* content = Content("one two");
    Press(content, 21);
    EXPECT_EQ(Ends(Press(content, 46, 1, QE::kModifierShift)), std::make_pair(2, 5));
    BeginPass(QE::kEventMouseUp);
    Field(content);
    Press(content, 1);
    BeginPass(QE::kEventMouseDrag, QE::Vector2(46, 5));
    EXPECT_EQ(Ends(Field(content)), std::make_pair(5, 0));
    EXPECT_EQ(NativeEvent().type, QE::kEventUsed);
}

TEST_F(GUITextFieldDesktopScriptTest, TypedCharactersAreInsertedUnlessTabsStrayLineFeedsOrMissingFromTheFont)
{
    const struct
    {
        const char* what;
        uint16_t character, keyCode;
        int32_t modifiers;
        const char* text;
        bool marksInput;
    } typed[] = {
        {"a letter", u'x', 0, 0, "abx", true},
        {"a tab", u'\t', 9, 0, "ab", false},
        {"the tab key", 0, 9, 0, "ab", false},
        {"a line feed in one line", u'\n', 0, 0, "ab", false},
        {"one with Alt held", u'\n', 0, QE::kModifierAlt, "ab\n", true},
        {"a letter the font lacks", 0xE9, 0, 0, "ab", true},
    };
    for (const auto& t : typed)
    {
        SCOPED_TRACE(t.what);
        QE::GUIUtility::set_keyboardControl(0);
        QE::GUIContent* content = Content("ab");
        Press(content, 25); // the cursor after "ab"
        BeginPass(QE::kEventMouseUp);
        Field(content);
        m_Input->SetTextFieldInput(false);
        Type(content, t.character, t.keyCode, t.modifiers);
        EXPECT_EQ(Utf8(content->get_text()), t.text);
        EXPECT_EQ(m_Input->GetTextFieldInput(), t.marksInput);
        EXPECT_EQ(State().changed != 0, std::string(t.text) != "ab");
    }

    // An unfocused field neither edits nor marks text input.
    QE::GUIUtility::set_keyboardControl(0);
    QE::GUIContent* content = Content("ab");
    m_Input->SetTextFieldInput(false);
    Type(content, u'x');
    EXPECT_EQ(Utf8(content->get_text()), "ab");
    EXPECT_FALSE(m_Input->GetTextFieldInput());
}

TEST_F(GUITextFieldDesktopScriptTest, ACompositionReplacesTheSelectionWhenCharacterZeroArrives)
{
    QE::GUIContent* content = Content("abcd");
    Press(content, 11);
    Press(content, 31, 1, QE::kModifierShift); // selects "bc"
    for (const auto& [composition, text] : {std::pair{"", "abcd"}, {"ka", "ad"}})
    {
        SCOPED_TRACE(composition);
        m_Input->SetCompositionString(composition);
        QE::TextEditor* editor = Type(content, 0);
        EXPECT_EQ(NativeEvent().type, QE::kEventUsed);
        EXPECT_EQ(Utf8(content->get_text()), text);
        EXPECT_EQ(Ends(editor).first, 1);
    }
    m_Input->SetCompositionString("");
}
} // namespace
} // namespace IMGUIScriptTests
