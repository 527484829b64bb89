// The façade and the core module's classes as the engine reads and calls them.
#include <gtest/gtest.h>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace
{
const char kCore[] = "QuarnEngine.CoreModule.dll";

class CoreModuleTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(EnsureKavexTestDomain(), nullptr); }
    static ScriptingClassPtr Find(const char* name, const char* nameSpace = "QuarnEngine")
    {
        return Scripting::GetClassFromName(KavexFindImage(kCore), nameSpace, name);
    }
};

TEST_F(CoreModuleTest, FacadeIsAnEmptyImageAndObjectKeepsTheNativePointerAtSixteen)
{
    KavexImage* facade = KavexFindImage("QuarnEngine.dll");
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(KavexImageGetClassCount(facade), 0);
    EXPECT_EQ(KavexFindImage("QuarnEngine"), facade);

    ScriptingClassPtr object = Find("Object");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Scripting::GetFieldOffset(Scripting::GetFieldFromName(object, "m_CachedPtr")), 16);
    const char* chain[] = {"KavexBehaviour", "Behaviour", "Component", "Object"};
    for (size_t i = 0; i + 1 < sizeof(chain) / sizeof(chain[0]); ++i)
        EXPECT_EQ(Scripting::GetParentClass(Find(chain[i])), Find(chain[i + 1])) << chain[i];
    EXPECT_TRUE(Scripting::ClassIsSubclassOf(Find("ScriptableObject"), object));
    EXPECT_TRUE(Scripting::ClassIsSubclassOf(Find("Coroutine"), Find("YieldInstruction")));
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
    ScriptingInvocation construct(wait, Scripting::GetMethod(Find("WaitForSeconds"), ".ctor"));
    construct.Arguments().AddFloat(1.5f);
    construct.InvokeChecked();
    EXPECT_FLOAT_EQ(static_cast<QuarnEngine::WaitForSeconds*>(wait)->m_Seconds, 1.5f);

    ScriptingObjectPtr exception = KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", "boom");
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr trace = nullptr;
    ScriptingInvocation extract(Find("StackTraceUtility"), "ExtractStringFromExceptionInternal");
    extract.Arguments().AddObject(exception);
    extract.Arguments().AddOutArgument(&message);
    extract.Arguments().AddOutArgument(&trace);
    ScriptingExceptionPtr thrown = nullptr;
    extract.InvokeChecked(&thrown);
    EXPECT_EQ(thrown, nullptr);
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(message), core::string("boom"));

    ScriptingInvocation postprocess(Find("StackTraceUtility"), "PostprocessStacktrace");
    postprocess.Arguments().AddString("frame\n");
    postprocess.Arguments().AddBoolean(true);
    EXPECT_EQ(Scripting::ScriptingStringToCoreString(static_cast<ScriptingStringPtr>(postprocess.InvokeChecked())),
              core::string("frame\n"));
}
} // namespace
