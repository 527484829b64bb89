// The input field's content-type presets, its text setter and the
// character validation rules.
#include <gtest/gtest.h>
#include "tests/managed/ui/controls/InputFieldTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

TEST_F(InputFieldTest, AContentTypeSetsItsPresetAndALaterChangeMakesItCustomUnlessStandard)
{
    // Each row gives what the preset must leave behind. Standard and Autocorrected expect the
    // multi-line mode set beforehand because they do not touch it; the others force a single line.
    const struct
    {
        int32_t type;
        int32_t lineMode;
        int32_t inputType;
        int32_t keyboard;
        int32_t validation;
    } presets[] = {
        {UI::kContentStandard, UI::kLineMultiNewline, UI::kInputStandard, 0, UI::kValidationNone},
        {UI::kContentAutocorrected, UI::kLineMultiNewline, UI::kInputAutoCorrect, 0, UI::kValidationNone},
        {UI::kContentIntegerNumber, UI::kLineSingle, UI::kInputStandard, 4, UI::kValidationInteger},
        {UI::kContentDecimalNumber, UI::kLineSingle, UI::kInputStandard, 2, UI::kValidationDecimal},
        {UI::kContentAlphanumeric, UI::kLineSingle, UI::kInputStandard, 1, UI::kValidationAlphanumeric},
        {UI::kContentPersonName, UI::kLineSingle, UI::kInputStandard, 6, UI::kValidationPersonName},
        {UI::kContentEmailAddress, UI::kLineSingle, UI::kInputStandard, 7, UI::kValidationEmailAddress},
        {UI::kContentPassword, UI::kLineSingle, UI::kInputPassword, 0, UI::kValidationNone},
        {UI::kContentPin, UI::kLineSingle, UI::kInputPassword, 4, UI::kValidationInteger},
    };
    for (const auto& p : presets)
    {
        SCOPED_TRACE(p.type);
        UI::InputField* field = NewField();
        // Starting from a multi-line mode shows that a row's single line is the work of the
        // preset.
        field->set_lineMode(UI::kLineMultiNewline);
        field->set_contentType(p.type);
        EXPECT_EQ(field->get_lineMode(), p.lineMode);
        EXPECT_EQ(field->get_inputType(), p.inputType);
        EXPECT_EQ(field->get_keyboardType(), p.keyboard);
        EXPECT_EQ(field->get_validation(), p.validation);
        // The text component follows the line mode: 0 for multi-line, 1 for a single line.
        EXPECT_EQ(field->m_TextComponent->get_horizontalOverflow(), field->get_isMultiLine() ? 0 : 1);
        // This mode differs from what each preset leaves, so every row sees a real change. Only
        // Standard and Autocorrected tolerate it and keep their type.
        field->set_lineMode(UI::kLineMultiSubmit);
        const bool keeps = p.type == UI::kContentStandard || p.type == UI::kContentAutocorrected;
        EXPECT_EQ(field->get_contentType(), keeps ? p.type : UI::kContentCustom);
    }
    UI::InputField* field = NewField();
    // Setting the validation directly makes the type custom as well.
    field->set_validation(UI::kValidationAlphanumeric);
    EXPECT_EQ(field->get_contentType(), UI::kContentCustom);
}

TEST_F(InputFieldTest, SetTextCleansValidatesOrCutsTheValueAndKeepsThePositionsInside)
{
    // The first row, character by character: a is refused, 1 is taken, the minus would now stand
    // at 1 and not 0 and is refused, 2 is taken, giving 12. The caret at 5 is then pulled back to
    // the new length, 2; in the last row the value is 5 long and the caret stays.
    const struct
    {
        const char* what;
        int32_t validation;
        int32_t limit;
        int32_t lineMode;
        const char* value;
        const char* stored;
        int32_t caretAfter; // with the caret at 5 before
    } cases[] = {
        {"integer: the minus is no longer at 0", UI::kValidationInteger, 0, UI::kLineSingle, "a1-2", "12", 2},
        {"limit without validation", UI::kValidationNone, 3, UI::kLineSingle, "abcdef", "abc", 3},
        {"limit with validation", UI::kValidationAlphanumeric, 2, UI::kLineSingle, "ab!cd", "ab", 2},
        {"single line loses line breaks", UI::kValidationNone, 0, UI::kLineSingle, "ab\ncd\r", "abcd", 4},
        {"multi-line keeps them", UI::kValidationNone, 0, UI::kLineMultiNewline, "ab\ncd", "ab\ncd", 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        UI::InputField* field = NewField();
        field->set_lineMode(c.lineMode);
        // Ten digits are stored before the validation and the limit are set, so the caret can
        // stand at 5 in every row.
        field->SetTextWithoutNotify(KavexStringNew("0123456789"));
        field->set_caretIndex(5);
        field->set_validation(c.validation);
        field->set_characterLimit(c.limit);
        // Drops whatever the preparation logged, so the log below holds the one set_text.
        UIEventLog().clear();
        field->set_text(KavexStringNew(c.value));
        EXPECT_EQ(TextOf(field), c.stored);
        EXPECT_EQ(field->get_caretIndex(), c.caretAfter);
        // The notification carries the stored text and not the one passed in.
        EXPECT_EQ(UIEventLog(), (std::vector<std::string>{std::string("value ") + c.stored}));
    }
    UI::InputField* field = NewField();
    // A negative limit becomes 0, which in the rows above means no limit.
    field->set_characterLimit(-5);
    EXPECT_EQ(field->get_characterLimit(), 0);
    UIEventLog().clear();
    field->set_text(KavexStringNew(""));
    EXPECT_TRUE(UIEventLog().empty()) << "the same value notifies nothing";
}

TEST_F(InputFieldTest, ValidationAcceptsChangesOrRefusesEachCharacterByItsRule)
{
    // The typed character is offered for insertion at index into text; the result is the character
    // to insert, perhaps changed, or 0 for a refusal. The name rule shows all three: H after Jo
    // becomes h, N after an apostrophe stays N, and a second space gives 0.
    const struct
    {
        const char* what;
        int32_t validation;
        const char* text;
        int32_t index;
        char16_t typed;
        char16_t result;
    } cases[] = {
        {"integer digit", UI::kValidationInteger, "12", 2, u'3', u'3'},
        {"integer full stop", UI::kValidationInteger, "12", 2, u'.', 0},
        {"integer minus at 0", UI::kValidationInteger, "12", 0, u'-', u'-'},
        {"integer before a leading minus", UI::kValidationInteger, "-12", 0, u'5', 0},
        {"decimal comma after a full stop", UI::kValidationDecimal, "1.5", 3, u',', 0},
        {"decimal comma into digits", UI::kValidationDecimal, "15", 2, u',', u','},
        {"decimal letter", UI::kValidationDecimal, "15", 2, u'x', 0},
        {"alphanumeric", UI::kValidationAlphanumeric, "ab", 2, u'Z', u'Z'},
        {"alphanumeric space", UI::kValidationAlphanumeric, "ab", 2, u' ', 0},
        {"name: lower case at 0", UI::kValidationPersonName, "", 0, u'a', u'A'},
        {"name: upper after lower", UI::kValidationPersonName, "Jo", 2, u'H', u'h'},
        {"name: upper after an apostrophe", UI::kValidationPersonName, "O'", 2, u'N', u'N'},
        {"name: lower after a space", UI::kValidationPersonName, "Ann ", 4, u'b', u'B'},
        {"name: a second space", UI::kValidationPersonName, "Ann ", 4, u' ', 0},
        {"name: space at 0", UI::kValidationPersonName, "", 0, u' ', 0},
        {"name: a second apostrophe", UI::kValidationPersonName, "O'Ne", 4, u'\'', 0},
        {"name: digit", UI::kValidationPersonName, "Ann", 3, u'1', 0},
        {"e-mail: first at sign", UI::kValidationEmailAddress, "me", 2, u'@', u'@'},
        {"e-mail: second at sign", UI::kValidationEmailAddress, "me@x", 4, u'@', 0},
        {"e-mail: full stop after a full stop", UI::kValidationEmailAddress, "me@x.", 5, u'.', 0},
        {"e-mail: full stop after a letter", UI::kValidationEmailAddress, "me@x", 4, u'.', u'.'},
        {"e-mail: special character", UI::kValidationEmailAddress, "me", 2, u'+', u'+'},
        {"e-mail: space", UI::kValidationEmailAddress, "me", 2, u' ', 0},
    };
    // One field serves all rows, because Validate gets the text and index as arguments and only
    // the rule changes.
    UI::InputField* field = NewField();
    for (const auto& c : cases)
    {
        // The rule is written straight to the field, so the setter's switch to a custom content
        // type stays out of the test.
        field->m_Validation = c.validation;
        EXPECT_EQ(int(field->Validate(KavexStringNew(c.text), c.index, c.typed)), int(c.result)) << c.what;
    }
    SetEnabled(field, false);
    field->m_Validation = UI::kValidationInteger;
    // The integer rule would turn x into 0; getting x back shows that the rule was skipped.
    EXPECT_EQ(int(field->Validate(KavexStringNew("12"), 2, u'x')), int(u'x')) << "a disabled field validates nothing";
}
} // namespace UITests
