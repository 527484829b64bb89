// Internal calls: the name a method is bound under, binding on the first call
// by full name then by the name before "(", the missing case, and the table's
// freeze once the domain runs.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"

namespace KavexCallTests
{
// Native functions are entered in a table under string names, bodiless methods are declared on
// three test classes, and the tests invoke those methods to see which function answers.
// RegisterCalls fills the table in the start-up pass, because the table takes no entries once the
// domain runs. The class blocks below supply the types from which each method's full name is
// built, and that name, or its part before the parenthesis, must match an entry. The fixture
// starts the domain before each test body, and a fixed result from each function shows that the
// intended one was bound.
struct Vector3
{
    float m_X;
    float m_Y;
    float m_Z;
};
struct Host : KavexObject
{
    int32_t m_Value;
};
struct Inner : KavexObject {};

int32_t Add(int32_t a, int32_t b) { return a + b; }
int32_t GetValue(Host* self) { return self->m_Value; }
void GetPosition(Vector3& position) { position = Vector3{1.0f, 2.0f, 3.0f}; }
// Differs from TwiceSecond only in its result, so 1 or 2 tells which of two registrations under
// one name was kept.
int32_t TwiceFirst() { return 1; }
int32_t TwiceSecond() { return 2; }
// Adds the two lengths, so both arguments must arrive and in the right order: "abc" and a
// four-element array give 3 + 4 = 7.
int32_t Nested(KavexString* text, KavexArrayOf<int32_t>* values)
{
    return KavexStringGetLength(text) + static_cast<int32_t>(KavexArrayGetLength(values));
}
int32_t Late() { return 0; }

// The table holds untyped pointers, so the compiler no longer checks the signature. What a class
// block declares for a name has to agree with the function registered here.
template <class F>
const void* AsPointer(F* function)
{
    return reinterpret_cast<const void*>(function);
}

// Registered in the start-up pass, before any test starts the domain, as the
// engine's registration list does.
void RegisterCalls(void*)
{
    KavexAddInternalCall("KavexCallTests.Host::Add(System.Int32,System.Int32)", AsPointer(&Add));
    // Entered without parentheses. The method's full name ends in "GetValue()", which matches no
    // entry, so binding has to fall back to this short form.
    KavexAddInternalCall("KavexCallTests.Host::GetValue", AsPointer(&GetValue));
    KavexAddInternalCall("KavexCallTests.Host::get_position_Injected(KavexCallTests.Vector3&)", AsPointer(&GetPosition));
    KavexAddInternalCall("KavexCallTests.Host::Twice", AsPointer(&TwiceFirst));
    KavexAddInternalCall("KavexCallTests.Host::Twice", AsPointer(&TwiceSecond));
    KavexAddInternalCall("KavexCallTests.Host/Inner::Nested(System.String,System.Int32[])", AsPointer(&Nested));
    // A full-name entry with another parameter list does not bind by the short name.
    KavexAddInternalCall("KavexCallTests.Host::Overload(System.Single)", AsPointer(&TwiceFirst));
}

void ResetCalls(void*)
{
    KavexResetInternalCalls();
}


KX_CLASS("KavexCallTests.dll", "KavexCallTests", "Vector3", Vector3, System::ValueType)
    KX_FIELD(m_X)
    KX_FIELD(m_Y)
    KX_FIELD(m_Z)
KX_END()

KX_CLASS("KavexCallTests.dll", "KavexCallTests", "Host", Host, KavexObject)
    KX_FIELD(m_Value)
    kx.StaticInternalCall<int32_t(int32_t, int32_t)>("Add");
    kx.InternalCall<int32_t()>("GetValue");
    kx.StaticInternalCall<void(Vector3&)>("get_position_Injected");
    kx.StaticInternalCall<int32_t()>("Twice");
    // Has no entry under either form of its name, so each call must raise.
    kx.StaticInternalCall<int32_t()>("Missing");
    // Declared without parameters, so its full name ends in "Overload()". The table has just the
    // System.Single form, and neither that name nor the bare "Overload" matches.
    kx.StaticInternalCall<int32_t()>("Overload");
KX_END()

KX_CLASS("KavexCallTests.dll", "KavexCallTests", "Inner", Inner, KavexObject)
    kx.NestedIn<Host>();
    // NestedIn gives the class its "Host/Inner" path, which the registered name must spell the
    // same way.
    kx.StaticInternalCall<int32_t(KavexString*, KavexArrayOf<int32_t>*)>("Nested");
KX_END()

static StaticInitCleanupEntry gRegisterCallsStaticInit(&RegisterCalls, &ResetCalls, 10);

namespace
{
std::string FullName(KavexClass* klass, const char* method)
{
    // The returned text belongs to the caller. It is copied into a std::string first, since
    // KavexFree ends its life.
    char* name = KavexMethodGetFullName(FindKavexMethod(klass, method));
    std::string result = name ? name : "";
    KavexFree(name);
    return result;
}

std::string Message(KavexObject* exception)
{
    KavexString* message = static_cast<KavexException*>(exception)->m_Message;
    std::string text;
    // A missing message gives an empty string. Narrowing each UTF-16 unit to char is enough here
    // because the names looked for are plain ASCII.
    for (int32_t i = 0; message && i < KavexStringGetLength(message); ++i)
        text += static_cast<char>(KavexStringGetChars(message)[i]);
    return text;
}

// A null result becomes -1, which no test expects, so a call that returned nothing fails the
// comparison instead of being dereferenced.
int32_t UnboxInt(KavexObject* boxed)
{
    return boxed ? *static_cast<int32_t*>(KavexObjectUnbox(boxed)) : -1;
}

class KavexInternalCall : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

TEST_F(KavexInternalCall, FullNamesUseTypeNamesByRefMarksAndNestedPaths)
{
    EXPECT_EQ(FullName(gKavexClassSlot<Host>, "Add"), "KavexCallTests.Host::Add(System.Int32,System.Int32)");
    EXPECT_EQ(FullName(gKavexClassSlot<Host>, "GetValue"), "KavexCallTests.Host::GetValue()");
    EXPECT_EQ(FullName(gKavexClassSlot<Host>, "get_position_Injected"),
              "KavexCallTests.Host::get_position_Injected(KavexCallTests.Vector3&)");
    EXPECT_EQ(FullName(gKavexClassSlot<Inner>, "Nested"), "KavexCallTests.Host/Inner::Nested(System.String,System.Int32[])");
}

TEST_F(KavexInternalCall, BindsByFullNameThenByTheNameBeforeTheParameters)
{
    KavexObject* exception = nullptr;
    int32_t a = 20;
    int32_t b = 22;
    // Value arguments travel as addresses of the caller's variables, here 20 and 22 for a sum of
    // 42.
    void* addArguments[] = {&a, &b};
    EXPECT_EQ(UnboxInt(KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Host>, "Add"), nullptr, addArguments, &exception)), 42);
    EXPECT_EQ(exception, nullptr);
    // Repeated calls use the bound function.
    EXPECT_EQ(UnboxInt(KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Host>, "Add"), nullptr, addArguments, &exception)), 42);

    Host* host = static_cast<Host*>(KavexObjectNew(gKavexClassSlot<Host>));
    ASSERT_NE(host, nullptr);
    host->m_Value = 7;
    EXPECT_EQ(UnboxInt(KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Host>, "GetValue"), host, nullptr, &exception)), 7)
        << "an instance call receives the object first";

    Vector3 position{};
    // A by-reference argument is also the address of the caller's variable, so the function writes
    // straight into position and there is no result to unbox.
    void* positionArguments[] = {&position};
    KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Host>, "get_position_Injected"), nullptr, positionArguments, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(position.m_Y, 2.0f);

    // References are passed as the object pointers themselves, not as addresses of variables that
    // hold them.
    void* nestedArguments[] = {KavexStringNew("abc"), KavexArrayNew(gKavexClassSlot<int32_t>, 4)};
    EXPECT_EQ(UnboxInt(KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Inner>, "Nested"), nullptr, nestedArguments,
                                          &exception)),
              7);
}

TEST_F(KavexInternalCall, ANameRegisteredTwiceKeepsTheLaterFunction)
{
    // Checks the table entry itself; the invoke below then checks that the method binds to the
    // same function.
    EXPECT_EQ(KavexLookupInternalCall("KavexCallTests.Host::Twice"), AsPointer(&TwiceSecond));
    KavexObject* exception = nullptr;
    EXPECT_EQ(UnboxInt(KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Host>, "Twice"), nullptr, nullptr, &exception)), 2);
}

TEST_F(KavexInternalCall, AnUnboundCallRaisesMissingMethodOnEveryCall)
{
    for (const char* name : {"Missing", "Overload"})
    {
        // The second round shows that a failed binding is not remembered as a bound function: it
        // raises again instead of calling through null.
        for (int call = 0; call < 2; ++call)
        {
            KavexObject* exception = nullptr;
            KavexRuntimeInvoke(FindKavexMethod(gKavexClassSlot<Host>, name), nullptr, nullptr, &exception);
            ASSERT_NE(exception, nullptr) << name << " call " << call;
            EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(exception)), "MissingMethodException");
            EXPECT_NE(Message(exception).find(std::string("KavexCallTests.Host::") + name + "()"), std::string::npos)
                << Message(exception);
        }
    }
}

TEST_F(KavexInternalCall, TheTableIsFrozenWhileTheDomainRuns)
{
    // Must exist before the refused registration, whose single log entry is counted below.
    ScopedLogCapture capture;
    EXPECT_FALSE(KavexAddInternalCall("KavexCallTests.Host::Late", AsPointer(&Late)));
    EXPECT_EQ(KavexLookupInternalCall("KavexCallTests.Host::Late"), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("KavexCallTests.Host::Late"), std::string::npos);
    EXPECT_EQ(KavexLookupInternalCall("KavexCallTests.Host::Missing"), nullptr);
    // A null name is answered like an unknown one.
    EXPECT_EQ(KavexLookupInternalCall(nullptr), nullptr);
}
} // namespace
} // namespace KavexCallTests
