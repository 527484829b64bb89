// Reflection: types by assembly-qualified name, methods by name and exact
// parameter types, and delegates made from the methods found.
#include <gtest/gtest.h>
#include <string>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibReflection.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace CorlibReflectionTests
{
using System::Reflection::MethodInfo;

// Tests that look up types and methods by name and make delegates from what they find, partly
// through native functions and partly through the managed methods that scripts call. Small classes
// registered at the end of the tests supply the cases: a non-public method on a base, a static
// method, a nested class and two delegate types. Raised invokes a managed method and turns its
// outcome into a class name that can be compared. The counter here shows that a delegate really
// reached its method, and it must be reset before a test reads it.
int32_t gReflectedCalls = 0;

struct ReflectedBase : KavexObject
{
    // Adds the argument instead of counting calls, so a total of 3 shows that the value 3 arrived
    // intact.
    void Hidden(int32_t value) { gReflectedCalls += value; }
    void TakesObject(KavexObject*) { ++gReflectedCalls; }
};
// Declares no Hidden of its own. A lookup on this class therefore separates a search of declared
// methods from one that climbs to the base.
struct ReflectedDerived : ReflectedBase
{
    void Own(float) {}
    static void Shared() {}
    // Registered as nested in ReflectedDerived, which is why its type name is written with a plus
    // sign: ReflectedDerived+Inner.
    struct Inner : KavexObject {};
};
// The body is empty because it is not what runs when the delegate is called. The registered Invoke
// supplies the parameter types that CreateDelegate compares with the method.
struct ReflectedIntAction : System::MulticastDelegate
{
    void Invoke(int32_t) {}
};
struct ReflectedStringAction : System::MulticastDelegate
{
    void Invoke(KavexString*) {}
};

KavexClass* ClassOf(const char* name)
{
    return KavexClassFromName(KavexFindImage("CorlibReflectionTests.dll"), "CorlibReflectionTests", name);
}

// Reflection methods take type objects and not classes, so this turns one into the other for use
// as a receiver or an argument.
KavexTypeObject* TypeOf(KavexClass* klass)
{
    return static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass));
}

// The class name of what the call raised, or "".
std::string Raised(KavexMethod* method, void* target, std::initializer_list<void*> arguments, KavexObject** result = nullptr)
{
    // Room for four arguments, and more would write past the end. The calls here pass three at
    // most. Values are given by address and objects as themselves.
    void* values[4] = {};
    size_t count = 0;
    for (void* argument : arguments)
        values[count++] = argument;
    KavexObject* exception = nullptr;
    KavexObject* value = KavexRuntimeInvoke(method, target, values, &exception);
    if (result)
        *result = value;
    // Gives the class name without its namespace, so the tests compare with plain names such as
    // "ArgumentException".
    return exception ? KavexClassGetName(KavexObjectGetClass(exception)) : "";
}

class CorlibReflectionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
};

TEST_F(CorlibReflectionTest, TypesByAssemblyQualifiedName)
{
    // Each row pairs a name with the class expected, or null when nothing may be found. The Int32
    // row has spaces around the name and a version and culture after the assembly, and neither may
    // affect the result.
    const struct
    {
        const char* name;
        KavexClass* expected;
    } cases[] = {
        {"System.String", gKavexClassSlot<KavexString>},
        {" System.Int32 , mscorlib, Version=4.0.0.0, Culture=neutral", gKavexClassSlot<int32_t>},
        {"QuarnEngine.GameObject, QuarnEngine.CoreModule", gKavexClassSlot<QuarnEngine::GameObject>},
        {"QuarnEngine.GameObject, QuarnEngine", gKavexClassSlot<QuarnEngine::GameObject>}, // the façade forwards
        {"CorlibReflectionTests.ReflectedDerived+Inner, CorlibReflectionTests",
         gKavexClassSlot<ReflectedDerived::Inner>},
        {"CorlibReflectionTests.ReflectedDerived+Missing, CorlibReflectionTests", nullptr},
        {"QuarnEngine.GameObject", nullptr}, // no assembly: the class library only
        {"QuarnEngine.GameObject, No.Such.Assembly", nullptr},
        {"", nullptr},
        {", mscorlib", nullptr},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CorlibFindType(entry.name), entry.expected) << entry.name;

    KavexMethod* getType = FindKavexMethod(gKavexClassSlot<KavexTypeObject>, "GetType");
    ASSERT_NE(getType, nullptr);
    // Passed by address, so changing this one variable switches the later calls from returning
    // null to raising TypeLoadException.
    bool throwOnError = false;
    KavexObject* found = nullptr;
    EXPECT_EQ(Raised(getType, nullptr, {KavexStringNew("System.String"), &throwOnError}, &found), "");
    EXPECT_EQ(found, KavexClassGetSystemType(gKavexClassSlot<KavexString>));
    // An unknown name without throwOnError is no error: nothing is raised and the result is null.
    EXPECT_EQ(Raised(getType, nullptr, {KavexStringNew("Nope"), &throwOnError}, &found), "");
    EXPECT_EQ(found, nullptr);
    throwOnError = true;
    EXPECT_EQ(Raised(getType, nullptr, {KavexStringNew("Nope"), &throwOnError}), "TypeLoadException");
}

TEST_F(CorlibReflectionTest, MethodsByExactParameterTypesPublicOrNot)
{
    KavexClass* derived = ClassOf("ReflectedDerived");
    KavexClass* intClass = gKavexClassSlot<int32_t>;
    KavexClass* floatClass = gKavexClassSlot<float>;
    EXPECT_NE(CorlibFindDeclaredMethod(ClassOf("ReflectedBase"), "Hidden", &intClass, 1, false), nullptr);
    // Hidden takes an int. A float must not match, because parameter types are compared exactly
    // and no conversion is tried.
    EXPECT_EQ(CorlibFindDeclaredMethod(ClassOf("ReflectedBase"), "Hidden", &floatClass, 1, false), nullptr);
    EXPECT_EQ(CorlibFindDeclaredMethod(derived, "Hidden", &intClass, 1, false), nullptr); // declared only
    // The last argument selects static methods. Shared is found with true and, in the next check,
    // not found with false. A method without parameters is looked up with no types and a count of
    // 0.
    EXPECT_NE(CorlibFindDeclaredMethod(derived, "Shared", nullptr, 0, true), nullptr);
    EXPECT_EQ(CorlibFindDeclaredMethod(derived, "Shared", nullptr, 0, false), nullptr);

    KavexMethod* getMethod = FindKavexMethod(gKavexClassSlot<KavexTypeObject>, "GetMethod");
    auto* types = static_cast<KavexArrayOf<KavexTypeObject*>*>(KavexArrayNew(gKavexClassSlot<KavexTypeObject>, 1));
    (*types)[0] = TypeOf(intClass);
    // All rows ask for Hidden(int) on the derived class. It is found when instance and non-public
    // methods are searched through the bases, but not with declared-only or static flags.
    const struct
    {
        int32_t flags;
        bool found;
    } cases[] = {
        {System::Reflection::kBindingInstance | System::Reflection::kBindingNonPublic, true}, // up the bases
        {System::Reflection::kBindingInstance | System::Reflection::kBindingDeclaredOnly, false},
        {System::Reflection::kBindingStatic, false},
    };
    for (const auto& entry : cases)
    {
        // A modifiable copy, because the table is const and the call takes the address as a plain
        // void pointer.
        int32_t flags = entry.flags;
        KavexObject* info = nullptr;
        EXPECT_EQ(Raised(getMethod, TypeOf(derived), {KavexStringNew("Hidden"), &flags, types}, &info), "");
        EXPECT_EQ(info != nullptr, entry.found) << entry.flags;
        if (info)
        {
            // The std::string makes this a comparison of text instead of two character pointers.
            EXPECT_EQ(KavexMethodGetName(CorlibMethodInfoGetMethod(static_cast<MethodInfo*>(info))), std::string("Hidden"));
        }
    }
}

TEST_F(CorlibReflectionTest, DelegatesFromFoundMethodsCheckTheSignature)
{
    // An instance of the derived class serves as the target for methods declared on the base,
    // which a delegate has to accept.
    KavexObject* target = KavexObjectNew(ClassOf("ReflectedDerived"));
    KavexClass* intClass = gKavexClassSlot<int32_t>;
    const KavexMethod* hidden = CorlibFindDeclaredMethod(ClassOf("ReflectedBase"), "Hidden", &intClass, 1, false);
    ASSERT_NE(hidden, nullptr);
    KavexMethod* create = FindKavexMethod(gKavexClassSlot<System::Delegate>, "CreateDelegate");
    ASSERT_NE(create, nullptr);
    // Calls the static CreateDelegate with a delegate type, a target and a method object, and
    // returns the name of what was raised.
    auto createFor = [&](const char* delegateName, KavexObject* on, const KavexMethod* method, KavexObject** made) {
        return Raised(create, nullptr, {TypeOf(ClassOf(delegateName)), on, CorlibMethodInfoNew(method)}, made);
    };
    KavexObject* made = nullptr;
    EXPECT_EQ(createFor("ReflectedIntAction", target, hidden, &made), "");
    ASSERT_NE(made, nullptr);
    // The counter is global and keeps its value, so it is set to 0 before the call that is
    // measured.
    gReflectedCalls = 0;
    int32_t three = 3;
    void* values[] = {&three};
    CorlibDelegateInvoke(static_cast<System::Delegate*>(made), values);
    EXPECT_EQ(gReflectedCalls, 3);

    // A string delegate over an object parameter fits; the reverse does not.
    const KavexMethod* takesObject =
        CorlibFindDeclaredMethod(ClassOf("ReflectedBase"), "TakesObject", &gKavexClassSlot<KavexObject>, 1, false);
    ASSERT_NE(takesObject, nullptr);
    EXPECT_EQ(createFor("ReflectedStringAction", target, takesObject, &made), "");
    // An int is a value and not a reference, so it cannot be handed to an object parameter as it
    // is. A string can, which is why the check above succeeds.
    EXPECT_EQ(createFor("ReflectedIntAction", target, takesObject, &made), "ArgumentException");
    EXPECT_EQ(createFor("ReflectedStringAction", target, hidden, &made), "ArgumentException");
    // Hidden is an instance method, so a null target is refused.
    EXPECT_EQ(createFor("ReflectedIntAction", nullptr, hidden, &made), "ArgumentException");
    // The signature fits here, but a string is not an instance of the class that declares Hidden.
    EXPECT_EQ(createFor("ReflectedIntAction", KavexStringNew("x"), hidden, &made), "ArgumentException");
}
} // namespace CorlibReflectionTests

// Hidden is registered with explicit flags that keep it non-public, and the GetMethod test depends
// on this when it asks for non-public methods.
KX_CLASS("CorlibReflectionTests.dll", "CorlibReflectionTests", "ReflectedBase", CorlibReflectionTests::ReflectedBase, KavexObject)
    kx.Method<&CorlibReflectionTests::ReflectedBase::Hidden>("Hidden", 0x1);
    KX_METHOD(TakesObject)
KX_END()
KX_CLASS("CorlibReflectionTests.dll", "CorlibReflectionTests", "ReflectedDerived", CorlibReflectionTests::ReflectedDerived,
         CorlibReflectionTests::ReflectedBase)
    KX_METHOD(Own)
    KX_STATIC(Shared)
KX_END()
KX_CLASS("CorlibReflectionTests.dll", "CorlibReflectionTests", "Inner", CorlibReflectionTests::ReflectedDerived::Inner, KavexObject)
    kx.NestedIn<CorlibReflectionTests::ReflectedDerived>();
KX_END()
KX_CLASS("CorlibReflectionTests.dll", "CorlibReflectionTests", "ReflectedIntAction", CorlibReflectionTests::ReflectedIntAction,
         System::MulticastDelegate)
    kx.Method<&CorlibReflectionTests::ReflectedIntAction::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
KX_CLASS("CorlibReflectionTests.dll", "CorlibReflectionTests", "ReflectedStringAction",
         CorlibReflectionTests::ReflectedStringAction, System::MulticastDelegate)
    kx.Method<&CorlibReflectionTests::ReflectedStringAction::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

namespace CorlibReflectionTests
{
// Type.IsPrimitive through the managed getter: the thirteen primitives
// (Int32 among them), and no other value type, string or class.
TEST_F(CorlibReflectionTest, IsPrimitiveIsTrueForThePrimitivesAlone)
{
    KavexMethod* isPrimitive = FindKavexMethod(gKavexClassSlot<KavexTypeObject>, "get_IsPrimitive");
    ASSERT_NE(isPrimitive, nullptr);
    // The names carry no assembly, so they resolve in the class library. The false rows include a
    // struct (DateTime) and an enum (SeekOrigin), because a value type, even one stored as an
    // integer, is not a primitive for that reason alone.
    const struct
    {
        const char* name;
        bool primitive;
    } cases[] = {{"System.Boolean", true}, {"System.Char", true},    {"System.SByte", true},     {"System.Byte", true},
                 {"System.Int16", true},   {"System.UInt16", true},  {"System.Int32", true},     {"System.UInt32", true},
                 {"System.Int64", true},   {"System.UInt64", true},  {"System.Single", true},    {"System.Double", true},
                 {"System.IntPtr", true},  {"System.DateTime", false}, {"System.ValueType", false}, {"System.String", false},
                 {"System.Object", false}, {"System.IO.SeekOrigin", false}};
    for (const auto& c : cases)
    {
        KavexClass* klass = CorlibFindType(c.name);
        // Ends the test with the name of the missing type, before a null class is turned into a
        // type object.
        ASSERT_NE(klass, nullptr) << c.name;
        KavexObject* result = nullptr;
        ASSERT_EQ(Raised(isPrimitive, TypeOf(klass), {}, &result), "") << c.name;
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(*static_cast<bool*>(KavexObjectUnbox(result)), c.primitive) << c.name;
    }
}
} // namespace CorlibReflectionTests
