// Delegates (combine, remove, ordered calls, static events by
// compare-and-exchange), composite formatting and Guid text.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibText.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace CorlibDelegateTests
{
// Tests for the native delegate functions, composite formatting and Guid text. Make builds single
// delegates on tagged listeners or on a static method, and the tests combine, remove and invoke
// them. Each handler appends a line to this shared log, so comparing the log checks both which
// handlers ran and their order. The log is cleared by SetUp and again by Calls before it invokes.
std::vector<std::string> gDelegateCalls;

struct Notify : System::MulticastDelegate {};
struct Listener : KavexObject
{
    // Identifies the listener in the log. Tag 0 is not used for a listener, because Make takes 0
    // to mean the static method.
    int32_t m_Tag;
    void Hear() { gDelegateCalls.push_back("hear " + std::to_string(m_Tag)); }
    static void Shout() { gDelegateCalls.push_back("shout"); }
};

class CorlibDelegates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        gDelegateCalls.clear();
    }
    // A non-zero tag creates a new listener and binds Hear to it. Tag 0 binds the static Shout
    // with a null target. Two calls with the same tag give delegates on different objects.
    static System::Delegate* Make(int32_t tag)
    {
        KavexObject* target = nullptr;
        const char* name = "Shout";
        if (tag)
        {
            auto* listener = static_cast<Listener*>(KavexObjectNew(gKavexClassSlot<Listener>));
            listener->m_Tag = tag;
            target = listener;
            name = "Hear";
        }
        return CorlibDelegateCreate(gKavexClassSlot<Notify>, target, FindKavexMethod(gKavexClassSlot<Listener>, name));
    }
    // Clears the log first, so the returned copy holds the calls of this one invocation. The
    // handlers take no parameters, hence the null argument array.
    static std::vector<std::string> Calls(System::Delegate* delegate)
    {
        gDelegateCalls.clear();
        CorlibDelegateInvoke(delegate, nullptr);
        return gDelegateCalls;
    }
};

TEST_F(CorlibDelegates, CombineRemoveAndCallInOrder)
{
    System::Delegate* one = Make(1);
    System::Delegate* two = Make(2);
    System::Delegate* shout = Make(0);
    EXPECT_EQ(CorlibDelegateCombine(nullptr, one), one);
    EXPECT_EQ(CorlibDelegateCombine(one, nullptr), one);
    // The list is now one, shout, two, and the removals below start from it.
    System::Delegate* all = CorlibDelegateCombine(CorlibDelegateCombine(one, shout), two);
    EXPECT_EQ(CorlibDelegateCount(all), 3);
    EXPECT_EQ(Calls(all), (std::vector<std::string>{"hear 1", "shout", "hear 2"}));
    EXPECT_EQ(all->m_Target, two->m_Target); // the last one's target and method
    EXPECT_EQ(CorlibDelegateGetMethod(all), CorlibDelegateGetMethod(two));

    // Removing takes the last matching run out; an absent value changes nothing.
    System::Delegate* twice = CorlibDelegateCombine(all, one);
    // The list is 1, shout, 2, 1. Taking out the last 1 restores the first order, while taking out
    // the first would give shout, 2, 1.
    EXPECT_EQ(Calls(CorlibDelegateRemove(twice, one)), (std::vector<std::string>{"hear 1", "shout", "hear 2"}));
    // The value to remove is a newly combined delegate, so the run shout, two has to be matched
    // entry by entry and not by reference.
    EXPECT_EQ(Calls(CorlibDelegateRemove(all, CorlibDelegateCombine(shout, two))), (std::vector<std::string>{"hear 1"}));
    // Make(3) has a new listener that is not in the list, so the very same delegate comes back and
    // not a copy.
    EXPECT_EQ(CorlibDelegateRemove(all, Make(3)), all);
    // Removing the last entry gives null, which is also how an event without handlers is stored.
    EXPECT_EQ(CorlibDelegateRemove(one, one), nullptr);

    // The functions take the address of the slot because they replace the delegate stored in it. A
    // null slot is a valid start.
    System::Delegate* event = nullptr;
    CorlibEventAdd(&event, one);
    CorlibEventAdd(&event, two);
    CorlibEventRemove(&event, one);
    EXPECT_EQ(Calls(event), (std::vector<std::string>{"hear 2"}));
}

TEST_F(CorlibDelegates, CompositeFormattingAndGuidText)
{
    auto format = [](const char* text, std::initializer_list<const char*> items) {
        // The array gets one slot per item, and a null item stays a null element so that its
        // formatting can be tested.
        auto* arguments = static_cast<KavexArrayOf<KavexObject*>*>(KavexArrayNew(gKavexClassSlot<KavexObject>, items.size()));
        uintptr_t i = 0;
        for (const char* item : items)
            (*arguments)[i++] = item ? KavexStringNew(item) : nullptr;
        return Scripting::ScriptingStringToCoreString(CorlibStringFormat(KavexStringNew(text), arguments));
    };
    EXPECT_EQ(format("{0} and {1}", {"a", "b"}), core::string("a and b"));
    // The doubled braces are literal ones: "{{" gives "{", "{0}" gives "x" and "}}" gives "}".
    EXPECT_EQ(format("{{{0}}}", {"x"}), core::string("{x}"));
    // Width 4 pads "ab" on the left, width -4 pads it on the right, and the N2 format has no
    // effect on a string.
    EXPECT_EQ(format("[{0,4}][{0,-4}][{0:N2}]", {"ab"}), core::string("[  ab][ab  ][ab]"));
    EXPECT_EQ(format("{0}", {nullptr}), core::string(""));
    System::Guid guid{};
    for (int i = 0; i < 16; ++i)
        guid.m_Bytes[i] = uint8_t(i * 17);
    // Byte i holds i * 17, so the bytes run 00, 11, 22 up to ff (15 * 17 = 255). The text shows
    // them in storage order, with no group swapped.
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(CorlibGuidToString(guid)), core::string("00112233-4455-6677-8899-aabbccddeeff"));
}
} // namespace CorlibDelegateTests

KX_CLASS("CorlibDelegateTests.dll", "CorlibDelegateTests", "Notify", CorlibDelegateTests::Notify, System::MulticastDelegate)
KX_END()
KX_CLASS("CorlibDelegateTests.dll", "CorlibDelegateTests", "Listener", CorlibDelegateTests::Listener, KavexObject)
    KX_FIELD(m_Tag)
    KX_METHOD(Hear)
    KX_STATIC(Shout)
KX_END()

namespace CorlibDelegateTests
{
// System.Action is found by name and its Invoke calls the list in order.
TEST_F(CorlibDelegates, ActionIsFoundByNameAndItsInvokeCallsTheList)
{
    KavexClass* action = KavexClassFromName(KavexGetCorlib(), "System", "Action");
    ASSERT_EQ(action, gKavexClassSlot<System::Action>);
    EXPECT_TRUE(KavexClassIsSubclassOf(action, gKavexClassSlot<System::MulticastDelegate>, false));
    KavexMethod* invoke = FindKavexMethod(action, "Invoke");
    ASSERT_NE(invoke, nullptr);
    EXPECT_EQ(KavexMethodGetParamCount(invoke), 0);
    KavexClass* listener = gKavexClassSlot<Listener>;
    auto* first = static_cast<Listener*>(KavexObjectNew(listener));
    first->m_Tag = 1;
    // Shout is static, so its delegate is created with a null target.
    System::Delegate* list = CorlibDelegateCombine(CorlibDelegateCreate(action, first, FindKavexMethod(listener, "Hear")),
                                                   CorlibDelegateCreate(action, nullptr, FindKavexMethod(listener, "Shout")));
    KavexObject* exception = nullptr;
    // Goes through the managed Invoke method instead of CorlibDelegateInvoke, with the combined
    // delegate as the receiver.
    KavexRuntimeInvoke(invoke, list, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(gDelegateCalls, (std::vector<std::string>{"hear 1", "shout"}));
}
} // namespace CorlibDelegateTests
