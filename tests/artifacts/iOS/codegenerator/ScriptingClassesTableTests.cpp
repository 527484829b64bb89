// The generated class tables: their rows against the counts and ends they
// must have, and their life over a test registry of module classes.
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>
#include "artifacts/iOS/codegenerator/AnimationScriptingClasses.h"
#include "artifacts/iOS/codegenerator/AudioScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "artifacts/iOS/codegenerator/IMGUIScriptingClasses.h"
#include "Runtime/Input/InputLegacyScriptingClasses.h"
#include "Modules/Input/InputScriptingClasses.h"
#include "artifacts/iOS/codegenerator/Physics2DScriptingClasses.h"
#include "artifacts/iOS/codegenerator/PhysicsScriptingClasses.h"
#include "artifacts/iOS/codegenerator/QuarnAnalyticsScriptingClasses.h"
#include "artifacts/iOS/codegenerator/QuarnWebRequestScriptingClasses.h"
#include "artifacts/iOS/codegenerator/ScriptingClassesTableDefinition.h"
#include "artifacts/iOS/codegenerator/TextRenderingScriptingClasses.h"
#include "artifacts/iOS/codegenerator/UIScriptingClasses.h"
#include "artifacts/iOS/codegenerator/VRScriptingClasses.h"
#include "artifacts/iOS/codegenerator/XRScriptingClasses.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/LogCapture.h"
#include "tests/artifacts/iOS/codegenerator/CodegeneratorTestClasses.h"

using ScriptingClassesTable::Description;
using ScriptingClassesTable::LookupKind;
using ScriptingClassesTable::Row;

namespace
{
// The expected shape of one generated table. A row has exactly one kind, so the four counts must
// add up to slots: for Core, 190 + 89 + 82 + 2 = 363.
struct TableCase
{
    // The short module name; the row test builds the assembly name around it, so "Audio" stands
    // for QuarnEngine.AudioModule.dll.
    const char* module;
    // A function pointer, so the description is fetched when a test runs and not while this array
    // is initialised.
    const Description& (*describe)();
    uint32_t slots;
    uint32_t classes;
    // Quiet rows are those whose failed lookup is not logged; they are counted apart because
    // changing a row's kind changes what gets reported.
    uint32_t quietClasses;
    uint32_t methods;
    uint32_t quietMethods;
    // The end rows catch a table that has been shifted or reordered at its ends while its counts
    // still agree.
    Row first;
    Row last;
};

// The numbers in an entry are slots, classes, quiet classes, methods and quiet methods, in that
// order. A row added to a table needs the slot count and one kind count raised here, and a new end
// row if it lands at an end. A table with a single slot, such as UI, has the same row as first and
// last.
const TableCase kTables[] = {
    {"Audio", &GetAudioScriptingClassesDescription, 9, 3, 1, 5, 0,
     {LookupKind::Class, "QuarnEngine.Audio", "AudioClipPlayable", ""},
     {LookupKind::QuietClass, "QuarnEngine", "WebCamDevice", ""}},
    {"UI", &GetUIScriptingClassesDescription, 1, 0, 0, 1, 0,
     {LookupKind::Method, "QuarnEngine", "Canvas", "SendWillRenderCanvases"},
     {LookupKind::Method, "QuarnEngine", "Canvas", "SendWillRenderCanvases"}},
    {"VR", &GetVRScriptingClassesDescription, 1, 0, 0, 1, 0,
     {LookupKind::Method, "QuarnEngine.XR", "XRDevice", "InvokeDeviceLoaded"},
     {LookupKind::Method, "QuarnEngine.XR", "XRDevice", "InvokeDeviceLoaded"}},
    {"IMGUI", &GetIMGUIScriptingClassesDescription, 14, 2, 1, 11, 0,
     {LookupKind::Method, "QuarnEngine", "Event", "Internal_MakeMasterEventCurrent"},
     {LookupKind::Method, "QuarnEngine", "GUIUtility", "TakeCapture"}},
    {"Physics", &GetPhysicsScriptingClassesDescription, 9, 7, 2, 0, 0,
     {LookupKind::Class, "QuarnEngine", "BoxCollider", ""},
     {LookupKind::Class, "QuarnEngine", "SphereCollider", ""}},
    {"TextRendering", &GetTextRenderingScriptingClassesDescription, 6, 0, 5, 1, 0,
     {LookupKind::QuietClass, "QuarnEngine", "CharacterInfo", ""},
     {LookupKind::QuietClass, "QuarnEngine", "UIVertex", ""}},
    {"QuarnWebRequest", &GetQuarnWebRequestScriptingClassesDescription, 7, 0, 1, 2, 4,
     {LookupKind::Method, "QuarnEngine.Networking", "CertificateHandler", "ValidateCertificateNative"},
     {LookupKind::Method, "QuarnEngineInternal", "WebRequestUtils", "RedirectTo"}},
    {"Core", &GetCoreScriptingClassesDescription, 363, 190, 89, 82, 2,
     {LookupKind::QuietClass, "Quarn.Collections", "Allocator", ""},
     {LookupKind::QuietClass, "QuarnEngine", "YieldInstruction", ""}},
    {"GameCenter", &GetGameCenterScriptingClassesDescription, 26, 5, 0, 21, 0,
     {LookupKind::Class, "QuarnEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", ""},
     {LookupKind::Class, "QuarnEngine.SocialPlatforms.GameCenter", "GcUserProfileData", ""}},
    {"Physics2D", &GetPhysics2DScriptingClassesDescription, 6, 2, 4, 0, 0,
     {LookupKind::QuietClass, "QuarnEngine", "Collider2D", ""},
     {LookupKind::QuietClass, "QuarnEngine", "RaycastHit2D", ""}},
    {"Input", &GetInputScriptingClassesDescription, 4, 0, 0, 4, 0,
     {LookupKind::Method, "QuarnEngineInternal.Input", "NativeInputSystem", "NotifyBeforeUpdate"},
     {LookupKind::Method, "QuarnEngineInternal.Input", "NativeInputSystem", "ShouldRunUpdate"}},
    {"InputLegacy", &GetInputLegacyScriptingClassesDescription, 2, 0, 0, 2, 0,
     {LookupKind::Method, "QuarnEngine", "SendMouseEvents", "DoSendMouseEvents"},
     {LookupKind::Method, "QuarnEngine", "SendMouseEvents", "SetMouseMoved"}},
    {"QuarnAnalytics", &GetQuarnAnalyticsScriptingClassesDescription, 9, 4, 0, 5, 0,
     {LookupKind::Class, "QuarnEngine.Analytics", "AnalyticsSessionInfo", ""},
     {LookupKind::Method, "QuarnEngine", "RemoteSettings", "RemoteSettingsUpdated"}},
    {"Animation", &GetAnimationScriptingClassesDescription, 36, 20, 15, 1, 0,
     {LookupKind::Class, "QuarnEngine", "AnimationEvent", ""},
     {LookupKind::Class, "QuarnEngine", "StateMachineBehaviour", ""}},
    {"XR", &GetXRScriptingClassesDescription, 80, 7, 48, 25, 0,
     {LookupKind::QuietClass, "QuarnEngine.Experimental.XR", "BoundedPlane", ""},
     {LookupKind::QuietClass, "QuarnEngine.XR", "XRNodeState", ""}},
};

void ExpectRow(const Row& actual, const Row& expected)
{
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_STREQ(actual.nameSpace, expected.nameSpace);
    EXPECT_STREQ(actual.className, expected.className);
    // A class row must carry an empty method name and not a null one: EXPECT_STREQ treats the two
    // as different.
    EXPECT_STREQ(actual.methodName, expected.methodName);
}

// A table of the test's own: its build notes which real tables were built at that moment.
std::vector<std::string> gBuildWitness;
int gFakeBuilds = 0;

// Reads the global record pointers and not the accessors, because an accessor would build the
// missing table and spoil the observation. "legacy,-" means the legacy input table existed at that
// moment and the input table did not.
void BuildFakeTable()
{
    ++gFakeBuilds;
    gBuildWitness.push_back(std::string(gInputLegacyScriptingClasses ? "legacy" : "-") + "," +
                            (gInputScriptingClasses ? "input" : "-"));
}

// The registry takes a build and free pair; the fake table owns nothing, so its free has no work.
void FreeFakeTable() {}

// The records and their registry are global to the process, so the fixture empties them on both
// sides of a test. Without that, a table used by one test would still be registered in the next
// and change what its rebuild does.
class ScriptingClassesTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // Freeing works through the registered pairs, so it has to come before the reset that
        // forgets them; the other way round, built records would stay behind in their globals.
        FreeScriptingClassesTables();
        ResetScriptingClassesTablesForTests();
        CodegeneratorTests::ResetCalls();
        gBuildWitness.clear();
        gFakeBuilds = 0;
    }
    void TearDown() override
    {
        FreeScriptingClassesTables();
        ResetScriptingClassesTablesForTests();
    }
};
} // namespace

TEST(ScriptingClassesTableRows, CountsKindsAndEndsOfEveryTable)
{
    for (const TableCase& table : kTables)
    {
        SCOPED_TRACE(table.module);
        const Description& description = table.describe();
        EXPECT_EQ(description.assembly, std::string("QuarnEngine.") + table.module + "Module.dll");
        // Asserted, not just expected: the end rows are read by index below. Every expected count
        // is at least 1, so count - 1 cannot wrap once this holds. A failure here ends the whole
        // test, leaving the later tables unchecked.
        ASSERT_EQ(description.count, table.slots);
        uint32_t counts[4] = {};
        // The kind serves as the index, which relies on Class, QuietClass, Method and QuietMethod
        // having the values 0 to 3 in that order. A fifth kind would need a larger array, or this
        // would write past its end.
        for (uint32_t i = 0; i < description.count; ++i)
            ++counts[static_cast<int>(description.rows[i].kind)];
        EXPECT_EQ(counts[0], table.classes);
        EXPECT_EQ(counts[1], table.quietClasses);
        EXPECT_EQ(counts[2], table.methods);
        EXPECT_EQ(counts[3], table.quietMethods);
        ExpectRow(description.rows[0], table.first);
        ExpectRow(description.rows[description.count - 1], table.last);
    }
}

TEST(ScriptingClassesTableRows, RowsAreDistinctAndMethodRowsNameAMethod)
{
    for (const TableCase& table : kTables)
    {
        SCOPED_TRACE(table.module);
        const Description& description = table.describe();
        std::set<std::tuple<std::string, std::string, std::string>> seen;
        for (uint32_t i = 0; i < description.count; ++i)
        {
            const Row& row = description.rows[i];
            // emplace reports false in second when the key is already there. The kind is left out
            // of the key, so a class listed once as reported and once as quiet also counts as a
            // duplicate.
            EXPECT_TRUE(seen.emplace(row.nameSpace, row.className, row.methodName).second) << row.className;
            const bool isMethod = row.kind == LookupKind::Method || row.kind == LookupKind::QuietMethod;
            // Checks both directions: a method row without a name fails, and so does a class row
            // that has one.
            EXPECT_EQ(isMethod, row.methodName[0] != '\0') << row.className;
        }
    }
}

TEST(ScriptingClassesTableRows, RecordsHoldOnePointerPerRowAtFixedSlots)
{
    EXPECT_EQ(sizeof(CoreScriptingClasses), 363 * sizeof(void*));
    // 363 * 8 = 2904, so this line also fixes the pointer size at 8 bytes.
    EXPECT_EQ(sizeof(CoreScriptingClasses), 2904u);
    // The core module's image is taken from the class in slot 254.
    EXPECT_EQ(offsetof(CoreScriptingClasses, Object), 254 * sizeof(void*));
    // The member at slot 254 and the row at index 254 must name the same class; moving one without
    // the other breaks the pairing of records and rows.
    EXPECT_STREQ(GetCoreScriptingClassesDescription().rows[254].className, "Object");
    EXPECT_EQ(offsetof(CoreScriptingClasses, Application_Internal_ApplicationWantsToQuit), 24 * sizeof(void*));
    EXPECT_EQ(offsetof(CoreScriptingClasses, QuarnSynchronizationContext_InitializeSynchronizationContext),
              353 * sizeof(void*));
    // Samples from other places in the records: slot 68 is byte 544 with 8-byte pointers. A member
    // inserted or removed before a sampled one moves its offset and fails here.
    EXPECT_EQ(offsetof(XRScriptingClasses, SubsystemManager_Internal_ReloadSubsystemsStarted), 68 * sizeof(void*));
    EXPECT_EQ(offsetof(IMGUIScriptingClasses, GUITargetAttribute_GetGUITargetAttrValue), 5 * sizeof(void*));
}

TEST(ScriptingClassesTableRows, PlayerLoopTypesFillSlots87To209)
{
    const Description& core = GetCoreScriptingClassesDescription();
    // Both ends are included, which makes 209 - 87 + 1 = 123 rows.
    for (uint32_t i = 87; i <= 209; ++i)
        EXPECT_STREQ(core.rows[i].nameSpace, "QuarnEngine.Experimental.PlayerLoop") << i;
    EXPECT_STREQ(core.rows[87].className, "EarlyUpdate");
    // A nested type is written as outer name, slash, inner name.
    EXPECT_STREQ(core.rows[90].className, "EarlyUpdate/ClearLines");
    EXPECT_STREQ(core.rows[209].className, "Update/ScriptRunDelayedTasks");
    // The rows just outside must belong to other namespaces; otherwise a block that had grown at
    // either end would still pass the loop.
    EXPECT_STRNE(core.rows[86].nameSpace, "QuarnEngine.Experimental.PlayerLoop");
    EXPECT_STRNE(core.rows[210].nameSpace, "QuarnEngine.Experimental.PlayerLoop");
}

TEST(ScriptingClassesTableRows, GenericEntriesCarryTheirArity)
{
    std::set<std::string> generic;
    for (const TableCase& table : kTables)
    {
        const Description& description = table.describe();
        for (uint32_t i = 0; i < description.count; ++i)
        {
            // The backtick in a managed name comes before the number of type parameters, so
            // finding one marks a generic class.
            if (strchr(description.rows[i].className, '`'))
                generic.insert(std::string(table.module) + ":" + description.rows[i].className);
        }
    }
    // Comparing whole sets makes an extra generic entry fail as well as a missing one. The module
    // prefix keeps equal class names of two modules apart.
    EXPECT_EQ(generic, (std::set<std::string>{"Core:ExposedReference`1", "XR:IntegratedSubsystem`1",
                                              "XR:IntegratedSubsystemDescriptor`1"}));
}

TEST_F(ScriptingClassesTableTest, AccessorBuildsOnceAndRegistersItsPairOnce)
{
    EXPECT_EQ(gInputLegacyScriptingClasses, nullptr);
    InputLegacyScriptingClasses* const legacy = GetInputLegacyScriptingClasses();
    ASSERT_NE(legacy, nullptr);
    // The second call must return the record of the first one, not a new build.
    EXPECT_EQ(GetInputLegacyScriptingClasses(), legacy);
    EXPECT_NE(legacy->SendMouseEvents_DoSendMouseEvents, nullptr);
    EXPECT_NE(legacy->SendMouseEvents_SetMouseMoved, nullptr);

    // A pair registered twice is held once: the rebuild runs it once.
    RegisterScriptingClassesTable(&BuildFakeTable, &FreeFakeTable);
    RegisterScriptingClassesTable(&BuildFakeTable, &FreeFakeTable);
    // The accessor already registered this pair on its first call, so this is a repeat too.
    RegisterScriptingClassesTable(&BuildInputLegacyScriptingClasses, &FreeInputLegacyScriptingClasses);
    // Freeing empties the records but keeps the registrations, which is what lets the build below
    // bring the tables back.
    FreeScriptingClassesTables();
    EXPECT_EQ(gInputLegacyScriptingClasses, nullptr);
    BuildScriptingClassesTables();
    // Held twice, the fake pair would have raised this to 2.
    EXPECT_EQ(gFakeBuilds, 1);
    EXPECT_NE(gInputLegacyScriptingClasses, nullptr);
}

TEST_F(ScriptingClassesTableTest, BuildPublishesTheRecordBeforeItsLookups)
{
    // Calling the build directly goes round the accessor, and with it the registration.
    BuildInputLegacyScriptingClasses();
    InputLegacyScriptingClasses* const record = gInputLegacyScriptingClasses;
    ASSERT_NE(record, nullptr);
    // A built record is the accessor's answer: no second build, no registration.
    EXPECT_EQ(GetInputLegacyScriptingClasses(), record);
    // The release frees registered tables. This record survives it, which shows that the accessor
    // call above did not register the pair.
    FreeScriptingClassesTables();
    EXPECT_EQ(gInputLegacyScriptingClasses, record);
    // Has to be freed by hand: the fixture's release would pass over an unregistered table and
    // leave its record to the next test.
    FreeInputLegacyScriptingClasses();
    EXPECT_EQ(gInputLegacyScriptingClasses, nullptr);
}

TEST_F(ScriptingClassesTableTest, ReleaseFreesAndRebuildRestoresInFirstUseOrder)
{
    // The first uses set the order: legacy input, the fake table, then input. The fake one sits in
    // the middle so that its build can see both sides.
    GetInputLegacyScriptingClasses();
    RegisterScriptingClassesTable(&BuildFakeTable, &FreeFakeTable);
    GetInputScriptingClasses();

    FreeScriptingClassesTables();
    EXPECT_EQ(gInputLegacyScriptingClasses, nullptr);
    EXPECT_EQ(gInputScriptingClasses, nullptr);

    BuildScriptingClassesTables();
    // No accessor has run since the release, so a record here can come only from the rebuild. The
    // globals are read directly for the same reason.
    ASSERT_NE(gInputLegacyScriptingClasses, nullptr);
    ASSERT_NE(gInputScriptingClasses, nullptr);
    // The table used before the fake one was rebuilt before it, the one used after it after.
    EXPECT_EQ(gBuildWitness, (std::vector<std::string>{"legacy,-"}));
    // A table never used stays unbuilt.
    EXPECT_EQ(gQuarnWebRequestScriptingClasses, nullptr);
}

TEST_F(ScriptingClassesTableTest, NestedGenericAndInheritedEntriesResolve)
{
    const ScriptingClassPtr helper =
        Scripting::GetClassFromImage("QuarnEngine.QuarnAnalyticsModule.dll", "QuarnEngine", "RemoteConfigSettingsHelper");
    ASSERT_NE(helper, nullptr);
    QuarnAnalyticsScriptingClasses* const analytics = GetQuarnAnalyticsScriptingClasses();
    ASSERT_NE(analytics->RemoteConfigSettingsHelper_Tag, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(analytics->RemoteConfigSettingsHelper_Tag), "Tag");
    // The declaring class must be the very class found by name above, which shows that the nested
    // entry was reached through its outer class.
    EXPECT_EQ(Scripting::GetDeclaringClass(analytics->RemoteConfigSettingsHelper_Tag), helper);
    // ReceiveData is declared by the base class of DownloadHandler.
    QuarnWebRequestScriptingClasses* const web = GetQuarnWebRequestScriptingClasses();
    // The row names DownloadHandler, which declares no methods in the test registry, so this slot
    // is filled only if the lookup goes on to the base class.
    ASSERT_NE(web->DownloadHandler_ReceiveData, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(Scripting::GetMethodClass(web->DownloadHandler_ReceiveData)),
                 "DownloadHandlerBase");
    // Neither DownloadHandler nor its base declares this method, so the slot stays null.
    EXPECT_EQ(web->DownloadHandler_CompleteContent, nullptr);

    XRScriptingClasses* const xr = GetXRScriptingClasses();
    ASSERT_NE(xr->IntegratedSubsystem_1, nullptr);
    EXPECT_STREQ(Scripting::GetClassName(xr->IntegratedSubsystem_1), "IntegratedSubsystem`1");
    ASSERT_NE(xr->IntegratedSubsystem, nullptr);
    // The names with and without the arity are separate classes, and each slot must get its own.
    EXPECT_STREQ(Scripting::GetClassName(xr->IntegratedSubsystem), "IntegratedSubsystem");
}

TEST_F(ScriptingClassesTableTest, ReportedRowKindsLogOnceAndQuietOnesNever)
{
    using namespace ScriptingClassesTable;
    const char* const assembly = "QuarnEngine.InputModule.dll";
    ScopedLogCapture log;
    EXPECT_EQ(LookupQuietClass(assembly, "QuarnEngine", "Missing", ""), nullptr);
    EXPECT_EQ(LookupQuietMethod(assembly, "QuarnEngineInternal.Input", "NativeInputSystem", "Missing"), nullptr);
    // Checked before the reported lookups start, so an entry from a quiet one cannot be hidden
    // among theirs.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(LookupClass(assembly, "QuarnEngine", "Missing", ""), nullptr);
    EXPECT_EQ(LookupMethod(assembly, "QuarnEngineInternal.Input", "NativeInputSystem", "Missing"), nullptr);
    // Here the class itself is missing, yet one message about the method is all that is expected,
    // with no second one about the type.
    EXPECT_EQ(LookupMethod(assembly, "QuarnEngine", "Absent", "Missing"), nullptr);
    // Asserted because the entries are read by index below.
    ASSERT_EQ(log.Count(), 3u);
    EXPECT_EQ(log.Entry(0).message, "Unable to find type [QuarnEngine.InputModule.dll]QuarnEngine.Missing");
    EXPECT_EQ(log.Entry(1).message,
              "Unable to find method Missing in [QuarnEngine.InputModule.dll]QuarnEngineInternal.Input.NativeInputSystem");
    EXPECT_EQ(log.Entry(2).message, "Unable to find method Missing in [QuarnEngine.InputModule.dll]QuarnEngine.Absent");
    // The nested form through an outer class that is missing.
    EXPECT_EQ(LookupQuietClass(assembly, "QuarnEngine", "Absent/Inner", ""), nullptr);
    // Still the three entries from before: the quiet lookup added none, although its outer class
    // is missing too.
    EXPECT_EQ(log.Count(), 3u);
}

TEST_F(ScriptingClassesTableTest, QuietSlotsOfABuiltTableStaySilent)
{
    // Opened before the first accessor call, because the lookups, and so their messages, happen
    // while a table is built.
    ScopedLogCapture log;
    QuarnWebRequestScriptingClasses* const web = GetQuarnWebRequestScriptingClasses();
    // The download-handler callbacks and the async operation are quiet rows:
    // the module has the operation's class, not the callbacks.
    EXPECT_EQ(web->DownloadHandler_GetProgress, nullptr);
    EXPECT_EQ(web->DownloadHandler_CompleteContent, nullptr);
    EXPECT_NE(web->QuarnWebRequestAsyncOperation, nullptr);
    // Searches by name and not for an empty log, since reported rows of the same table may log
    // when the test domain lacks their classes.
    EXPECT_EQ(log.CountContaining("DownloadHandler"), 0u);
    EXPECT_EQ(log.CountContaining("QuarnWebRequestAsyncOperation"), 0u);

    GetXRScriptingClasses();
    EXPECT_EQ(log.CountContaining("XRCameraSubsystemDescriptor"), 0u);
    // This text is also part of the generic class's name, so the check covers both forms.
    EXPECT_EQ(log.CountContaining("IntegratedSubsystemDescriptor"), 0u);
}

TEST_F(ScriptingClassesTableTest, InvokersPassArgumentsInOrder)
{
    // Nothing has built the table since SetUp emptied it; the invoker has to obtain it by itself.
    InputLegacyScriptingInvokers::SendMouseEvents_DoSendMouseEvents(3);
    InputLegacyScriptingInvokers::SendMouseEvents_SetMouseMoved();
    EXPECT_EQ(CodegeneratorTests::GetCalls().doSendMouseEvents, 1);
    EXPECT_EQ(CodegeneratorTests::GetCalls().lastSkip, 3);
    EXPECT_EQ(CodegeneratorTests::GetCalls().setMouseMoved, 1);

    InputScriptingInvokers::NativeInputSystem_NotifyBeforeUpdate(ScriptingEnumValue{4});
    // The C string becomes a managed string for the call and is converted back by the receiving
    // method, so the text makes the round trip.
    InputScriptingInvokers::NativeInputSystem_NotifyDeviceDiscovered(12, "gamepad");
    EXPECT_EQ(CodegeneratorTests::GetCalls().lastUpdateType, 4);
    EXPECT_EQ(CodegeneratorTests::GetCalls().deviceId, 12);
    EXPECT_EQ(CodegeneratorTests::GetCalls().descriptor, "gamepad");

    bool run = false;
    // The method answers through a bool reference; the invoker must both store that answer in run
    // and return it.
    EXPECT_TRUE(InputScriptingInvokers::NativeInputSystem_ShouldRunUpdate(ScriptingEnumValue{1}, &run));
    EXPECT_TRUE(run);
    EXPECT_FALSE(InputScriptingInvokers::NativeInputSystem_ShouldRunUpdate(ScriptingEnumValue{2}, &run));
    // run was still true from the call before, so false here shows that the variable was written
    // again.
    EXPECT_FALSE(run);
}

TEST_F(ScriptingClassesTableTest, InstanceInvokersCallTheGivenTarget)
{
    const ScriptingClassPtr klass =
        Scripting::GetClassFromImage("QuarnEngine.XRModule.dll", "QuarnEngine.Experimental.XR", "XRCameraSubsystem");
    ASSERT_NE(klass, nullptr);
    ScriptingObjectPtr target = Scripting::NewObject(klass);
    // The invoker takes the address of the object pointer, not the pointer itself.
    XRScriptingInvokers::XRCameraSubsystem_InvokeFrameReceivedEvent(&target);
    EXPECT_EQ(CodegeneratorTests::GetCalls().frameReceived, 1);
    // The method stored its own this, so equality shows that the call reached this very instance.
    EXPECT_EQ(CodegeneratorTests::GetCalls().frameTarget, target);
}

TEST_F(ScriptingClassesTableTest, ResultsAndExceptions)
{
    // The class does not matter: the test method only checks whether its argument is null.
    ScriptingObjectPtr const anObject = Scripting::NewObject(
        Scripting::GetClassFromImage("QuarnEngine.IMGUIModule.dll", "QuarnEngine", "GUIStyle"));
    EXPECT_EQ(IMGUIScriptingInvokers::GUITargetAttribute_GetGUITargetAttrValue(nullptr, "OnGUI"), 7);
    EXPECT_TRUE(IMGUIScriptingInvokers::GUIUtility_EndGUIFromException(anObject));
    EXPECT_FALSE(IMGUIScriptingInvokers::GUIUtility_EndGUIFromException(nullptr));

    // Starts after the successful calls, so the counts below cover just the two calls that throw.
    ScopedLogCapture log;
    // Given an exception variable, the exception lands there unlogged.
    ScriptingExceptionPtr exception = nullptr;
    // The name "throw" makes the test method raise its exception, so the result is the empty value
    // 0 and not the usual 7.
    EXPECT_EQ(IMGUIScriptingInvokers::GUITargetAttribute_GetGUITargetAttrValue(nullptr, "throw", &exception), 0);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    // Without one, it is logged.
    EXPECT_EQ(IMGUIScriptingInvokers::GUITargetAttribute_GetGUITargetAttrValue(nullptr, "throw"), 0);
    // Counted over both calls: the first added nothing, so this single entry belongs to the
    // second.
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ScriptingClassesTableTest, NullSlotsGiveTheEmptyResultWithoutACall)
{
    // Slots are cleared in the records, as failed lookups leave them.
    GetInputLegacyScriptingClasses()->SendMouseEvents_DoSendMouseEvents = nullptr;
    // The accessor builds the table first and the slot is cleared afterwards. Later accessor calls
    // return the same record without a new build, so the invokers find the null.
    GetInputScriptingClasses()->NativeInputSystem_ShouldRunUpdate = nullptr;
    GetInputScriptingClasses()->NativeInputSystem_NotifyDeviceDiscovered = nullptr;
    GetIMGUIScriptingClasses()->GUITargetAttribute_GetGUITargetAttrValue = nullptr;
    GetIMGUIScriptingClasses()->GUIUtility_EndGUIFromException = nullptr;
    GetCoreScriptingClasses()->BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New = nullptr;

    // Opened after the tables are built, because failed lookups during a build may log and would
    // spoil the zero checked at the end.
    ScopedLogCapture log;
    InputLegacyScriptingInvokers::SendMouseEvents_DoSendMouseEvents(5);
    EXPECT_EQ(CodegeneratorTests::GetCalls().doSendMouseEvents, 0);
    InputScriptingInvokers::NativeInputSystem_NotifyDeviceDiscovered(3, "pad");
    EXPECT_EQ(CodegeneratorTests::GetCalls().deviceId, 0);

    // With an empty slot the invoker leaves run alone and returns its value. The inputs are chosen
    // against the real method: type 2 would give false, but true comes back; type 1 would give
    // true, but false comes back.
    bool run = true;
    EXPECT_TRUE(InputScriptingInvokers::NativeInputSystem_ShouldRunUpdate(ScriptingEnumValue{2}, &run));
    EXPECT_TRUE(run);
    run = false;
    EXPECT_FALSE(InputScriptingInvokers::NativeInputSystem_ShouldRunUpdate(ScriptingEnumValue{1}, &run));
    EXPECT_FALSE(run);

    // Starts as a non-null pointer that is not an exception, purely to show that the invoker
    // clears the variable even when it makes no call. It must not be dereferenced.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&run);
    EXPECT_EQ(IMGUIScriptingInvokers::GUITargetAttribute_GetGUITargetAttrValue(nullptr, "OnGUI", &exception), 0);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(IMGUIScriptingInvokers::GUIUtility_EndGUIFromException(nullptr));
    // For an invoker that returns an object, the empty result is null.
    EXPECT_EQ(CoreScriptingInvokers::BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New(), nullptr);
    // An empty slot is passed over in silence; a report, if any, belongs to the lookup that
    // failed.
    EXPECT_EQ(log.Count(), 0u);
}
