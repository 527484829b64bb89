// The tables and proxies over a domain set-up of the scripting manager: the
// proxies are cleaned up before and initialised after the common classes,
// and every table used so far is rebuilt.
#include <gtest/gtest.h>
#include "Runtime/Input/InputLegacyScriptingClasses.h"
#include "Modules/Input/InputScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies1.h"
#include "artifacts/iOS/codegenerator/ScriptingManagedProxies3.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Utilities/ScriptStackTrace.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
using GUIStyleProxy = Scripting::QuarnEngine::GUIStyleProxy;

// What a lookup saw when it came back to the table's accessor mid-build.
struct Reentry
{
    bool armed = false;
    int calls = 0;
    InputLegacyScriptingClasses* record = nullptr;
    ScriptingMethodPtr firstSlot = nullptr;
    ScriptingMethodPtr secondSlot = nullptr;
};
Reentry gReentry;

Type gReentryManagerType;

// A manager whose assembly lookups, which every class lookup makes, come back
// to the legacy input table's accessor.
class ReentryManager : public KavexManager
{
public:
    ReentryManager(MemLabelId label, ObjectCreationMode mode) : KavexManager(label, mode) {}
    static const Type* GetClassType() { return &gReentryManagerType; }
    const Type* GetType() const override { return &gReentryManagerType; }

    int32_t GetAssemblyIndexFromName(const char* name) const override
    {
        ++gReentry.calls;
        if (gReentry.armed)
        {
            gReentry.armed = false;
            gReentry.record = GetInputLegacyScriptingClasses();
            gReentry.firstSlot = gReentry.record->SendMouseEvents_DoSendMouseEvents;
            gReentry.secondSlot = gReentry.record->SendMouseEvents_SetMouseMoved;
        }
        return KavexManager::GetAssemblyIndexFromName(name);
    }
};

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

    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gReentryManagerType, KavexManager::GetClassType(),
                                                         "ReentryManager", "", 5710, sizeof(ReentryManager), false, true);
        desc.init.factory = &ProduceObjectOfClass<ReentryManager>;
        RegisterRuntimeType(desc);
    }

    static KavexManager* MakeManager()
    {
        KavexManager* manager = NewRegisteredObject<KavexManager>();
        // The façade first, the core module flagged for its fallback, two module assemblies.
        SetKavexManagerAssembliesForTests(*manager, {{"QuarnEngine.dll", 0},
                                                     {"QuarnEngine.CoreModule.dll", 2},
                                                     {"QuarnEngine.IMGUIModule.dll", 0},
                                                     {"QuarnEngine.InputLegacyModule.dll", 0}});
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

TEST_F(DomainSetupTest, ALookupThatComesBackToTheAccessorSeesTheZeroedRecord)
{
    ReentryManager* manager = NewRegisteredObject<ReentryManager>();
    ASSERT_NE(manager, nullptr);
    gReentry = Reentry();
    gReentry.armed = true;
    ScopedLogCapture log; // the manager opened no assembly: both lookups are reported
    InputLegacyScriptingClasses* const record = GetInputLegacyScriptingClasses();
    EXPECT_GE(gReentry.calls, 2);
    // The same record, still zero, and no second build.
    EXPECT_EQ(gReentry.record, record);
    EXPECT_EQ(gReentry.firstSlot, nullptr);
    EXPECT_EQ(gReentry.secondSlot, nullptr);
    EXPECT_EQ(log.CountContaining("Unable to find method"), 2u);
    DestroySingleObject(manager);
}
