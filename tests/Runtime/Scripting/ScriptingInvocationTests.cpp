// Invocations over the runtime: the constructors' lookups, typed results and
// how an escaping exception is reported.
#include <gtest/gtest.h>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "managed/corlib/CorlibTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"

namespace
{
struct Answers : KavexObject
{
    int32_t m_Base;
    static bool IsPositive(int32_t value) { return value > 0; }
    static int32_t Twice(int32_t value) { return value * 2; }
    static int32_t Fail() { CorlibRaise("InvalidOperationException", "refused"); }
    int32_t Plus(int32_t value) { return m_Base + value; }
};
} // namespace

KX_CLASS("InvocationTests.dll", "InvocationTests", "Answers", Answers, KavexObject)
    KX_FIELD(m_Base)
    KX_STATIC(IsPositive)
    KX_STATIC(Twice)
    KX_STATIC(Fail)
    KX_METHOD(Plus)
KX_END()

namespace
{
class ScriptingInvocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        m_Class = Scripting::GetClassFromImage("InvocationTests.dll", "InvocationTests", "Answers");
        ASSERT_NE(m_Class, nullptr);
    }
    ScriptingClassPtr m_Class = nullptr;
};

TEST_F(ScriptingInvocationTest, TypedResultsOfEveryConstructor)
{
    ScriptingInvocation positive(m_Class, "IsPositive");
    positive.Arguments().AddInt(3);
    EXPECT_TRUE(positive.InvokeBool());
    ScriptingInvocation negative("InvocationTests.dll", "InvocationTests", "Answers", "IsPositive");
    negative.Arguments().AddInt(-3);
    EXPECT_FALSE(negative.InvokeBool());

    ScriptingInvocation twice(Scripting::GetMethod(m_Class, "Twice"));
    twice.Arguments().AddInt(21);
    EXPECT_EQ(twice.InvokeInt(), 42);

    Answers* object = static_cast<Answers*>(Scripting::NewObject(m_Class));
    object->m_Base = 10;
    ScriptingInvocation plus(object, "Plus");
    EXPECT_EQ(plus.GetTarget(), object);
    plus.Arguments().AddInt(5);
    EXPECT_EQ(plus.InvokeInt(), 15);

    EXPECT_EQ(ScriptingInvocation(ScriptingObjectPtr(nullptr), "Plus").GetMethod(), nullptr);
    EXPECT_EQ(ScriptingInvocation(m_Class, "Missing").GetMethod(), nullptr);
}

TEST_F(ScriptingInvocationTest, ExceptionsGiveEmptyResultsAndAreLoggedWithTheContextUnlessCleared)
{
    ScopedLogCapture capture;
    ScriptingInvocation fail(m_Class, "Fail");
    fail.objectInstanceIDContextForException = 1234;
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(0x8);
    EXPECT_EQ(fail.InvokeInt(&exception), 0);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "InvalidOperationException");
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "refused");
    EXPECT_EQ(capture.Entry(0).instanceID, 1234);

    fail.logException = false;
    EXPECT_FALSE(fail.InvokeBool(&exception));
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(fail.InvokeChecked(), nullptr);
    EXPECT_EQ(capture.Count(), 1u);
}
} // namespace
