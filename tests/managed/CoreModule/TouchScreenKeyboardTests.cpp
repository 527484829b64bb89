// QuarnEngine.TouchScreenKeyboard as scripts use it: the short Open's
// defaults, the selection checks, Destroy freeing once, the answers of a
// keyboard without a view and the platform test.
#include <gtest/gtest.h>
#include "Runtime/Input/DeferredPlayerEvents.h"
#include "PlatformDependent/iPhonePlayer/KeyboardShell.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Input/KeyboardOnScreen.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace TouchScreenKeyboardTests
{
// Calls the managed TouchScreenKeyboard class by method name and compares its answers with the
// native record behind each object and with the keyboard shell. This struct carries a selection in
// and out of those calls, so its two integers have to match the managed range's layout. The
// fixture resets the shell and the deferred events around each test, as both are shared by the
// whole process. A test opens a keyboard with OpenShort, drives it through Call, and frees the
// native record with Destroy.
struct KeyboardRange
{
    int32_t start;
    int32_t length;
};

// Any method of that name and parameter count, externs included.
KavexMethod* KeyboardMethod(KavexClass* klass, const char* name, int32_t parameterCount)
{
    // The iterator starts at null and is advanced by each call; a null method ends the walk.
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0 && KavexMethodGetParamCount(method) == parameterCount)
            return method;
    }
    // Marks the test as failed but does not stop it, so the caller still receives null.
    ADD_FAILURE() << "no " << name << " with " << parameterCount << " parameters";
    return nullptr;
}

class TouchScreenKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        m_Class = KavexClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "TouchScreenKeyboard");
        ASSERT_NE(m_Class, nullptr);
        ResetKeyboardShellForTests();
        ResetDeferredPlayerEventsForTests();
    }
    void TearDown() override
    {
        ResetKeyboardShellForTests();
        ResetDeferredPlayerEventsForTests();
    }

    KavexObject* OpenShort(const char* text)
    {
        // The value arguments are passed by address, so these locals have to outlive the call.
        int32_t type = 3;
        bool autocorrection = true, multiline = false, secure = true;
        const ManagedCallResult result = CallManaged(ManagedMethod(m_Class, "Open", 5), nullptr,
                                                     {KavexStringNew(text), &type, &autocorrection, &multiline, &secure});
        EXPECT_EQ(result.exception, "");
        return result.value;
    }
    static KeyboardOnScreen* Record(KavexObject* keyboard)
    {
        // The native pointer is read as the first field after the object header. It is null once
        // Destroy has run.
        return *reinterpret_cast<KeyboardOnScreen**>(reinterpret_cast<char*>(keyboard) + kKavexObjectHeaderSize);
    }
    ManagedCallResult Call(const char* name, KavexObject* keyboard, std::initializer_list<void*> arguments = {})
    {
        // The number of arguments also selects the overload, so {&limit} looks for a
        // set_characterLimit with one parameter and an empty list for one with none.
        return CallManaged(KeyboardMethod(m_Class, name, static_cast<int32_t>(arguments.size())), keyboard, arguments);
    }

    KavexClass* m_Class = nullptr;
};

TEST_F(TouchScreenKeyboardTest, TheShortOpenHasNoAlertNoPlaceholderAndNoLimit)
{
    KavexObject* keyboard = OpenShort("hello");
    ASSERT_NE(keyboard, nullptr);
    KeyboardOnScreen* record = Record(keyboard);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetKeyboardType(), 3);
    EXPECT_TRUE(record->GetAutocorrection());
    EXPECT_TRUE(record->GetSecure());
    // The five-argument Open has no parameters for the alert, the placeholder or the limit, so
    // these three checks show the defaults it fills in.
    EXPECT_FALSE(record->GetAlert());
    EXPECT_STREQ(record->GetPlaceholder().c_str(), "");
    EXPECT_EQ(record->GetCharacterLimit(), 0);
    EXPECT_EQ(GetKeyboardShellConfiguration().text, "hello");
    EXPECT_TRUE(IsKeyboardShowRequested());

    int32_t limit = 7;
    EXPECT_EQ(Call("set_characterLimit", keyboard, {&limit}).exception, "");
    // Reading the limit from the record shows that the managed setter reached the native side.
    EXPECT_EQ(record->GetCharacterLimit(), 7);
    EXPECT_EQ(Call("Destroy", keyboard).exception, "");
}

TEST_F(TouchScreenKeyboardTest, WithoutAViewStatusIsTwoInactiveAndSelectionEmpty)
{
    KavexObject* keyboard = OpenShort("");
    EXPECT_EQ(Unboxed<int32_t>(Call("get_status", keyboard)), 0) << "open and being edited";
    // Only the view is reset. The managed object keeps its record, so the calls below give answers
    // instead of raising as they do after Destroy.
    ResetKeyboardShellForTests(); // the keyboard view goes away
    EXPECT_EQ(Unboxed<int32_t>(Call("get_status", keyboard)), 2);
    EXPECT_FALSE(Unboxed<bool>(Call("get_active", keyboard)));
    const KeyboardRange selection = Unboxed<KeyboardRange>(Call("get_selection", keyboard));
    EXPECT_EQ(selection.start, 0);
    EXPECT_EQ(selection.length, 0);
    EXPECT_FALSE(Unboxed<bool>(Call("get_canGetSelection", keyboard)));
    EXPECT_FALSE(Unboxed<bool>(Call("get_canSetSelection", keyboard)));
    EXPECT_TRUE(Unboxed<bool>(CallManaged(ManagedMethod(m_Class, "get_isSupported", 0), nullptr))) << "platform 8";
    EXPECT_FALSE(Unboxed<bool>(CallManaged(ManagedMethod(m_Class, "get_allowsInPlaceEditing", 0), nullptr)));
    Call("Destroy", keyboard);
}

TEST_F(TouchScreenKeyboardTest, SelectionMustLieInsideTheText)
{
    KavexObject* keyboard = OpenShort("abcd");
    // The selection is checked against the text held by the shell, so that text is set explicitly
    // here and emptied further down.
    SetKeyboardShellTextForTests("abcd");
    // A range passes when neither number is negative and its end is at most the text length of 4:
    // {1, 3} ends at 4 and passes, {2, 3} ends at 5 and raises. {4, 0} is a caret behind the last
    // character. In the last case the 32-bit sum would wrap to -2 and look small, so it must be
    // refused without relying on that sum.
    const struct
    {
        KeyboardRange range;
        const char* exception;
    } cases[] = {{{1, 3}, ""}, {{0, 4}, ""}, {{4, 0}, ""}, {{2, 3}, "ArgumentOutOfRangeException"},
                 {{-1, 0}, "ArgumentOutOfRangeException"}, {{0, -1}, "ArgumentOutOfRangeException"},
                 {{5, 0}, "ArgumentOutOfRangeException"}, {{0x7FFFFFFF, 0x7FFFFFFF}, "ArgumentOutOfRangeException"}};
    for (const auto& c : cases)
    {
        // The loop variable is const while arguments go as plain void pointers, so a copy is
        // passed.
        KeyboardRange range = c.range;
        EXPECT_EQ(Call("set_selection", keyboard, {&range}).exception, c.exception) << range.start << ", " << range.length;
    }
    SetKeyboardShellTextForTests("");
    KeyboardRange range{0, 1};
    EXPECT_EQ(Call("set_selection", keyboard, {&range}).exception, "ArgumentOutOfRangeException") << "an empty text";
    Call("Destroy", keyboard);
}

TEST_F(TouchScreenKeyboardTest, DestroyFreesOnceAndLaterInstanceCallsRaise)
{
    KavexObject* keyboard = OpenShort("x");
    EXPECT_EQ(Call("Destroy", keyboard).exception, "");
    EXPECT_EQ(Record(keyboard), nullptr);
    // A second Destroy finds the null pointer and returns quietly, whereas the getters and the
    // setter below raise on it.
    EXPECT_EQ(Call("Destroy", keyboard).exception, "");
    for (const char* name : {"get_text", "get_status", "get_active"})
    {
        const ManagedCallResult result = Call(name, keyboard);
        EXPECT_EQ(result.exception, "ArgumentNullException") << name;
    }
    KavexString* text = KavexStringNew("y");
    EXPECT_EQ(Call("set_text", keyboard, {text}).exception, "ArgumentNullException");
}
} // namespace TouchScreenKeyboardTests
