// Invocations over the runtime: the constructors' lookups, typed results and
// how an escaping exception is reported.
#include <gtest/gtest.h>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Runs script methods of a small registered class through ScriptingInvocation and checks the typed
// result, the exception handed out and the log entry. Answers supplies a predicate, arithmetic, a
// throwing method and a mutating one. RaisingCaller goes the other way: its script method makes an
// internal call into CallFailRaising, which invokes Answers.Fail with re-raise on. A static entry
// registers that internal call by name, and the fixture looks the Answers class up again before
// each test.
struct Answers : KavexObject
{
    int32_t m_Base;
    static bool IsPositive(int32_t value) { return value > 0; }
    static int32_t Twice(int32_t value) { return value * 2; }
    // No return statement is needed because CorlibRaise leaves by raising. The log shows it as
    // class name plus text, "InvalidOperationException: refused".
    static int32_t Fail() { CorlibRaise("InvalidOperationException", "refused"); }
    int32_t Plus(int32_t value) { return m_Base + value; }
    void Bump() { ++m_Base; }
};

// Script code that calls into the engine, which calls Answers.Fail with the
// re-raise option; true when the call returned into the script normally.
struct RaisingCaller : KavexObject
{
    static bool CallThroughEngine()
    {
        // Built on the first call and reused afterwards. The signature void() and the method name
        // have to agree with the StaticInternalCall entry in the class table below.
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<RaisingCaller>, "CallFailRaising", 0);
        site();
        // Reached only when the engine call comes back normally. An exception raised into the
        // script skips it, so the outer InvokeBool gives false instead of true.
        return true;
    }
};

void CallFailRaising()
{
    ScriptingInvocation fail(Scripting::GetClassFromImage("InvocationTests.dll", "InvocationTests", "Answers"), "Fail");
    fail.raiseIntoCallingScript = true;
    fail.InvokeChecked();
}

void RegisterRaisingCall(void*)
{
    // The key joins namespace, class and method, and must spell the same names as the KX_CLASS
    // entry of RaisingCaller.
    Scripting::AddInternalCall("InvocationTests.RaisingCaller::CallFailRaising", reinterpret_cast<const void*>(&CallFailRaising));
}
void KeepRaisingCall(void*) {}
} // namespace

static StaticInitCleanupEntry gRaisingCallStaticInit(&RegisterRaisingCall, &KeepRaisingCall, 10);

KX_CLASS("InvocationTests.dll", "InvocationTests", "RaisingCaller", RaisingCaller, KavexObject)
    KX_STATIC(CallThroughEngine)
    kx.StaticInternalCall<void()>("CallFailRaising");
KX_END()

KX_CLASS("InvocationTests.dll", "InvocationTests", "Answers", Answers, KavexObject)
    KX_FIELD(m_Base)
    KX_STATIC(IsPositive)
    KX_STATIC(Twice)
    KX_STATIC(Fail)
    KX_METHOD(Plus)
    KX_METHOD(Bump)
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

    // Here the method is looked up beforehand and passed in without a class: 21 * 2 = 42.
    ScriptingInvocation twice(Scripting::GetMethod(m_Class, "Twice"));
    twice.Arguments().AddInt(21);
    EXPECT_EQ(twice.InvokeInt(), 42);

    Answers* object = static_cast<Answers*>(Scripting::NewObject(m_Class));
    // Written straight into the managed object, so Plus gives 10 + 5 = 15 only if the invocation
    // passes its target as the instance.
    object->m_Base = 10;
    ScriptingInvocation plus(object, "Plus");
    EXPECT_EQ(plus.GetTarget(), object);
    plus.Arguments().AddInt(5);
    EXPECT_EQ(plus.InvokeInt(), 15);

    // The cast picks the object overload; a bare nullptr would fit the class overload as well. A
    // null target or an unknown name leaves the method null.
    EXPECT_EQ(ScriptingInvocation(ScriptingObjectPtr(nullptr), "Plus").GetMethod(), nullptr);
    EXPECT_EQ(ScriptingInvocation(m_Class, "Missing").GetMethod(), nullptr);
}

TEST_F(ScriptingInvocationTest, ExceptionsGiveEmptyResultsAndAreLoggedWithTheContextUnlessCleared)
{
    ScopedLogCapture capture;
    ScriptingInvocation fail(m_Class, "Fail");
    fail.objectInstanceIDContextForException = 1234;
    // A non-null starting value that is no object: the class name read below proves that the call
    // replaced it with the real exception.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(0x8);
    EXPECT_EQ(fail.InvokeInt(&exception), 0);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "InvalidOperationException");
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "InvalidOperationException: refused");
    EXPECT_EQ(capture.Entry(0).instanceID, 1234);

    // Turns off the log entry but not the exception: it is still handed out, results are still
    // empty, and the count stays at 1 even for InvokeChecked, which is given no out pointer.
    fail.logException = false;
    EXPECT_FALSE(fail.InvokeBool(&exception));
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(fail.InvokeChecked(), nullptr);
    EXPECT_EQ(capture.Count(), 1u);
}

TEST_F(ScriptingInvocationTest, TheReRaiseOptionPassesTheLoggedExceptionToScriptCodeOnTheStackOnly)
{
    ScopedLogCapture capture;
    // No managed frame: logged, and the call returns.
    CallFailRaising();
    ASSERT_EQ(capture.Count(), 1u);

    // From script code: logged, then raised into the script, which does not go on.
    ScriptingInvocation caller("InvocationTests.dll", "InvocationTests", "RaisingCaller", "CallThroughEngine");
    // With the outer invocation silent, the count can only go from 1 to 2 through the inner one in
    // CallFailRaising.
    caller.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_FALSE(caller.InvokeBool(&exception));
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetObjectClass(exception)), "InvalidOperationException");
    EXPECT_EQ(capture.Count(), 2u);
}

TEST_F(ScriptingInvocationTest, CallsWithoutArgumentsRunReportAndRefuseAsFullInvocations)
{
    ScopedLogCapture capture;
    Answers* object = static_cast<Answers*>(Scripting::NewObject(m_Class));
    object->m_Base = 1;
    EXPECT_EQ(ScriptingInvocation::InvokeWithoutArguments(object, Scripting::GetMethod(m_Class, "Bump"), 77), nullptr);
    EXPECT_EQ(object->m_Base, 2);
    EXPECT_EQ(capture.Count(), 0u);

    // A throw, a method that takes arguments (refused without running) and a
    // null target of an instance method: the same log entry as the full call.
    const struct
    {
        ScriptingObjectPtr target;
        const char* method;
    } cases[] = {{nullptr, "Fail"}, {object, "Plus"}, {nullptr, "Bump"}};
    for (const auto& call : cases)
    {
        // This capture stays open while the inner one records the fast call, so it ends with two
        // entries, its own first, and the inner one with a single entry.
        ScopedLogCapture full;
        ScriptingInvocation invocation(call.target, Scripting::GetMethod(m_Class, call.method));
        invocation.objectInstanceIDContextForException = 78;
        EXPECT_EQ(invocation.InvokeChecked(), nullptr);
        ScopedLogCapture fast;
        EXPECT_EQ(ScriptingInvocation::InvokeWithoutArguments(call.target, invocation.GetMethod(), 78), nullptr);
        ASSERT_EQ(full.Count(), 2u) << call.method;
        ASSERT_EQ(fast.Count(), 1u) << call.method;
        EXPECT_EQ(fast.Entry(0).instanceID, 78) << call.method;
        EXPECT_EQ(fast.Entry(0).message, full.Entry(0).message) << call.method;
        EXPECT_FALSE(fast.Entry(0).message.empty()) << call.method;
    }
    EXPECT_EQ(object->m_Base, 2);
}
} // namespace
