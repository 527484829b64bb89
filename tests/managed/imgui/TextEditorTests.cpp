// The text editor from script code: indexes never between the halves of a
// surrogate pair, the word and run moves, collapsing and extending the
// selection (graphical moves measured with the fixed test font), and focus.
#include <string>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/TextEditor.h"
#include "tests/Modules/TextRendering/TextRenderingTestFonts.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

class TextEditorScriptTest : public IMGUIScriptTest
{
protected:
    void SetUp() override
    {
        IMGUIScriptTest::SetUp();
        m_Style = NamedStyle("field");
        static_cast<::GUIStyle*>(m_Style->m_Ptr)->m_Font = MakeFixedTestFont()->GetInstanceID();
    }
    // An editor of the text (UTF-16) with the cursor and anchor there, 300 x 100.
    QE::TextEditor* Editor(const std::u16string& text, int32_t cursor = 0, int32_t select = -1)
    {
        auto* editor = static_cast<QE::TextEditor*>(KavexObjectNew(gKavexClassSlot<QE::TextEditor>));
        editor->ctor();
        // An id without keyboard control: a move's focus check leaves the selection alone.
        editor->controlID = kUnfocusedID;
        KavexGCWriteBarrier(&editor->style, m_Style);
        editor->set_position(QE::Rect(0, 0, 300, 100));
        editor->set_text(KavexStringNewUTF16(text.data(), static_cast<int32_t>(text.size())));
        editor->set_cursorIndex(cursor);
        editor->set_selectIndex(select < 0 ? cursor : select);
        return editor;
    }
    static std::pair<int32_t, int32_t> Ends(QE::TextEditor* editor) { return {editor->get_cursorIndex(), editor->get_selectIndex()}; }

    static constexpr int32_t kUnfocusedID = 1000;
    QE::GUIStyle* m_Style = nullptr;
};

TEST_F(TextEditorScriptTest, NoOperationLeavesAnIndexBetweenTheHalvesOfASurrogatePair)
{
    BeginPass(QE::kEventKeyDown);
    const std::u16string text = u"a\U0001F600b\U0001F600";
    QE::TextEditor* editor = Editor(text, 1);
    editor->MoveRight();
    EXPECT_EQ(Ends(editor), std::make_pair(3, 3)) << "over both halves";
    editor->set_cursorIndex(2);
    EXPECT_EQ(editor->get_cursorIndex(), 3);

    const std::string saved = Utf8(QE::GUIUtility::get_systemCopyBuffer());
    for (int32_t operation = 0; operation <= QE::kSelectNone; ++operation)
    {
        for (int32_t start : {0, 1, 3, 4, 6})
        {
            for (int32_t anchor : {0, 3, 6})
            {
                editor = Editor(text, start, anchor);
                editor->PerformOperation(operation);
                EXPECT_TRUE(editor->IsValidCodePointIndex(editor->get_cursorIndex())) << operation << " from " << start << ", " << anchor;
                EXPECT_TRUE(editor->IsValidCodePointIndex(editor->get_selectIndex())) << operation << " from " << start << ", " << anchor;
            }
        }
    }
    QE::GUIUtility::set_systemCopyBuffer(Text(saved.c_str()));
}

TEST_F(TextEditorScriptTest, WordsAndRunsStopWhereTheCharacterClassChanges)
{
    const struct
    {
        const char16_t* text;
        const char* move;
        int32_t from;
        int32_t to;
    } cases[] = {
        {u"abc def", "word left", 7, 4},     {u"abc def", "word right", 0, 3},     {u"don't stop", "word right", 0, 5},
        {u"don't stop", "word left", 5, 0},  {u"abc  def", "next run", 0, 5},      {u"..a", "next run", 0, 2},
        {u".. a", "next run", 0, 3},         {u"..\ta", "next run", 0, 2},         {u"\tab", "next run", 0, 1},
        {u"abc  def", "previous run", 5, 0}, {u"ab..cd", "previous run", 4, 2},    {u"", "next run", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.move) + " from " + std::to_string(c.from));
        QE::TextEditor* editor = Editor(c.text, c.from);
        const std::string move = c.move;
        if (move == "word left")
            editor->MoveWordLeft();
        else if (move == "word right")
            editor->MoveWordRight();
        else if (move == "next run")
            editor->MoveToStartOfNextRun();
        else
            editor->MoveToStartOfPreviousRun();
        EXPECT_EQ(Ends(editor), std::make_pair(c.to, c.to));
    }
}

TEST_F(TextEditorScriptTest, VerticalMovesCollapseDownToTheSmallerEndAndUpToTheLarger)
{
    BeginPass(QE::kEventKeyDown);
    // Two lines of six letters: index 7 starts the second.
    QE::TextEditor* editor = Editor(u"abcdef\nabcdef", 2, 5);
    editor->MoveDown();
    EXPECT_EQ(Ends(editor), std::make_pair(9, 9)) << "from the start of the selection, one line down";
    editor = Editor(u"abcdef\nabcdef", 12, 9);
    editor->MoveUp();
    EXPECT_EQ(Ends(editor), std::make_pair(5, 5)) << "from its end, one line up";
}

TEST_F(TextEditorScriptTest, SelectionsGrowFromTheCursorAndKeepToTheirAnchor)
{
    BeginPass(QE::kEventKeyDown);
    // After a double-click selects a word, the first step left flips the ends.
    QE::TextEditor* editor = Editor(u"abc def", 5);
    editor->SelectCurrentWord();
    EXPECT_EQ(Ends(editor), std::make_pair(7, 4));
    editor->SelectLeft();
    EXPECT_EQ(Ends(editor), std::make_pair(3, 7));

    // A paragraph step from behind the anchor stops at it.
    editor = Editor(u"abcd\nef", 0, 2);
    editor->SelectParagraphForward();
    EXPECT_EQ(Ends(editor), std::make_pair(2, 2));
    editor = Editor(u"ab\ncd\nef", 0, 7);
    editor->SelectParagraphForward();
    EXPECT_EQ(Ends(editor), std::make_pair(2, 7));

    // A word step never crosses the anchor either.
    editor = Editor(u"abc def", 6, 5);
    editor->SelectWordLeft();
    EXPECT_EQ(Ends(editor), std::make_pair(5, 5));

    // Dragging by whole words from a double-click grows word by word.
    editor = Editor(u"one two three", 5);
    editor->MouseDragSelectsWholeWords(true);
    editor->SelectToPosition(QE::Vector2(115, 2)); // in "three"
    EXPECT_EQ(Ends(editor), std::make_pair(13, 4));

    // By paragraphs from the middle one (lines 12 pixels apart): forward from
    // its start to the end of the last, backward from its end to the start of the first.
    for (const auto& [y, ends] : {std::pair{26.0f, std::make_pair(8, 3)}, {2.0f, std::make_pair(0, 5)}})
    {
        editor = Editor(u"ab\ncd\nef", 4);
        editor->MouseDragSelectsWholeWords(true);
        editor->DblClickSnap(QE::kDragSnapParagraphs);
        editor->SelectToPosition(QE::Vector2(5, y));
        EXPECT_EQ(Ends(editor), ends) << y;
    }
}

TEST_F(TextEditorScriptTest, FocusSelectsASingleLineAllPutsAMultilineCursorAtTheStartAndLosingItResetsTheScroll)
{
    BeginPass(QE::kEventLayout);
    for (const auto& [multiline, ends] : {std::pair{false, std::make_pair(0, 5)}, {true, std::make_pair(0, 0)}})
    {
        QE::TextEditor* editor = Editor(u"hello", 3);
        editor->multiline = multiline;
        editor->controlID = 77;
        editor->scrollOffset = QE::Vector2(12, 4);
        QE::GUIUtility::set_keyboardControl(77);
        editor->OnDetectFocusChange();
        EXPECT_TRUE(editor->hasFocus);
        EXPECT_EQ(Ends(editor), ends) << multiline;
        QE::GUIUtility::set_keyboardControl(0);
        editor->OnDetectFocusChange();
        EXPECT_FALSE(editor->hasFocus);
        EXPECT_EQ(editor->scrollOffset.x, 0.0f);
        EXPECT_EQ(editor->scrollOffset.y, 0.0f);
    }
}
} // namespace
} // namespace IMGUIScriptTests
