// Every class and method of the stub list is found through the scripting
// manager's lookups, nested paths included, and quietly.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
struct Row
{
    const char* assembly;
    const char* nameSpace;
    const char* path;
    const char* name;
};

#define QUARN_STUB_CLASS(assembly, nameSpace, outerPath, name) {assembly, nameSpace, outerPath, name},
#define QUARN_STUB_METHOD(assembly, nameSpace, classPath, name)
const Row kClasses[] = {
#include "managed/Stubs/ManagedStubList.h"
};
#undef QUARN_STUB_METHOD
#undef QUARN_STUB_CLASS

#define QUARN_STUB_CLASS(assembly, nameSpace, outerPath, name)
#define QUARN_STUB_METHOD(assembly, nameSpace, classPath, name) {assembly, nameSpace, classPath, name},
const Row kMethods[] = {
#include "managed/Stubs/ManagedStubList.h"
};
#undef QUARN_STUB_METHOD
#undef QUARN_STUB_CLASS

const char* const kModuleAssemblies[] = {
    "QuarnEngine.dll",                      "QuarnEngine.CoreModule.dll",      "QuarnEngine.AudioModule.dll",
    "QuarnEngine.UIModule.dll",             "QuarnEngine.VRModule.dll",        "QuarnEngine.IMGUIModule.dll",
    "QuarnEngine.PhysicsModule.dll",        "QuarnEngine.TextRenderingModule.dll",
    "QuarnEngine.QuarnWebRequestModule.dll", "QuarnEngine.GameCenterModule.dll", "QuarnEngine.Physics2DModule.dll",
    "QuarnEngine.InputModule.dll",          "QuarnEngine.InputLegacyModule.dll",
    "QuarnEngine.QuarnAnalyticsModule.dll", "QuarnEngine.AnimationModule.dll", "QuarnEngine.XRModule.dll",
};

class ManagedStubsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        KavexManager* manager = NewRegisteredObject<KavexManager>();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* assembly : kModuleAssemblies)
        {
            names.push_back(core::string(assembly));
            types.push_back(names.size() == 1 ? 0 : 2);
        }
        manager->SetAssemblies(names, types);
        manager->AwakeFromLoad(0);
    }
};

TEST_F(ManagedStubsTest, EveryRowIsFoundQuietly)
{
    ASSERT_GT(sizeof(kClasses) / sizeof(kClasses[0]), 200u);
    ScopedLogCapture capture;
    for (const Row& row : kClasses)
    {
        const std::string path = row.path[0] ? std::string(row.path) + "/" + row.name : std::string(row.name);
        ScriptingClassPtr klass = CommonScriptingClasses::GetClassOrError(row.assembly, row.nameSpace, path.c_str());
        ASSERT_NE(klass, nullptr) << row.assembly << " " << row.nameSpace << "." << path;
        EXPECT_STREQ(Scripting::GetClassName(klass), row.name);
    }
    for (const Row& row : kMethods)
    {
        EXPECT_NE(CommonScriptingClasses::GetMethodOrError(row.assembly, row.nameSpace, row.path, row.name), nullptr)
            << row.nameSpace << "." << row.path << "." << row.name;
    }
    EXPECT_EQ(capture.Count(), 0u);

    // Stub methods run and return nothing.
    ScriptingMethodPtr method = CommonScriptingClasses::GetMethod("QuarnEngine.CoreModule.dll", "QuarnEngine", "Application",
                                                                  "Internal_ApplicationWantsToQuit");
    ASSERT_NE(method, nullptr);
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(Scripting::InvokeMethod(method, nullptr, nullptr, 0, &exception, 0), nullptr);
    EXPECT_EQ(exception, nullptr);
    // Built classes are kept, not shadowed by stubs.
    EXPECT_EQ(CommonScriptingClasses::GetClass("QuarnEngine.CoreModule.dll", "QuarnEngine", "Object"),
              Scripting::GetClassFromName(KavexFindImage("QuarnEngine.CoreModule.dll"), "QuarnEngine", "Object"));
}
} // namespace
