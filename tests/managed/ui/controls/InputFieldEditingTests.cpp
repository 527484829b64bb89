// Editing an input field through key events: what Return and Escape end,
// copying a password, caret and selection moves, the length bounds, the
// characters a single-line field drops, the limit, and editing while an
// input method composes.
#include <gtest/gtest.h>
#include "managed/imgui/GUIUtility.h"
#include "managed/ui/controls/InputFieldSupport.h"
#include "tests/managed/ui/controls/InputFieldTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

using namespace InputKeys;

TEST_F(InputFieldTest, ReturnAndEscapeEndEditingByLineModeAndEscapeRestoresTheText)
{
    const struct
    {
        const char* what;
        int32_t lineMode;
        int32_t key;
        bool focusedAfter;
        const char* text;
        std::vector<std::string> log;
    } cases[] = {
        {"return, single line", UI::kLineSingle, kReturn, false, "abX", {"value abX", "end abX"}},
        {"return, multi-line submit", UI::kLineMultiSubmit, kReturn, false, "abX", {"value abX", "end abX"}},
        {"return, multi-line newline", UI::kLineMultiNewline, kReturn, true, "abX\n", {"value abX", "value abX\n"}},
        {"escape", UI::kLineSingle, kEscape, false, "ab", {"value abX", "value ab", "end ab"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        UI::InputField* field = NewField();
        field->set_lineMode(c.lineMode);
        field->SetTextWithoutNotify(KavexStringNew("ab"));
        Focus(field);
        field->MoveTextEnd(false);
        UIEventLog().clear();
        Type(field, "X");
        Key(field, c.key, c.key == kReturn ? u'\r' : 0);
        EXPECT_EQ(field->get_isFocused(), c.focusedAfter);
        EXPECT_EQ(field->get_wasCanceled(), c.key == kEscape);
        EXPECT_EQ(TextOf(field), c.text);
        EXPECT_EQ(UIEventLog(), c.log);
    }
}

TEST_F(InputFieldTest, ControlCCopiesTheSelectionButAPasswordFieldEmptiesTheClipboard)
{
    for (const int32_t inputType : {UI::kInputStandard, UI::kInputPassword})
    {
        SCOPED_TRACE(inputType);
        QuarnEngine::GUIUtility::set_systemCopyBuffer(KavexStringNew("before"));
        UI::InputField* field = FocusedField("secret", 0);
        field->set_inputType(inputType);
        field->set_focusIndex(3);
        Key(field, kKeyC, u'c', kControl);
        EXPECT_EQ(Utf8(QuarnEngine::GUIUtility::get_systemCopyBuffer()), inputType == UI::kInputPassword ? "" : "sec");
        EXPECT_EQ(TextOf(field), "secret") << "the letter is not typed";
    }
}

TEST_F(InputFieldTest, ArrowsMoveOrExtendTheSelectionAndHomeGoesToTheStart)
{
    const struct
    {
        const char* what;
        int32_t anchor, focus;
        int32_t key, modifiers;
        int32_t anchorAfter, focusAfter;
    } cases[] = {
        {"shift+left from a caret", 5, 5, kLeft, kShift, 5, 4},
        {"left on a selection collapses to its start", 2, 6, kLeft, 0, 2, 2},
        {"right on a selection collapses to its end", 6, 2, kRight, 0, 6, 6},
        {"control+left from a word start to the one before", 8, 8, kLeft, kControl, 4, 4},
        {"control+right to the next word", 1, 1, kRight, kControl, 4, 4},
        {"left at 0 stays", 0, 0, kLeft, 0, 0, 0},
        {"shift+home", 5, 5, kHome, kShift, 5, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        UI::InputField* field = FocusedField("one two three");
        field->set_anchorIndex(c.anchor);
        field->set_focusIndex(c.focus);
        Key(field, c.key, 0, c.modifiers);
        EXPECT_EQ(field->get_anchorIndex(), c.anchorAfter);
        EXPECT_EQ(field->get_focusIndex(), c.focusAfter);
        EXPECT_TRUE(UIEventLog().empty());
    }
}

TEST_F(InputFieldTest, TypingKeepsToTheLengthBoundTheLimitAndTheSingleLineCharacters)
{
    UI::InputField* field = FocusedField("", 0);
    Key(field, kBackspace);
    EXPECT_TRUE(UIEventLog().empty()) << "backspace at 0 changes nothing";

    // Typing stops once the value holds 16382 characters.
    field->SetTextWithoutNotify(UI::InputFieldText::New(std::u16string(16381, u'a')));
    field->MoveTextEnd(false);
    Type(field, "bc");
    EXPECT_EQ(KavexStringGetLength(field->get_text()), 16382);

    // A single-line field drops tab, line feed and carriage return but takes 3 as a line feed.
    field = FocusedField("ab");
    for (const char16_t c : {u'\t', u'\n', u'\r', char16_t(3)})
        Key(field, 0, c);
    EXPECT_EQ(TextOf(field), "ab\n");

    // At the limit a one-character selection is replaced.
    field = FocusedField("abcd");
    field->set_characterLimit(4);
    field->set_anchorIndex(1);
    field->set_focusIndex(2);
    Type(field, "XY");
    EXPECT_EQ(TextOf(field), "aXcd");
}

// A composition's length moves the effective positions past the value's end:
// typing, deleting, selecting and copying still cut and insert inside the value.
TEST_F(InputFieldTest, EditingWhileAnInputMethodComposesStaysInsideTheValue)
{
    UI::InputField* field = FocusedField("abc");
    SetComposition("xyz");
    EXPECT_EQ(field->get_caretIndex(), 6);
    Type(field, "d");
    EXPECT_EQ(TextOf(field), "abcd");
    EXPECT_EQ(Shown(field), "abcdxyz") << "the label shows the composition at the caret";
    Key(field, kBackspace);
    EXPECT_EQ(TextOf(field), "abc");
    Key(field, kLeft, 0, kShift);
    EXPECT_LE(field->m_FocusPos, 3);

    // Selected, the composition's range lies past the value: nothing of it is cut.
    field->SelectAll();
    QuarnEngine::GUIUtility::set_systemCopyBuffer(KavexStringNew("before"));
    Key(field, kKeyC, u'c', kControl);
    EXPECT_EQ(Utf8(QuarnEngine::GUIUtility::get_systemCopyBuffer()), "");
    Key(field, kBackspace);
    EXPECT_EQ(TextOf(field), "abc");

    SetComposition("");
    field->SelectAll();
    Key(field, kKeyC, u'c', kControl);
    EXPECT_EQ(Utf8(QuarnEngine::GUIUtility::get_systemCopyBuffer()), "abc");
    Key(field, kBackspace);
    EXPECT_EQ(TextOf(field), "");
}
} // namespace UITests
