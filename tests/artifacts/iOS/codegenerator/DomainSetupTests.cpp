// The tables and proxies over a domain set-up of the scripting manager: the
// proxies are cleaned up before and initialised after the common classes,
// and every table used so far is rebuilt.
#include <utility>
#include <gtest/gtest.h>
#include "artifacts/iOS/codegenerator/InputLegacyScriptingClasses.h"
#include "artifacts/iOS/codegenerator/InputScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies1.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies3.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Misc/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptStackTrace.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
using GUIStyleProxy = Scripting::QuarnEngine::GUIStyleProxy;

class DomainSetupTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        FreeScriptingClassesTables();
        ResetScriptingClassesTablesForTests();
    }
    void TearDown() override
    {
        CleanupScriptingManagedProxies(GetScriptingManagedProxyRegistry());
        SetScriptStackTraceCallback(nullptr);
        FreeScriptingClassesTables();
        ResetScriptingClassesTablesForTests();
        ObjectModelTest::TearDown();
    }

    static KavexManager* MakeManager()
    {
        KavexManager* manager = NewRegisteredObject<KavexManager>();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        // The façade first, the core module flagged for its fallback, two module assemblies.
        const std::pair<const char*, int32_t> assemblies[] = {{"QuarnEngine.dll", 0},
                                                              {"QuarnEngine.CoreModule.dll", 2},
                                                              {"QuarnEngine.IMGUIModule.dll", 0},
                                                              {"QuarnEngine.InputLegacyModule.dll", 0}};
        for (const auto& [name, type] : assemblies)
        {
            names.push_back(core::string(name));
            types.push_back(type);
        }
        manager->SetAssemblies(names, types);
        return manager;
    }
};
} // namespace

TEST_F(DomainSetupTest, AwakeningRebuildsUsedTablesAndResolvesProxies)
{
    ASSERT_NE(GetInputLegacyScriptingClasses(), nullptr);
    const int32_t handles = KavexGCHandleGetLiveCount();
    // Resolved by hand before the set-up: the set-up's clean-up comes first,
    // so no proxy ends up holding two handles.
    InitializeScriptingManagedProxies(GetScriptingManagedProxyRegistry());

    KavexManager* manager = MakeManager();
    ScopedLogCapture log;
    manager->AwakeFromLoad(0);
    EXPECT_EQ(log.CountContaining("Unable to find"), 0u);

    EXPECT_NE(gInputLegacyScriptingClasses, nullptr);
    EXPECT_NE(gInputLegacyScriptingClasses->SendMouseEvents_DoSendMouseEvents, nullptr);
    EXPECT_EQ(gInputScriptingClasses, nullptr);
    ASSERT_NE(GUIStyleProxy::s_Class, nullptr);
    EXPECT_NE(GUIStyleProxy::s_ArrayHandle.m_Handle, ScriptingGCHandle::kNoHandle);
    // Looked up through the manager's assemblies: the terrain module is not among them.
    EXPECT_EQ(Scripting::QuarnEngine::TerrainProxy::s_Class, nullptr);
    CleanupScriptingManagedProxies(GetScriptingManagedProxyRegistry());
    EXPECT_EQ(KavexGCHandleGetLiveCount(), handles);

    DestroySingleObject(manager);
    EXPECT_EQ(gInputLegacyScriptingClasses, nullptr);
}
