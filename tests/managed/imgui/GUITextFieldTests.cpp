// The text field on this build's on-screen keyboard, from script code: a
// press opens the keyboard with the field's text (secure for a secret one)
// and takes focus from another field, and each Repaint takes the keyboard's
// text back, cut to the limit, until the keyboard is done.
#include "Classes/UI/Keyboard.h"
#include "PlatformDependent/iPhonePlayer/KeyboardShell.h"
#include <vector>
#include "managed/imgui/TextEditor.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

// Runs two text fields, one above the other, through DoTextField and plays the user by changing
// the event and the shell keyboard's text between passes. Fields draws both and stores their ids,
// by which a test then finds each field's TextEditor; focus, selection and the open keyboard are
// kept there from pass to pass. The first field has a limit of 5 characters, and the second can be
// given a secret. Keyboards seen on the way are held until TearDown, which destroys them before
// the delegate they work with.
class GUITextFieldScriptTest : public IMGUIScriptTest
{
protected:
    void SetUp() override
    {
        IMGUIScriptTest::SetUp();
        // Drops a delegate left by an earlier test, so no open keyboard or text carries over.
        KeyboardDelegate::DestroyForTests();
        m_Style = QE::GUIStyle::get_none();
    }
    void TearDown() override
    {
        // The order matters: destroying the keyboards calls managed code, so it has to come before
        // the delegate goes and before the base class tears down.
        DestroyKeyboards();
        KeyboardDelegate::DestroyForTests();
        IMGUIScriptTest::TearDown();
    }
    // Both fields' ids, requested in the same order every pass.
    void Fields(QE::GUIContent* first, QE::GUIContent* second, KavexString* secret = nullptr)
    {
        m_First = QE::GUIUtility::GetControlID(QE::kFocusKeyboard, m_FirstRect);
        QE::GUI::DoTextField(m_FirstRect, m_First, first, false, 5, m_Style);
        m_Second = QE::GUIUtility::GetControlID(QE::kFocusKeyboard, m_SecondRect);
        // With a null secret this is an ordinary field; otherwise the secret is the real text and
        // the asterisk is what gets drawn.
        QE::GUI::DoTextField(m_SecondRect, m_Second, second, false, -1, m_Style, secret, u'*');
        // Done after every pass because a later pass may clear the editor's reference, and the
        // keyboard could then no longer be found through it.
        HoldKeyboard(m_First);
        HoldKeyboard(m_Second);
    }
    // A dropped keyboard waits for the collector to free its native side;
    // the test's keyboards are held and destroyed at the end instead.
    void HoldKeyboard(int32_t id)
    {
        KavexObject* keyboard = QE::TextEditorOfControl(id)->keyboardOnScreen;
        if (!keyboard)
            return;
        // The same keyboard is met again on each pass while it stays open. Comparing targets keeps
        // one handle for it, so DestroyKeyboards does not destroy it twice.
        for (uint32_t handle : m_Keyboards)
        {
            if (KavexGCHandleGetTarget(handle) == keyboard)
                return;
        }
        m_Keyboards.push_back(KavexGCHandleNew(keyboard, false));
    }
    void DestroyKeyboards()
    {
        for (uint32_t handle : m_Keyboards)
        {
            KavexObject* keyboard = KavexGCHandleGetTarget(handle);
            // The method is looked up on the object's own class, and an exception raised while
            // destroying fails the test instead of passing unseen.
            EXPECT_EQ(CallManaged(ManagedMethod(KavexObjectGetClass(keyboard), "Destroy", 0), keyboard).exception, "");
            KavexGCHandleFree(handle);
        }
        m_Keyboards.clear();
    }

    const QE::Rect m_FirstRect{0, 0, 100, 20};
    // Starts 20 pixels below the end of the first rect, so a press at y 10 can hit only the first
    // field and one at y 50 only the second.
    const QE::Rect m_SecondRect{0, 40, 100, 20};
    QE::GUIStyle* m_Style = nullptr;
    int32_t m_First = 0;
    int32_t m_Second = 0;
    std::vector<uint32_t> m_Keyboards;
};

TEST_F(GUITextFieldScriptTest, APressOpensTheKeyboardWithTheTextAndTakesFocusFromTheOtherField)
{
    QE::GUIContent* first = Content("hello");
    // The content holds just the masked text. The real one travels separately as the secret, which
    // is how the test can tell which of the two the keyboard received.
    QE::GUIContent* second = Content("****");
    BeginPass(QE::kEventMouseDown, QE::Vector2(10, 10));
    Fields(first, second, Text("pass"));
    EXPECT_EQ(NativeEvent().type, QE::kEventUsed);
    EXPECT_EQ(QE::GUIUtility::get_hotControl(), m_First);
    EXPECT_EQ(QE::GUIUtility::get_keyboardControl(), m_First);
    EXPECT_EQ(QE::GUIHotTextField(), m_First);
    EXPECT_NE(QE::TextEditorOfControl(m_First)->keyboardOnScreen, nullptr);
    KeyboardShellConfiguration opened = GetKeyboardShellConfiguration();
    EXPECT_EQ(opened.text, "hello");
    EXPECT_FALSE(opened.secure);

    BeginPass(QE::kEventMouseDown, QE::Vector2(10, 50));
    Fields(first, second, Text("pass"));
    EXPECT_EQ(QE::GUIHotTextField(), m_Second);
    EXPECT_EQ(QE::GUIUtility::get_keyboardControl(), m_Second);
    EXPECT_EQ(QE::TextEditorOfControl(m_First)->keyboardOnScreen, nullptr) << "the other field's keyboard is dropped";
    EXPECT_NE(QE::TextEditorOfControl(m_Second)->keyboardOnScreen, nullptr);
    opened = GetKeyboardShellConfiguration();
    EXPECT_EQ(opened.text, "pass") << "a secret field opens with its secret";
    EXPECT_TRUE(opened.secure);
}

TEST_F(GUITextFieldScriptTest, EachRepaintTakesTheKeyboardsTextCutToTheLimitUntilTheKeyboardIsDone)
{
    QE::GUIContent* first = Content("ab");
    QE::GUIContent* second = Content("");
    BeginPass(QE::kEventMouseDown, QE::Vector2(10, 10));
    Fields(first, second);
    // Stands for typing on the keyboard. The field does not see it until the next Repaint, which
    // cuts the eight letters to "abcde".
    ShellKeyboardSetText("abcdefgh");

    BeginPass(QE::kEventRepaint);
    Fields(first, second);
    EXPECT_EQ(Utf8(first->get_text()), "abcde");
    EXPECT_EQ(State().changed, 0) << "still being edited";
    EXPECT_NE(QE::TextEditorOfControl(m_First)->keyboardOnScreen, nullptr);
    EXPECT_EQ(Utf8(second->get_text()), "") << "the other field has no keyboard";

    // Done is signalled before the last text is set, so the next Repaint has to take that text
    // first and only then let go of the keyboard. This is also the pass that reports the change.
    KeyboardDelegate::Instance().TextInputDone();
    ShellKeyboardSetText("xyz");
    BeginPass(QE::kEventRepaint);
    Fields(first, second);
    EXPECT_EQ(Utf8(first->get_text()), "xyz");
    EXPECT_EQ(State().changed, 1);
    EXPECT_EQ(QE::TextEditorOfControl(m_First)->keyboardOnScreen, nullptr);

    BeginPass(QE::kEventRepaint);
    // The shell still accepts text after the field has dropped its keyboard, so an unchanged "xyz"
    // shows that the field stopped reading.
    ShellKeyboardSetText("later");
    Fields(first, second);
    EXPECT_EQ(Utf8(first->get_text()), "xyz") << "a dropped keyboard is no longer read";
}

TEST_F(GUITextFieldScriptTest, TheFieldTakesFocusSelectingAllItsTextAndDrawsASecretMaskedWithoutChangingIt)
{
    QE::GUIContent* first = Content("focus");
    QE::GUIContent* second = Content("secret");
    BeginPass(QE::kEventMouseDown, QE::Vector2(10, 10));
    Fields(first, second);
    // Focus and selection are looked at one pass after the press. The selection runs from 0 to 5,
    // the length of "focus".
    BeginPass(QE::kEventLayout);
    Fields(first, second);
    QE::TextEditor* editor = QE::TextEditorOfControl(m_First);
    EXPECT_TRUE(editor->hasFocus);
    EXPECT_EQ(editor->get_cursorIndex(), 0);
    EXPECT_EQ(editor->get_selectIndex(), 5);
    EXPECT_EQ(editor->controlID, m_First);

    BeginPass(QE::kEventRepaint);
    Fields(first, second, Text("secret"));
    // The mask may stand in for the text only while drawing; the content must hold the real text
    // again when the call returns.
    EXPECT_EQ(Utf8(second->get_text()), "secret");
    EXPECT_FALSE(QE::TextEditorOfControl(m_Second)->hasFocus);
}

TEST_F(GUITextFieldScriptTest, TextFieldGivesBackTheTextOfItsSharedContent)
{
    InstallDefaultSkin();
    BeginPass(QE::kEventRepaint);
    QE::GUI::set_skin(nullptr);
    // No press came first, so there is no keyboard whose text could replace the argument.
    EXPECT_EQ(Utf8(QE::GUI::TextField(m_FirstRect, Text("kept"))), "kept");
}
} // namespace
} // namespace IMGUIScriptTests
