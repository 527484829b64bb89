// An input field on this build's touch keyboard: what activation opens it
// with, the keyboard's text merged each frame (typed and pasted text
// ignored), a cancel, a line feed that submits, a read-only field, the
// selection in both directions, and no caret object while the keyboard
// shows the text.
#include <gtest/gtest.h>
#include "Classes/UI/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/KeyboardShell.h"
#include "Runtime/Input/KeyboardOnScreen.h"
#include "managed/CoreModule/CoreTouchScreenKeyboard.h"
#include "tests/managed/ui/controls/InputFieldTestSupport.h"

namespace UITests
{
namespace UI = QuarnEngine::UI;

// The base fixture forces the key path; this one lets the platform choose, so a focused field
// opens a keyboard. Tests change that keyboard through the shell calls, and the field takes the
// change up on its next UpdateFrame. The handles in m_Keyboards keep each held keyboard reachable
// until TearDown destroys its native record.
class InputFieldKeyboardTest : public InputFieldTest
{
protected:
    void SetUp() override
    {
        // Runs first because it sets the override to 0; called later, it would undo the -1 below
        // and put the fields back on the key path.
        InputFieldTest::SetUp();
        KeyboardDelegate::DestroyForTests();
        UI::InputField::s_TouchKeyboardSupportOverride = -1; // the platform's own answer
    }
    void TearDown() override
    {
        // The native records go now, not with a collection after the run.
        static KavexMethod* destroy = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<QuarnEngine::TouchScreenKeyboard>, "Destroy", 0);
        for (uint32_t handle : m_Keyboards)
        {
            QuarnEngine::CoreInvokeOrRaise(destroy, KavexGCHandleGetTarget(handle), nullptr);
            // Freed only after Destroy has run, since the handle is what leads to the keyboard.
            KavexGCHandleFree(handle);
        }
        m_Keyboards.clear();
        KeyboardDelegate::DestroyForTests();
        InputFieldTest::TearDown();
    }
    // Keeps the field's open keyboard for the teardown.
    void Hold(UI::InputField* field)
    {
        // The handle outlasts the field's own reference, which a cancel clears. A field with no
        // keyboard adds nothing.
        if (field->get_keyboard())
            m_Keyboards.push_back(KavexGCHandleNew(field->get_keyboard(), false));
    }
    // A field editing "start" on the keyboard, nothing logged.
    UI::InputField* KeyboardField(int32_t lineMode = UI::kLineSingle)
    {
        UI::InputField* field = NewField();
        field->set_lineMode(lineMode);
        field->SetTextWithoutNotify(KavexStringNew("start"));
        // The text is set before this because the keyboard opens with it, and Hold follows because
        // only now is there a keyboard to hold.
        Focus(field);
        Hold(field);
        UIEventLog().clear();
        return field;
    }
    static KeyboardOnScreen* Record(UI::InputField* field)
    {
        // Needs an open keyboard: neither pointer is checked for null.
        return static_cast<KeyboardOnScreen*>(field->get_keyboard()->m_NativePtr);
    }

    std::vector<uint32_t> m_Keyboards;
};

TEST_F(InputFieldKeyboardTest, ActivatingOpensTheKeyboardWithTheFieldsOptions)
{
    ASSERT_TRUE(UI::InputFieldKeyboard::Supported()) << "this build reports a platform with the keyboard";
    // Among these rows autocorrected content alone turns autocorrection on, the newline mode alone
    // gives multiline, and the pin alone is secure.
    const struct
    {
        int32_t contentType;
        int32_t lineMode;
        int32_t kind;
        bool autocorrection, multiline, secure;
    } cases[] = {
        {UI::kContentStandard, UI::kLineSingle, 0, false, false, false},
        {UI::kContentAutocorrected, UI::kLineMultiNewline, 0, true, true, false},
        {UI::kContentPin, UI::kLineSingle, 4, false, false, true},
        {UI::kContentEmailAddress, UI::kLineSingle, 7, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.contentType);
        UI::InputField* field = NewField();
        field->set_lineMode(c.lineMode);
        field->set_contentType(c.contentType);
        field->set_characterLimit(12);
        // Four digits suit the pin row too and stay under the limit of 12, so all rows can expect
        // the same text and a caret at 4.
        field->SetTextWithoutNotify(KavexStringNew("1234"));
        Focus(field);
        Hold(field);
        ASSERT_NE(field->get_keyboard(), nullptr);
        const KeyboardOnScreen* record = Record(field);
        EXPECT_EQ(record->GetKeyboardType(), c.kind);
        EXPECT_EQ(record->GetAutocorrection(), c.autocorrection);
        EXPECT_EQ(record->GetMultiline(), c.multiline);
        EXPECT_EQ(record->GetSecure(), c.secure);
        EXPECT_EQ(record->GetCharacterLimit(), 12);
        EXPECT_EQ(GetKeyboardShellConfiguration().text, "1234");
        EXPECT_EQ(field->get_caretIndex(), 4) << "the caret goes to the end";
        // Ends editing before the next row focuses a field of its own.
        field->DeactivateInputField();
    }
}

TEST_F(InputFieldKeyboardTest, TypedAndPastedTextIsIgnoredAndTheKeyboardsTextIsMergedValidated)
{
    UI::InputField* field = KeyboardField();
    // Set after the text, so "start" stays although it is no integer; the rule then acts on what
    // is merged.
    field->set_validation(UI::kValidationInteger);
    // Both "9" and "88" would pass as integers, so it is not the validation that keeps them out.
    Type(field, "9");
    field->AppendText(KavexStringNew("88"));
    EXPECT_EQ(TextOf(field), "start");
    ShellKeyboardSetText("a1b2");
    field->UpdateFrame();
    // Characters are checked one by one: a and b fall out, 1 and 2 stay. The whole merge sends one
    // value event.
    EXPECT_EQ(TextOf(field), "12");
    EXPECT_EQ(ShellKeyboardGetText(), "12") << "the keyboard is given the merged text";
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"value 12"}));
    EXPECT_TRUE(field->get_isFocused());
}

TEST_F(InputFieldKeyboardTest, ACancelledKeyboardRestoresTheTextAndEndsEditing)
{
    UI::InputField* field = KeyboardField();
    ShellKeyboardSetText("changed");
    // Merges "changed" first, so that the cancel has an edit to undo.
    field->UpdateFrame();
    KeyboardDelegate::Instance().TextInputCancel();
    field->UpdateFrame();
    EXPECT_FALSE(field->get_isFocused());
    EXPECT_TRUE(field->get_wasCanceled());
    EXPECT_EQ(TextOf(field), "start");
    // Just the last entry is compared, as the merge has already logged a value event.
    EXPECT_EQ(UIEventLog().back(), "end start");
    EXPECT_EQ(field->get_keyboard(), nullptr);
}

TEST_F(InputFieldKeyboardTest, ALineFeedFromTheKeyboardSubmitsAMultiLineSubmitField)
{
    UI::InputField* field = KeyboardField(UI::kLineMultiSubmit);
    ShellKeyboardSetText("ab\ncd");
    field->UpdateFrame();
    EXPECT_FALSE(field->get_isFocused());
    // The merge stops at the line feed, so "cd" is dropped. Editing ends there without a value
    // event, although the text is no longer "start".
    EXPECT_EQ(TextOf(field), "ab");
    EXPECT_EQ(ShellKeyboardGetText(), "ab");
    EXPECT_EQ(UIEventLog(), (std::vector<std::string>{"end ab"}));
}

TEST_F(InputFieldKeyboardTest, AReadOnlyFieldPushesItsTextBackToTheKeyboard)
{
    UI::InputField* field = KeyboardField();
    // Set once the keyboard is open, so there is one whose text can differ from the field's.
    field->set_readOnly(true);
    ShellKeyboardSetText("changed");
    field->UpdateFrame();
    EXPECT_EQ(ShellKeyboardGetText(), "start");
    EXPECT_EQ(TextOf(field), "start");
    EXPECT_TRUE(UIEventLog().empty());
}

TEST_F(InputFieldKeyboardTest, TheSelectionFollowsTheKeyboardOrIsGivenToIt)
{
    UI::InputField* field = KeyboardField();
    // Set by hand so that both directions run whatever the keyboard reports for itself.
    field->get_keyboard()->m_CanGetSelection = true;
    field->get_keyboard()->m_CanSetSelection = true;
    ShellKeyboardSetSelection(1, 3);
    field->UpdateFrame();
    EXPECT_EQ(field->get_anchorIndex(), 1);
    // Location 1 plus length 3 puts the focus at 4.
    EXPECT_EQ(field->get_focusIndex(), 4);

    // Hiding its own text, the keyboard takes the field's selection, a backward one forwards.
    field->set_hideMobileInput(true);
    field->set_anchorIndex(4);
    field->set_focusIndex(2);
    field->UpdateFrame();
    int location = 0, length = 0;
    ShellKeyboardGetSelection(location, length);
    // Anchor 4 and focus 2 become the lower index, 2, and the distance between them, 2.
    EXPECT_EQ(location, 2);
    EXPECT_EQ(length, 2);
}

TEST_F(InputFieldKeyboardTest, NoCaretObjectIsMadeWhileTheKeyboardShowsTheText)
{
    UI::InputField* field = KeyboardField();
    field->Rebuild(UI::kCanvasUpdateLatePreRender);
    EXPECT_EQ(field->m_CaretRenderer, nullptr);
    // The one child is the text object from NewField; a caret object would be a second.
    EXPECT_EQ(NativeRectOf(ObjectOf(field)).GetChildrenCount(), 1);
}
} // namespace UITests
