// Argument blocks, their copies, managed string arguments, and calls through
// the default invoker into the linked runtime.
#include <gtest/gtest.h>
#include <cstring>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Scripting/ScriptingTestClasses.h"
#include "tests/Support/LogCapture.h"

namespace ScriptingTests
{
namespace
{
// Finds a class of the test image by its bare name. The runtime domain must already be up, which
// SetUp ensures.
ScriptingClassPtr TestClass(const char* name)
{
    return Scripting::GetClassFromName(KavexFindImage(kImage), "ScriptingTests", name);
}

class ScriptingArgumentsTest : public ::testing::Test
{
protected:
    // The domain comes first because the tests look up classes and create managed objects. A fatal
    // failure here keeps the test body from running. The reset then selects the default invoker,
    // in case another one was left installed.
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ResetScriptingInvoker();
    }
};

// Reads an argument that is stored by value, where GetArgument returns the address of its slot. T
// must have the size of the stored kind. It does not suit strings, objects and arrays, for which
// GetArgument returns the reference itself.
template <class T>
T ValueAt(const ScriptingArguments& arguments, int index)
{
    T value;
    memcpy(&value, arguments.GetArgument(index), sizeof(T));
    return value;
}
} // namespace

TEST_F(ScriptingArgumentsTest, EveryKindFillsItsSlotAndPointer)
{
    ScriptingObjectPtr const object = Scripting::NewObject(TestClass("Recorder"));
    ScriptingArrayPtr const array = Scripting::NewScriptingArray(Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "Int32"), 4, 3);
    const Vec2 vector{1.5f, 2.5f};
    int32_t out = 0;
    int marker = 0;
    ScriptingArguments arguments;
    EXPECT_EQ(arguments.GetCount(), 0);
    // One call for each kind, in the order of the table below, which fills the block to exactly
    // its limit of 12.
    EXPECT_TRUE(arguments.AddBoolean(true));
    EXPECT_TRUE(arguments.AddInt(-7));
    EXPECT_TRUE(arguments.AddFloat(0.25f));
    EXPECT_TRUE(arguments.AddString("text"));
    EXPECT_TRUE(arguments.AddObject(object));
    EXPECT_TRUE(arguments.AddStruct(&vector));
    EXPECT_TRUE(arguments.AddArray(array));
    EXPECT_TRUE(arguments.AddEnum(3));
    // This value needs more than 32 bits, so a slot that truncated it would be noticed.
    EXPECT_TRUE(arguments.AddInt64(int64_t(1) << 40));
    EXPECT_TRUE(arguments.AddPointer(intptr_t(-2)));
    EXPECT_TRUE(arguments.AddRawPointer(&marker));
    EXPECT_TRUE(arguments.AddOutArgument(&out));
    ASSERT_EQ(arguments.GetCount(), ScriptingArguments::kMaxArguments);

    // The numeric values are pinned along with the names. They are not consecutive, 3 being absent
    // between float and string, so the enumerators cannot simply be renumbered.
    const struct
    {
        ScriptingArguments::Kind kind;
        int32_t number;
    } kinds[] = {{ScriptingArguments::kBoolean, 0}, {ScriptingArguments::kInt, 1},      {ScriptingArguments::kFloat, 2},
                 {ScriptingArguments::kString, 4},  {ScriptingArguments::kObject, 5},   {ScriptingArguments::kStruct, 6},
                 {ScriptingArguments::kArray, 7},   {ScriptingArguments::kEnum, 8},     {ScriptingArguments::kInt64, 9},
                 {ScriptingArguments::kPointer, 10}, {ScriptingArguments::kRawPointer, 11}, {ScriptingArguments::kOutArgument, 12}};
    for (int i = 0; i < ScriptingArguments::kMaxArguments; ++i)
    {
        EXPECT_EQ(arguments.GetKind(i), kinds[i].kind) << i;
        EXPECT_EQ(static_cast<int32_t>(arguments.GetKind(i)), kinds[i].number) << i;
    }
    EXPECT_TRUE(arguments.GetBooleanAt(0));
    // Argument 1 is the integer -7. It is not zero, yet the answer is false, so the accessor does
    // not treat a non-zero integer as a true boolean.
    EXPECT_FALSE(arguments.GetBooleanAt(1));
    EXPECT_EQ(ValueAt<int32_t>(arguments, 1), -7);
    EXPECT_EQ(ValueAt<float>(arguments, 2), 0.25f);
    ASSERT_NE(arguments.GetArgument(3), nullptr);
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(arguments.GetArgument(3))), "text");
    EXPECT_EQ(arguments.GetArgument(4), object);
    // A struct argument is passed as the caller's own address, not as a copy, and the same holds
    // for the out argument. Those variables must stay alive until the call has been made.
    EXPECT_EQ(arguments.GetArgument(5), &vector);
    EXPECT_EQ(arguments.GetArgument(6), array);
    EXPECT_EQ(ValueAt<int32_t>(arguments, 7), 3);
    EXPECT_EQ(ValueAt<int64_t>(arguments, 8), int64_t(1) << 40);
    EXPECT_EQ(ValueAt<intptr_t>(arguments, 9), -2);
    // A raw pointer sits in a value slot, so it takes one more read to reach it than the out
    // argument, whose address is returned directly.
    EXPECT_EQ(ValueAt<void*>(arguments, 10), &marker);
    EXPECT_EQ(arguments.GetArgument(11), &out);

    // A 13th argument would write past the block: refused, logged, count kept.
    ScopedLogCapture capture;
    // Two kinds are tried, one that needs a value slot and one that holds a reference, to show
    // that the limit covers both. Each refusal writes its own log entry.
    EXPECT_FALSE(arguments.AddInt(13));
    EXPECT_FALSE(arguments.AddString("refused"));
    EXPECT_EQ(arguments.GetCount(), ScriptingArguments::kMaxArguments);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_NE(capture.Entry(0).mode & kLogModeError, 0);
    EXPECT_EQ(capture.Entry(0).message, "A managed call takes at most 12 arguments: the argument was dropped");
}

TEST_F(ScriptingArgumentsTest, CopiesPointAtTheirOwnSlotsAndShareReferences)
{
    ScriptingStringPtr const text = Scripting::NewString("shared");
    int32_t out = 0;
    const int64_t structValue = 9;
    ScriptingArguments source;
    source.AddEnum(5);
    source.AddString(text);
    source.AddStruct(&structValue);
    source.AddOutArgument(&out);
    source.AddInt64(-3);

    ScriptingArguments copy(source);
    ScriptingArguments assigned;
    // The target already holds an argument, so a count of 5 after the assignment shows that the
    // old content is replaced and not added to.
    assigned.AddInt(1);
    assigned = source;
    for (const ScriptingArguments* block : {&copy, &assigned})
    {
        ASSERT_EQ(block->GetCount(), 5);
        EXPECT_EQ(block->GetKind(0), ScriptingArguments::kEnum);
        // Copying the stored pointers as they are would leave the copy pointing into the source
        // block, and dangling once the source is gone. Pointers to value slots must be rebuilt for
        // the new block.
        EXPECT_NE(block->GetArgument(0), source.GetArgument(0)) << "the copy's own value slot";
        EXPECT_EQ(ValueAt<int32_t>(*block, 0), 5);
        EXPECT_EQ(block->GetArgument(1), text) << "the same managed string";
        // Struct and out arguments refer to the caller's variables, so the copies keep the same
        // addresses. Writing through the out argument of a copy still reaches the original
        // variable.
        EXPECT_EQ(block->GetArgument(2), &structValue);
        EXPECT_EQ(block->GetArgument(3), &out);
        EXPECT_EQ(ValueAt<int64_t>(*block, 4), -3);
        EXPECT_NE(block->GetArgument(4), source.GetArgument(4));
    }
    const void* const before = assigned.GetArgument(0);
    // Self-assignment through an alias must leave both the slot address and the five arguments as
    // they were.
    ScriptingArguments& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetArgument(0), before);
    EXPECT_EQ(assigned.GetCount(), 5);
}

TEST_F(ScriptingArgumentsTest, ManagedStringArgumentConvertsOnce)
{
    // The text holds a non-ASCII character written as UTF-8 bytes, so the round trip covers more
    // than plain ASCII.
    ManagedStringArgument argument(Scripting::NewString("h\xC3\xA9llo"));
    EXPECT_FALSE(argument.IsConverted());
    const core::string& first = argument.ToCoreString();
    EXPECT_TRUE(argument.IsConverted());
    EXPECT_EQ(first, "h\xC3\xA9llo");
    const core::string& second = argument.ToCoreString();
    // The same string object comes back, so a reference from the first call stays usable after the
    // second.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.c_str(), first.c_str()) << "not converted again";

    // A null managed string reads as empty text and does not count as converted.
    ManagedStringArgument none(nullptr);
    EXPECT_TRUE(none.ToCoreString().empty());
    EXPECT_FALSE(none.IsConverted());
}

TEST_F(ScriptingArgumentsTest, InvocationReachesTheRuntimeWithEveryKind)
{
    ScriptingClassPtr const recorder = TestClass("Recorder");
    ScriptingMethodPtr const take = Scripting::GetMethod(recorder, "Take");
    ASSERT_NE(take, nullptr);
    ScriptingObjectPtr const object = Scripting::NewObject(recorder);
    ScriptingArrayPtr const array = Scripting::NewScriptingArray(Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "Int32"), 4, 2);
    const Vec2 vector{3.0f, 4.0f};
    int marker = 0;
    int32_t out = 0;
    // No target is given, so this is a static call; the instance form is used at the end of the
    // next test.
    ScriptingInvocation invocation(take);
    ScriptingArguments& arguments = invocation.Arguments();
    arguments.AddBoolean(true);
    arguments.AddInt(41);
    arguments.AddFloat(0.5f);
    arguments.AddString("arg");
    arguments.AddObject(object);
    arguments.AddStruct(&vector);
    arguments.AddArray(array);
    arguments.AddEnum(2);
    arguments.AddInt64(-9);
    arguments.AddPointer(&marker);
    arguments.AddOutArgument(&out);

    // Starts from a non-null marker, so the null seen afterwards proves that InvokeChecked clears
    // the output on success.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(0x1);
    ScriptingObjectPtr const result = invocation.InvokeChecked(&exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    // The integer result comes back boxed as an object and must be unboxed before it can be read.
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::UnboxObject(result)), 42);
    // The test method stores what it received in this static, which makes it possible to compare
    // the values after crossing into the runtime.
    const Seen& seen = Recorder::s_Seen;
    EXPECT_TRUE(seen.m_Boolean);
    EXPECT_EQ(seen.m_Int, 41);
    EXPECT_EQ(seen.m_Float, 0.5f);
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(seen.m_String), "arg");
    EXPECT_EQ(seen.m_Object, object);
    EXPECT_EQ(seen.m_Struct.m_X, 3.0f);
    EXPECT_EQ(seen.m_Struct.m_Y, 4.0f);
    EXPECT_EQ(static_cast<void*>(seen.m_Array), static_cast<void*>(array));
    EXPECT_EQ(seen.m_Enum, 2);
    EXPECT_EQ(seen.m_Int64, -9);
    EXPECT_EQ(seen.m_Pointer, &marker);
    // The variable began at 0, so the 77 was written through the address passed as the out
    // argument.
    EXPECT_EQ(out, 77);
}

TEST_F(ScriptingArgumentsTest, TooFewArgumentsAreRefusedAndLogged)
{
    ScriptingInvocation invocation(Scripting::GetMethod(TestClass("Recorder"), "Take"));
    invocation.Arguments().AddBoolean(true);
    // The static still holds whatever an earlier test's call recorded, so it is cleared first.
    // Otherwise the zero check below could not show that the method was skipped.
    Recorder::s_Seen = Seen{};
    ScopedLogCapture capture;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(invocation.InvokeChecked(&exception), nullptr);
    // The refusal arrives as a managed exception along with a null result. It must exist before
    // its class is read on the next line.
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "ArgumentException");
    EXPECT_EQ(Recorder::s_Seen.m_Int, 0) << "the method did not run";
    ASSERT_EQ(capture.Count(), 1u) << "the default invoker logs the exception";
    EXPECT_EQ(capture.Entry(0).message, "ArgumentException: Recorder::Take takes 11 arguments; the call has 1");

    // An instance call on a target.
    ScriptingObjectPtr const object = Scripting::NewObject(TestClass("Recorder"));
    ScriptingInvocation count(object, Scripting::GetMethod(TestClass("Recorder"), "Count"));
    // One invocation object can be used repeatedly: two calls leave the target's counter at 2.
    count.InvokeChecked();
    count.InvokeChecked();
    EXPECT_EQ(static_cast<Recorder*>(object)->m_Calls, 2);
}
} // namespace ScriptingTests
