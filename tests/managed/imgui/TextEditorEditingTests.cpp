// The text editor's keys and editing from script code: the key table (this
// build's family-0 list, the family-1 list through the seam, CapsLock
// ignored), operations without a body, deletes by code point and run, the
// copy buffer, drawing an input-method composition and the scroll offset.
#include <string>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "PlatformDependent/iPhonePlayer/Pasteboard.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/TextEditor.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

// Counts how often the family is asked for, which shows when the key table is built.
int32_t gFamilyReads = 0;
int32_t gFamily = 0;

int32_t CountedFamily()
{
    ++gFamilyReads;
    return gFamily;
}

class TextEditorEditingScriptTest : public IMGUIScriptTest
{
protected:
    void SetUp() override
    {
        IMGUIScriptTest::SetUp();
        m_Style = NamedStyle("field");
        // The native style refers to its font by instance id, not by pointer.
        static_cast<::GUIStyle*>(m_Style->m_Ptr)->m_Font = MakeFixedTestFont()->GetInstanceID();
        // The pasteboard is shared beyond this fixture, so its text is kept here and put back in
        // TearDown.
        m_Pasteboard = GetPasteboardString();
        m_Input = NewRegisteredObject<InputManager>();
        SetManagerAtIndex(kManagerInputManager, m_Input);
        ResetTimeManagerForTests(); // the drawn cursor blinks by the clock
    }
    void TearDown() override
    {
        // Removes the test's family function, so later tests get the build's own key table.
        QE::SetTextEditorFamilySource(nullptr);
        // The manager slot is emptied before the base class tears down the object model, so it
        // doesn't keep pointing at the input manager made here.
        SetManagerAtIndex(kManagerInputManager, nullptr);
        ResetTimeManagerForTests();
        SetPasteboardString(m_Pasteboard);
        IMGUIScriptTest::TearDown();
    }
    // Makes a new editor on a field of 300 by 40. A negative select means no selection: both ends
    // sit at the cursor.
    QE::TextEditor* Editor(const std::u16string& text, int32_t cursor = 0, int32_t select = -1)
    {
        auto* editor = static_cast<QE::TextEditor*>(KavexObjectNew(gKavexClassSlot<QE::TextEditor>));
        editor->ctor();
        KavexGCWriteBarrier(&editor->style, m_Style);
        editor->set_position(QE::Rect(0, 0, 300, 40));
        // The text goes in before the two indices, which are positions in it counted in UTF-16
        // units.
        editor->set_text(KavexStringNewUTF16(text.data(), static_cast<int32_t>(text.size())));
        editor->set_cursorIndex(cursor);
        editor->set_selectIndex(select < 0 ? cursor : select);
        return editor;
    }
    // Cursor first, then the selection's other end; the pair isn't sorted, so it also shows the
    // direction of a selection.
    static std::pair<int32_t, int32_t> Ends(QE::TextEditor* editor) { return {editor->get_cursorIndex(), editor->get_selectIndex()}; }
    static std::u16string Units(KavexString* text) { return std::u16string(text->m_Chars, size_t(text->m_Length)); }
    // Whether the key string's event is bound, and the ends it leaves in "abc def" from 5.
    static bool Press(QE::TextEditor* editor, const char* key)
    {
        // The key goes to the editor as an event of its own, apart from the event of the current
        // pass.
        return editor->HandleKeyEvent(QE::Event::KeyboardEvent(Text(key)));
    }

    QE::GUIStyle* m_Style = nullptr;
    core::string m_Pasteboard;
    InputManager* m_Input = nullptr;
};

TEST_F(TextEditorEditingScriptTest, TheKeyTableIsBuiltOnceFromThisFamilysListAndMatchesWithCapsLockOn)
{
    BeginPass(QE::kEventKeyDown);
    gFamilyReads = 0;
    gFamily = 0;
    QE::SetTextEditorFamilySource(&CountedFamily);
    const struct
    {
        int32_t family;
        const char* key;
        // An unbound key must return false and leave the cursor at 5, as "%a" does in family 0 and
        // "home" in family 1.
        bool bound;
        // The same key can differ by family: "^a" selects everything, {0, 7}, in family 0, but
        // goes to the start, {0, 0}, in family 1. "#left" moves the cursor alone and so leaves a
        // selection, {4, 5}.
        std::pair<int32_t, int32_t> ends; // from cursor 5 in "abc def"
    } cases[] = {
        {0, "home", true, {0, 0}},  {0, "^a", true, {0, 7}},    {0, "%a", false, {5, 5}}, {0, "^left", true, {4, 4}},
        {0, "#left", true, {4, 5}}, {1, "^a", true, {0, 0}},    {1, "%a", true, {0, 7}},  {1, "&left", true, {4, 4}},
        {1, "home", false, {5, 5}}, {1, "^e", true, {7, 7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + " " + c.key);
        // The cases are grouped by family, so this switch happens once and the table is built
        // twice in all.
        if (c.family != gFamily)
        {
            gFamily = c.family;
            // Setting the source again, even to the same function, makes the next key build a new
            // table; changing gFamily alone would leave the old family's keys in force.
            QE::SetTextEditorFamilySource(&CountedFamily);
        }
        QE::TextEditor* editor = Editor(u"abc def", 5);
        EXPECT_EQ(Press(editor, c.key), c.bound);
        EXPECT_EQ(Ends(editor), c.ends);
    }
    EXPECT_EQ(gFamilyReads, 2) << "read once per table";

    QE::SetTextEditorFamilySource(nullptr);
    QE::Event* left = QE::Event::KeyboardEvent(Text("left"));
    // CapsLock is added to the event's existing modifiers, so the key differs from the table's
    // entry by that bit alone.
    left->set_modifiers(left->get_modifiers() | QE::kModifierCapsLock);
    QE::TextEditor* editor = Editor(u"abc def", 5);
    EXPECT_TRUE(editor->HandleKeyEvent(left));
    EXPECT_EQ(Ends(editor), std::make_pair(4, 4));
    EXPECT_NE(left->get_modifiers() & QE::kModifierCapsLock, 0) << "the event keeps its CapsLock";
}

TEST_F(TextEditorEditingScriptTest, OperationValuesWithoutAnOperationLogAndChangeNothing)
{
    BeginPass(QE::kEventKeyDown);
    // A new editor and a new log capture per value, so the count of one message belongs to this
    // operation.
    for (int32_t operation : {8, 9, 24, 25, 46, -1})
    {
        QE::TextEditor* editor = Editor(u"abc def", 5, 2);
        ScopedLogCapture capture;
        EXPECT_FALSE(editor->PerformOperation(operation)) << operation;
        EXPECT_EQ(capture.Count(), 1u) << operation;
        // The selection runs backwards, from 5 to 2, so a change that merely collapsed or
        // reordered it would show too.
        EXPECT_EQ(Ends(editor), std::make_pair(5, 2)) << operation;
        EXPECT_EQ(Units(editor->get_text()), u"abc def") << operation;
    }
}

TEST_F(TextEditorEditingScriptTest, DeletesTakeWholeCodePointsRunsAndSelectionsAndSayWhetherTheTextChanged)
{
    BeginPass(QE::kEventKeyDown);
    const struct
    {
        const char* what;
        const char16_t* text;
        // Positions are UTF-16 units: the emoji takes two, so the text of the first case is 3 long
        // and one backspace goes from 3 to 1.
        int32_t cursor, select;
        int32_t operation;
        // A selection is deleted in place of the run: word forward at the end has nothing to take
        // and returns false, but with 4 to 7 selected it removes "def" and returns true.
        bool changed;
        const char16_t* after;
        // Word forward from 0 also takes the space after "abc" and leaves "def". Line back from 5
        // in "ab\ncd" stops at 3, just after the break, and at 3 it does nothing.
        int32_t cursorAfter;
    } cases[] = {
        {"backspace after a surrogate pair", u"a\U0001F600", 3, 3, QE::kBackspace, true, u"a", 1},
        {"delete before one", u"\U0001F600b", 0, 0, QE::kDelete, true, u"b", 0},
        {"word forward at the end", u"abc def", 7, 7, QE::kDeleteWordForward, false, u"abc def", 7},
        {"word forward with a selection at the end", u"abc def", 7, 4, QE::kDeleteWordForward, true, u"abc ", 4},
        {"word forward", u"abc def", 0, 0, QE::kDeleteWordForward, true, u"def", 0},
        {"word back", u"abc def", 7, 7, QE::kDeleteWordBack, true, u"abc ", 4},
        {"line back", u"ab\ncd", 5, 5, QE::kDeleteLineBack, true, u"ab\n", 3},
        {"line back at a line's start", u"ab\ncd", 3, 3, QE::kDeleteLineBack, false, u"ab\ncd", 3},
        {"backspace at the start", u"ab", 0, 0, QE::kBackspace, false, u"ab", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QE::TextEditor* editor = Editor(c.text, c.cursor, c.select);
        EXPECT_EQ(editor->PerformOperation(c.operation), c.changed);
        EXPECT_EQ(Units(editor->get_text()), c.after);
        EXPECT_EQ(editor->get_cursorIndex(), c.cursorAfter);
    }
}

TEST_F(TextEditorEditingScriptTest, CutCopiesTheRenderedSelectionAndASingleLinePasteTurnsLineBreaksIntoSpaces)
{
    BeginPass(QE::kEventKeyDown);
    // The cursor is before the selection's other end, so cutting must work on a selection made
    // backwards.
    QE::TextEditor* editor = Editor(u"hello world", 0, 5);
    EXPECT_TRUE(editor->PerformOperation(QE::kCut));
    EXPECT_EQ(GetPasteboardString(), core::string("hello"));
    EXPECT_EQ(Units(editor->get_text()), u" world");

    // The pasted text replaces the selected "xy". On a single line "\r\n" becomes one space, not
    // two, while a multiline editor keeps the three kinds of break unchanged.
    for (const auto& [multiline, pasted] : {std::pair{false, u"[a b c d]"}, {true, u"[a\nb\rc\r\nd]"}})
    {
        SetPasteboardString(core::string("a\nb\rc\r\nd"));
        editor = Editor(u"[xy]", 1, 3);
        editor->multiline = multiline;
        EXPECT_TRUE(editor->PerformOperation(QE::kPaste));
        EXPECT_EQ(Units(editor->get_text()), pasted) << multiline;
    }
    // With nothing to paste the operation returns false and must not delete the selection first.
    SetPasteboardString(core::string());
    editor = Editor(u"[xy]", 1, 3);
    EXPECT_FALSE(editor->PerformOperation(QE::kPaste));
    EXPECT_EQ(Units(editor->get_text()), u"[xy]");
}

TEST_F(TextEditorEditingScriptTest, AComposingInputMethodIsDrawnInPlaceOfTheSelectionAndLeavesTheTextAsItWas)
{
    InstallDefaultSkin();
    BeginPass(QE::kEventRepaint);
    QE::GUI::set_skin(nullptr);
    m_Input->SetCompositionString("ka");
    // Both directions give the same drawing: "bc" in "abcd" is replaced by "ka", so "akad" is
    // drawn with the ends at 1 and 1 + 2 = 3.
    for (const auto& [cursor, select] : {std::pair{1, 3}, {3, 1}})
    {
        ClearDrawnStyles();
        QE::TextEditor* editor = Editor(u"abcd", cursor, select);
        editor->DrawCursor(editor->get_text());
        ASSERT_EQ(DrawnSelections().size(), 1u);
        // Refers into the live list, which holds as long as nothing is drawn or cleared before the
        // checks below.
        const DrawnSelection& drawn = DrawnSelections()[0];
        EXPECT_EQ(drawn.text, "akad") << cursor;
        EXPECT_EQ(drawn.first, 1);
        EXPECT_EQ(drawn.last, 3) << "the selection covers the composition";
        EXPECT_TRUE(drawn.composition);
        EXPECT_EQ(Units(editor->get_text()), u"abcd");
    }
    // Without a composition the ordinary selection is drawn, with its ends in cursor order, 3 and
    // then 1.
    m_Input->SetCompositionString("");
    ClearDrawnStyles();
    QE::TextEditor* editor = Editor(u"abcd", 3, 1);
    editor->DrawCursor(editor->get_text());
    ASSERT_EQ(DrawnSelections().size(), 1u);
    EXPECT_EQ(DrawnSelections()[0].text, "abcd");
    EXPECT_EQ(DrawnSelections()[0].first, 3);
    EXPECT_EQ(DrawnSelections()[0].last, 1);
    EXPECT_FALSE(DrawnSelections()[0].composition);
}

TEST_F(TextEditorEditingScriptTest, ATextNarrowerThanTheFieldNeverScrollsSideways)
{
    BeginPass(QE::kEventKeyDown);
    QE::TextEditor* editor = Editor(u"short", 5);
    // Starts from a leftover offset of 40, so the zero below has to come from the update and not
    // from a new editor's default.
    editor->scrollOffset = QE::Vector2(40, 0);
    editor->PerformOperation(QE::kMoveTextEnd);
    editor->UpdateScrollOffset();
    EXPECT_EQ(editor->scrollOffset.x, 0.0f);

    // A longer one scrolls its cursor into view.
    editor = Editor(std::u16string(60, u'w'), 0);
    editor->PerformOperation(QE::kMoveTextEnd);
    editor->UpdateScrollOffset();
    // Checks just that it scrolled, since the exact offset depends on the font's width.
    EXPECT_GT(editor->scrollOffset.x, 0.0f);
}
} // namespace
} // namespace IMGUIScriptTests
