// The façade and the core module's classes as the engine reads and calls them.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibSerialization.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
// Checks the managed core module from the engine's side: classes are looked up by name, their
// layout is compared with fixed offsets and sizes, and their methods are run through the scripting
// calls. Objects are created first and constructed by a separate .ctor call, then read through
// matching C++ types. The first fixture needs only the Kavex test domain, while the second also
// starts the manager that provides the core class table.
const char kCore[] = "QuarnEngine.CoreModule.dll";

// A failed assertion in SetUp makes GoogleTest skip the test body, so no lookup runs without a
// domain.
class CoreModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
    // Searches the core module image alone; types outside the QuarnEngine namespace need the
    // second argument.
    static ScriptingClassPtr Find(const char* name, const char* nameSpace = "QuarnEngine")
    {
        return Scripting::GetClassFromName(KavexFindImage(kCore), nameSpace, name);
    }
};

TEST_F(CoreModuleTest, FacadeIsAnEmptyImageAndObjectKeepsTheNativePointerAtSixteen)
{
    // The façade must load as an image yet hold no classes of its own. Its name resolves to the
    // same image with or without the .dll suffix.
    KavexImage* facade = KavexFindImage("QuarnEngine.dll");
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(KavexImageGetClassCount(facade), 0);
    EXPECT_EQ(KavexFindImage("QuarnEngine"), facade);

    ScriptingClassPtr object = Find("Object");
    ASSERT_NE(object, nullptr);
    // Field offsets count from the start of the object and include its header, so 16 is the first
    // field after a header of two 8-byte pointers. Native code that reads the pointer at this
    // place depends on no field being put before it.
    EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(object, "m_CachedPtr")), 16);
    const char* chain[] = {"KavexBehaviour", "Behaviour", "Component", "Object"};
    // Each class is compared with the next in the list, so the loop stops one short of the end.
    // The comparison is with the direct parent: a class inserted between two of these fails here,
    // though the subclass checks below would still accept it.
    for (size_t i = 0; i + 1 < sizeof(chain) / sizeof(chain[0]); ++i)
        EXPECT_EQ(Scripting::GetParentClass(Find(chain[i])), Find(chain[i + 1])) << chain[i];
    EXPECT_TRUE(Scripting::ClassIsSubclassOf(Find("ScriptableObject"), object));
    EXPECT_TRUE(Scripting::ClassIsSubclassOf(Find("Coroutine"), Find("YieldInstruction")));
    // These classes are only required to exist under their exact names; the message names the one
    // that is absent.
    for (const char* name : {"WaitForSeconds", "WaitForEndOfFrame", "WaitForFixedUpdate", "CustomYieldInstruction",
                             "SetupCoroutine", "StackTraceUtility", "UnhandledExceptionHandler",
                             "QuarnSynchronizationContext", "QuarnException", "SerializeField", "RequireComponent",
                             "DisallowMultipleComponent", "DefaultExecutionOrder", "RuntimeInitializeOnLoadMethodAttribute"})
        EXPECT_NE(Find(name), nullptr) << name;
    EXPECT_NE(Find("FormerlySerializedAsAttribute", "QuarnEngine.Serialization"), nullptr);
    EXPECT_NE(Find("PreserveAttribute", "QuarnEngine.Scripting"), nullptr);
}

TEST_F(CoreModuleTest, WaitsAndStackTraceHelpersBehave)
{
    ScriptingObjectPtr wait = Scripting::NewObject(Find("WaitForSeconds"));
    // NewObject only allocates, so the constructor has to be invoked before m_WaitSeconds holds
    // the argument.
    ScriptingInvocation construct(wait, Scripting::GetMethod(Find("WaitForSeconds"), ".ctor"));
    construct.Arguments().AddFloat(1.5f);
    construct.InvokeChecked();
    // The cast reads the managed object through its C++ type, so this also checks that the
    // argument arrived in the field the engine reads.
    EXPECT_FLOAT_EQ(static_cast<QuarnEngine::WaitForSeconds*>(wait)->m_WaitSeconds, 1.5f);

    ScriptingObjectPtr exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", "boom");
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr trace = nullptr;
    ScriptingInvocation extract(Find("StackTraceUtility"), "ExtractStringFromExceptionInternal");
    extract.Arguments().AddObject(exception);
    // The out arguments are addresses of these locals, which the call fills in, so they must
    // outlive the invocation.
    extract.Arguments().AddOutArgument(&message);
    extract.Arguments().AddOutArgument(&trace);
    ScriptingExceptionPtr thrown = nullptr;
    extract.InvokeChecked(&thrown);
    EXPECT_EQ(thrown, nullptr);
    // The text uses the short class name without "System.", then a colon and the message.
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(message), core::string("InvalidOperationException: boom"));

    ScriptingInvocation postprocess(Find("StackTraceUtility"), "PostprocessStacktrace");
    postprocess.Arguments().AddString("frame\n");
    postprocess.Arguments().AddBoolean(true);
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(postprocess.InvokeChecked())),
              core::string("frame\n"));
}
// Turns a null string into visible text, so a failed comparison prints "(null)" instead of
// crashing. The characters are copied into the std::string before the temporary core string is
// destroyed.
std::string TextOf(const KavexString* string)
{
    return string ? Scripting::ScriptingStringToCoreString(const_cast<KavexString*>(string)).c_str() : "(null)";
}

TEST_F(CoreModuleTest, QuarnExceptionHasItsThreeConstructors)
{
    using System::Runtime::Serialization::SerializationInfo;
    using System::Runtime::Serialization::StreamingContext;
    ScriptingClassPtr klass = Find("QuarnException");
    // Allocates an exception and runs the chosen constructor on it. The overload number equals the
    // number of arguments in each use here: 0 for none, 1 for a message, 2 for the serialization
    // pair. An exception thrown by the constructor is reported as a test failure.
    const auto construct = [&](int32_t overload, void** arguments) {
        auto* exception = static_cast<KavexException*>(Scripting::NewObject(klass));
        KavexObject* thrown = nullptr;
        KavexRuntimeInvoke(FindKavexMethod(klass, ".ctor", overload), exception, arguments, &thrown);
        EXPECT_EQ(thrown, nullptr);
        return exception;
    };
    // The value does not fit a positive int32_t, so the cast yields the negative number that
    // m_HResult stores.
    constexpr int32_t kResultCode = int32_t(0x80004003);

    const KavexException* plain = construct(0, nullptr);
    EXPECT_FALSE(TextOf(plain->m_Message).empty());
    EXPECT_EQ(plain->m_HResult, kResultCode);
    void* messageArguments[] = {KavexStringNew("boom")};
    const KavexException* withMessage = construct(1, messageArguments);
    EXPECT_EQ(TextOf(withMessage->m_Message), "boom");
    EXPECT_EQ(withMessage->m_HResult, kResultCode);

    // Saved through the base exception's GetObjectData, restored by the serialization form.
    KavexException* saved = construct(1, messageArguments);
    // This differs from the code the constructors set. Finding 0x1234 after the restore therefore
    // proves that it came from the saved data and not from a default.
    saved->m_HResult = 0x1234;
    saved->m_InnerException = static_cast<KavexException*>(
        KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", "inner"));
    saved->m_StackTrace = KavexStringNew("at Somewhere ()");
    ScriptingClassPtr infoClass = Scripting::GetClassFromName(KavexGetCorlib(), "System.Runtime.Serialization", "SerializationInfo");
    ScriptingObjectPtr info = Scripting::NewObject(infoClass);
    void* typeArgument[] = {KavexClassGetSystemType(klass)};
    KavexObject* thrown = nullptr;
    KavexRuntimeInvoke(FindKavexMethod(infoClass, ".ctor"), info, typeArgument, &thrown);
    StreamingContext context{};
    // Reference objects are passed as they are, value types by address: hence info itself but
    // &context.
    void* dataArguments[] = {info, &context};
    // GetObjectData is looked up two levels above QuarnException, on its parent's parent, and run
    // on the derived object.
    KavexRuntimeInvoke(FindKavexMethod(Scripting::GetParentClass(Scripting::GetParentClass(klass)), "GetObjectData"), saved,
                       dataArguments, &thrown);
    ASSERT_EQ(thrown, nullptr);
    // The count covers everything GetObjectData wrote, so adding or dropping a saved member
    // changes it.
    EXPECT_EQ(static_cast<SerializationInfo*>(info)->m_Count, 5);

    const KavexException* restored = construct(2, dataArguments);
    EXPECT_EQ(TextOf(restored->m_Message), "boom");
    EXPECT_EQ(restored->m_HResult, 0x1234);
    // The inner exception is compared by pointer: the info hands back the same object, not a copy.
    EXPECT_EQ(restored->m_InnerException, saved->m_InnerException);
    EXPECT_EQ(TextOf(restored->m_StackTrace), "at Somewhere ()");

    // A null info and a missing member are refused.
    void* nullInfo[] = {nullptr, &context};
    // This info is properly constructed but holds no members. It therefore gets past the null
    // check and fails at the first member the constructor asks for, which gives a different
    // exception type.
    ScriptingObjectPtr empty = Scripting::NewObject(infoClass);
    KavexRuntimeInvoke(FindKavexMethod(infoClass, ".ctor"), empty, typeArgument, &thrown);
    void* emptyInfo[] = {empty, &context};
    const std::pair<void**, const char*> refusals[] = {{nullInfo, "ArgumentNullException"}, {emptyInfo, "SerializationException"}};
    for (const auto& [arguments, expected] : refusals)
    {
        // Each refusal runs on a newly allocated exception, so no state is left over from the
        // earlier case.
        KavexRuntimeInvoke(FindKavexMethod(klass, ".ctor", 2), Scripting::NewObject(klass), arguments, &thrown);
        ASSERT_NE(thrown, nullptr) << expected;
        EXPECT_STREQ(KavexClassGetName(KavexObjectGetClass(thrown)), expected);
    }
}

TEST_F(CoreModuleTest, ValueTypesWrappersAndTheCallbackInterfaceAreRegistered)
{
    // The size is that of one array element, the bare value without an object header: 64 for
    // Matrix4x4 is 16 floats of 4 bytes, and 108 for SphericalHarmonicsL2 is 27.
    struct Case
    {
        const char* nameSpace;
        const char* name;
        int32_t size;
    };
    const Case valueTypes[] = {
        {"QuarnEngine", "Vector2", 8},    {"QuarnEngine", "Vector2Int", 8},  {"QuarnEngine", "Vector3", 12},
        {"QuarnEngine", "Vector3Int", 12}, {"QuarnEngine", "Vector4", 16},   {"QuarnEngine", "Quaternion", 16},
        {"QuarnEngine", "Color", 16},     {"QuarnEngine", "Color32", 4},     {"QuarnEngine", "Rect", 16},
        {"QuarnEngine", "RectInt", 16},   {"QuarnEngine", "Bounds", 24},     {"QuarnEngine", "BoundsInt", 24},
        {"QuarnEngine", "Matrix4x4", 64}, {"QuarnEngine", "LayerMask", 4},   {"QuarnEngine", "PropertyName", 4},
        {"QuarnEngine.Rendering", "SphericalHarmonicsL2", 108},
    };
    for (const Case& valueType : valueTypes)
    {
        ScriptingClassPtr klass = Find(valueType.name, valueType.nameSpace);
        ASSERT_NE(klass, nullptr) << valueType.name;
        EXPECT_TRUE(Scripting::ClassIsValueType(klass)) << valueType.name;
        EXPECT_EQ(Scripting::GetClassArrayElementSize(klass), valueType.size) << valueType.name;
        EXPECT_NE(Scripting::GetClassFlags(klass) & kKavexClassSerializable, 0u) << valueType.name;
    }
    // Value type fields are also reported with the header included: 16 for the header plus 12 for
    // the Vector3 before it gives 28.
    EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(Find("Bounds"), "m_Extent")), 28);

    // The `1 suffix is part of the metadata name and gives the number of type parameters; the
    // lookup needs it.
    ScriptingClassPtr exposed = Find("ExposedReference`1");
    ASSERT_NE(exposed, nullptr);
    EXPECT_TRUE(Scripting::ClassIsGeneric(exposed));
    EXPECT_TRUE(Scripting::ClassIsValueType(exposed));
    // These wrappers keep their native pointer right after the header, at the same offset as
    // m_CachedPtr in Object.
    for (const char* name : {"AnimationCurve", "Gradient", "RectOffset"})
    {
        ASSERT_NE(Find(name), nullptr) << name;
        EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(Find(name), "m_NativePtr")), 16) << name;
    }
    ScriptingClassPtr receiver = Find("ISerializationCallbackReceiver");
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(Scripting::ClassIsInterface(receiver));
    EXPECT_NE(Scripting::GetMethod(receiver, "OnBeforeSerialize"), nullptr);
    EXPECT_NE(Scripting::GetMethod(receiver, "OnAfterDeserialize"), nullptr);
}

class CoreModuleTableTest : public ObjectModelTest
{
protected:
    // The domain comes first, because starting the manager loads images into it. The base SetUp
    // has to be called by hand, since this override replaces it.
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}});
    }
};

TEST_F(CoreModuleTableTest, ManagedCodeWorksThroughTheCoreClassTable)
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    ASSERT_NE(core, nullptr);
    // The table entry is asserted before use, so a method that was not found ends the test here
    // and a null method is never invoked.
    ASSERT_NE(core->ScriptingUtility_IsManagedCodeWorking, nullptr);
    // A true result shows the whole path working, from the table entry through the invocation to
    // the unboxed return value.
    EXPECT_TRUE(ScriptingInvocation(core->ScriptingUtility_IsManagedCodeWorking).InvokeBool());
}
} // namespace
