// The script reference of script components: which scripts a component
// accepts, the valid kinds and their texts, the manager bracket of a rebuild,
// the host lookup through the type's interface list and the wrappers of
// object references read into script fields.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"
#include "tests/Runtime/Kavex/KavexTestScript.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
using Calls = std::vector<std::string>;

// Fixture with a scripting manager, a delayed-call manager and an empty call record. Tests start
// with the world not playing; those that expect the warnings of a failed build switch it on
// themselves.
class ManagedKavexBehaviourRefTest : public ObjectModelTest
{
public:
    void SetUp() override
    {
        // Class lookups need the test domain, so without one the set-up ends here, before managers
        // or objects are made.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.CoreModule.dll", 0}, {KavexTests::kImage, 0}});
        SetManagerAtIndex(kManagerDelayedCallManager, NewRegisteredObject<DelayedCallManager>());
        gScriptCalls.clear();
    }
    void TearDown() override
    {
        // The playing flag is global and outlasts the fixture; left on, it would make the next
        // test log warnings it does not expect.
        SetIsWorldPlaying(false);
        // Emptied before the base fixture tears down, so the slot no longer points at the manager
        // made for this test.
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        ObjectModelTest::TearDown();
        gScriptCalls.clear();
    }

    // A new asset with an id of its own on every call, even for a class name used before, so a
    // test that compares ids must keep the pointer. The script also joins the manager's list,
    // where a lookup by class can find it.
    KavexScript* Script(const char* className) { return MakeKavexTestScript(*m_Manager, className); }

    // A behaviour on an active game object named "Hero", or on none.
    KavexBehaviour* MakeBehaviour(bool onGameObject = true)
    {
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        // Without a game object the behaviour stands for a scriptable object, and other script
        // rules apply to it.
        if (!onGameObject)
            return behaviour;
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->SetName("Hero");
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        gameObject->AddComponentInternal(behaviour);
        // Activation comes last, when both components are attached. No script is set yet, so the
        // script's Awake and OnEnable come from the SetScript call a test makes later.
        gameObject->SetSelfActive(true);
        return behaviour;
    }

    KavexManager* m_Manager = nullptr;
};
} // namespace

// A refused script leaves no trace in the reference: the id stays 0, the class is null and no
// instance is built. The refusal depends on the host and not on the script alone, as the second
// half shows with the same class.
TEST_F(ManagedKavexBehaviourRefTest, ScriptableObjectScriptIsRefusedForAComponentAndTheReferenceStaysEmpty)
{
    KavexBehaviour* behaviour = MakeBehaviour();
    behaviour->SetScript(Script("Asset"));
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptInstanceID(), 0);
    // No script gives the cache of no class.
    EXPECT_EQ(behaviour->GetScriptRef().GetClass(), nullptr);
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptType(), kScriptTypeNoClass);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);

    // The same script backs a scriptable object (no game object).
    KavexBehaviour* asset = MakeBehaviour(false);
    KavexScript* script = Script("Asset");
    asset->SetScript(script);
    EXPECT_EQ(asset->GetScriptRef().GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_NE(asset->GetInstance(), nullptr);
}

// A behaviour on a game object takes component scripts and ids that do not resolve, but no
// scriptable-object script. Without a game object either kind is taken while nothing is held. Once
// a script is held, the candidate must be of the same kind, so asset to otherAsset passes and
// asset to component does not.
TEST_F(ManagedKavexBehaviourRefTest, ScriptAssignmentRules)
{
    KavexScript* component = Script("Plain");
    KavexScript* asset = Script("Asset");
    KavexScript* otherAsset = Script("Asset");
    struct Case
    {
        bool onGameObject;
        // Given to the host before the question is asked; null leaves the reference empty.
        KavexScript* held;
        // An instance id instead of a pointer, so that a row can name a script that does not
        // resolve, such as 987654.
        int32_t candidate;
        bool accepted;
    };
    const Case cases[] = {
        {true, nullptr, component->GetInstanceID(), true},
        {true, nullptr, asset->GetInstanceID(), false},
        {true, nullptr, 987654, true}, // does not resolve: reports itself missing later
        {false, nullptr, component->GetInstanceID(), true},
        {false, nullptr, asset->GetInstanceID(), true},
        {false, asset, otherAsset->GetInstanceID(), true},
        {false, asset, component->GetInstanceID(), false},
        {false, component, asset->GetInstanceID(), false},
        {false, component, component->GetInstanceID(), true},
    };
    for (const Case& c : cases)
    {
        KavexBehaviour* host = MakeBehaviour(c.onGameObject);
        // The held script must itself be acceptable, or the row would really test an empty
        // reference. For that reason asset is held only in rows without a game object.
        host->SetScript(c.held);
        EXPECT_EQ(host->GetScriptRef().IsCompatibleScript(*host, c.candidate), c.accepted)
            << "on game object " << c.onGameObject << ", held " << (c.held ? c.held->GetScriptClassName().c_str() : "none")
            << ", candidate " << c.candidate;
    }
}

TEST_F(ManagedKavexBehaviourRefTest, OnlyKindsZeroToTwoAreValidWhereTheBaseAlsoTakesMinusTwo)
{
    const ManagedKavexBehaviourRef reference;
    const SerializableManagedRef base;
    // The range passes both ends of what the derived reference accepts. Types -2 and 3 pass the
    // base and fail the derived reference, 0 to 2 pass both, and -1 fails both.
    for (int32_t type = -7; type <= 3; ++type)
    {
        EXPECT_EQ(reference.IsValidScriptType(type), type >= 0 && type <= 2) << type;
        EXPECT_EQ(base.IsValidScriptType(type), type == -2 || type >= 0) << type;
    }
}

TEST_F(ManagedKavexBehaviourRefTest, UnusableScriptsGiveTheTextOfTheirKindWhenBuiltWhilePlaying)
{
    struct Case
    {
        const char* className;
        // Expected both from GetScriptErrorText and as the logged warning; empty for a usable
        // script.
        const char* text;
    };
    // An empty class name gets no namespace either, so there is nothing to print and the text says
    // Unknown. The last row is the counter-check: a usable class gives no text, no log entry and
    // an instance.
    const Case cases[] = {
        {"AbstractScript", "The class named 'KavexTests.AbstractScript' is abstract. The script class can't be abstract!"},
        {"NotAScript", "The class named 'KavexTests.NotAScript' is not derived from KavexBehaviour or ScriptableObject!"},
        {"Vanished", "The referenced script (KavexTests.Vanished) on this Behaviour is missing!"},
        {"", "The referenced script (Unknown) on this Behaviour is missing!"},
        {"AwakeOnly", ""},
    };
    SetIsWorldPlaying(true);
    for (const Case& c : cases)
    {
        KavexBehaviour* behaviour = MakeBehaviour();
        KavexScript* script = Script(c.className);
        // Opened after the script is made, so messages from making it are not counted.
        ScopedLogCapture capture;
        behaviour->SetScript(script);
        EXPECT_EQ(behaviour->GetScriptRef().GetScriptErrorText(*behaviour), c.text) << c.className;
        if (*c.text == 0)
        {
            EXPECT_EQ(capture.Count(), 0u) << c.className;
            EXPECT_NE(behaviour->GetInstance(), nullptr);
            continue;
        }
        // The count covers SetScript and the text query together, so exactly one entry also means
        // that asking for the text logs nothing. It is asserted because the lines below read that
        // entry.
        ASSERT_EQ(capture.Count(), 1u) << c.className;
        EXPECT_EQ(capture.Entry(0).message, c.text);
        EXPECT_EQ(capture.Entry(0).logType, LogType::Warning);
        EXPECT_EQ(capture.Entry(0).instanceID, behaviour->GetInstanceID());
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
        EXPECT_EQ(behaviour->GetScriptRef().GetMethods(), nullptr) << "no method is ever called";
    }
}

TEST_F(ManagedKavexBehaviourRefTest, MissingScriptIsReportedOnlyWhilePlayingAndWithoutClass)
{
    KavexBehaviour* behaviour = MakeBehaviour();
    KavexBehaviour* loose = MakeBehaviour(false);
    {
        ScopedLogCapture capture;
        // The reference is empty, which is reason enough for the warning; only the world not
        // playing keeps it quiet.
        behaviour->GetScriptRef().ReportMissingScript(*behaviour);
        EXPECT_EQ(capture.Count(), 0u) << "not playing";
    }
    SetIsWorldPlaying(true);
    {
        ScopedLogCapture capture;
        behaviour->GetScriptRef().ReportMissingScript(*behaviour);
        // There is no game object to name, so the text has '<null>' in its place.
        loose->GetScriptRef().ReportMissingScript(*loose);
        ASSERT_EQ(capture.Count(), 2u);
        EXPECT_EQ(capture.Entry(0).message, "The referenced script on this Behaviour (Game Object 'Hero') is missing!");
        EXPECT_EQ(capture.Entry(0).instanceID, behaviour->GetInstanceID());
        EXPECT_EQ(capture.Entry(1).message, "The referenced script on this Behaviour (Game Object '<null>') is missing!");
    }
    {
        // A stored reference to a script whose class is gone, set again as after a load.
        KavexScript* vanished = Script("Vanished");
        // Writing through this accessor changes the stored id and builds nothing. SetScript then
        // finds the id already held and reports the script as missing by its game object, whereas
        // a newly assigned Vanished script gets the text with the class name.
        behaviour->GetScriptRef().ScriptInstanceIDForTransfer() = vanished->GetInstanceID();
        ScopedLogCapture capture;
        behaviour->SetScript(vanished);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "The referenced script on this Behaviour (Game Object 'Hero') is missing!");
    }
    behaviour->SetScript(Script("Plain"));
    ScopedLogCapture capture;
    behaviour->GetScriptRef().ReportMissingScript(*behaviour);
    EXPECT_EQ(capture.Count(), 0u) << "the class is there";
}

// Both refusals are errors and are logged although the world is not playing, unlike the warnings
// for a script that cannot be built.
TEST_F(ManagedKavexBehaviourRefTest, CreationIsRefusedForAbstractAndUnsuitableClassesWithTheirTexts)
{
    struct Case
    {
        const char* className;
        bool allowed;
        const char* text;
    };
    const Case cases[] = {
        {"Asset", true, ""},
        {"Plain", true, ""},
        {"AbstractScript", false, "Can not create instance of abstract class 'AbstractScript'."},
        {"NotAScript", false, "Instance of NotAScript couldn't be created. The the script class needs to derive from ScriptableObject."},
    };
    const ManagedKavexBehaviourRef reference;
    for (const Case& c : cases)
    {
        KavexScript* script = Script(c.className);
        // The class is passed beside the script, so the answer must be the same with the script
        // and with null in its place: this reference judges by the class. The base reference
        // refuses a null script, as a later test shows.
        for (const KavexScript* given : {static_cast<const KavexScript*>(script), static_cast<const KavexScript*>(nullptr)})
        {
            ScopedLogCapture capture;
            EXPECT_EQ(reference.CanCreateInstanceFromScript(given, script->GetClass()), c.allowed) << c.className;
            if (c.allowed)
            {
                EXPECT_EQ(capture.Count(), 0u);
                continue;
            }
            ASSERT_EQ(capture.Count(), 1u) << c.className;
            EXPECT_EQ(capture.Entry(0).message, c.text);
            EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
        }
    }
}

TEST_F(ManagedKavexBehaviourRefTest, RebuildingAnAddedBehaviourDisablesTheOldInstanceAndEnablesTheNewWithoutSecondAwake)
{
    KavexBehaviour* behaviour = MakeBehaviour();
    KavexScript* script = Script("Lifecycle");
    behaviour->SetScript(script);
    // Kept to tell the new instance from the old one and to check that the old one is cut off from
    // the component.
    const ScriptingObjectPtr old = behaviour->GetInstance();
    ASSERT_NE(old, nullptr);
    // Being in the managers is what makes the rebuild send messages; the disabled case at the end
    // has the same rebuild without them.
    ASSERT_TRUE(behaviour->IsAddedToManager());
    ASSERT_EQ(gScriptCalls, (Calls{"Awake", "OnEnableINTERNAL", "OnEnable"}));
    gScriptCalls.clear();

    behaviour->GetScriptRef().Rebuild(*behaviour, script->GetClass(), nullptr, script);
    // The behaviour leaves the managers with the old instance and comes back with the new one, so
    // the disable calls precede the enable calls. Awake is absent because the component has
    // already had it. The INTERNAL call comes last on the way out and first on the way in.
    EXPECT_EQ(gScriptCalls, (Calls{"OnDisable", "OnDisableINTERNAL", "OnEnableINTERNAL", "OnEnable"}));
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_NE(behaviour->GetInstance(), old);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(old), nullptr) << "the old instance no longer reaches the component";
    EXPECT_TRUE(behaviour->IsInUpdateList());
    EXPECT_TRUE(behaviour->IsAddedToManager());

    // A disabled behaviour is not in the managers: its rebuild calls nothing.
    behaviour->SetEnabled(false);
    // SetEnabled may have made disable calls of its own; clearing after it leaves the record to
    // the rebuild alone.
    gScriptCalls.clear();
    behaviour->GetScriptRef().Rebuild(*behaviour, script->GetClass(), nullptr, script);
    EXPECT_TRUE(gScriptCalls.empty());
    EXPECT_FALSE(behaviour->IsInUpdateList());
}

TEST_F(ManagedKavexBehaviourRefTest, UnloadDisablesScriptableObjectsOnlyAndAnswersWhetherTheInstanceLives)
{
    KavexBehaviour* asset = MakeBehaviour(false);
    asset->SetScript(Script("Asset"));
    EXPECT_TRUE(asset->GetScriptRef().HasInstance(*asset));
    EXPECT_TRUE(asset->GetScriptRef().WillUnload(*asset));

    KavexBehaviour* component = MakeBehaviour();
    component->SetScript(Script("Lifecycle"));
    // Creating the instance has recorded its own calls; they are dropped so that an empty record
    // speaks for WillUnload.
    gScriptCalls.clear();
    EXPECT_TRUE(component->GetScriptRef().WillUnload(*component));
    EXPECT_TRUE(gScriptCalls.empty()) << "a component is disabled by its own lifecycle";

    // With the instance released, IsInstanceMissing turns true and WillUnload, which answered true
    // just before, turns false. Its result tells whether there was an instance to unload.
    component->ReleaseManagedInstance();
    EXPECT_TRUE(component->GetScriptRef().IsInstanceMissing(*component));
    EXPECT_FALSE(component->GetScriptRef().WillUnload(*component));
    // Any other object counts as no host.
    GameObject* stranger = NewRegisteredObject<GameObject>();
    // The query takes any Object, and a game object is no host, so the answer is a plain false
    // instead of a failure.
    EXPECT_FALSE(component->GetScriptRef().HasInstance(*stranger));
    // A null host and a missing game object are written differently: "(null)" here, '<null>' in
    // the missing-script message.
    EXPECT_EQ(component->GetScriptRef().GetHostName(nullptr), "(null)");
    EXPECT_EQ(component->GetScriptRef().GetHostName(component), "Hero");
}

// ---- Host lookup through the interface list ----------------------------------------------

namespace
{
// Types of the tests' own, so that adding and removing entries leaves the interface lists of the
// engine types alone.
Type gOtherType;
Type gThirdType;
// Keys count by address and not by value: both hold 0 and still name different entries, because
// two named objects have distinct addresses.
const char kFirstKey = 0;
const char kSecondKey = 0;
// A search returns the pointer that was added, so the tests compare the addresses of these records
// and not their values.
const int kRecordA = 1;
const int kRecordB = 2;

// Finds no host in whatever object it is given. Registered for a class that does implement the
// interface, it shows that the getter decides and not the C++ type.
IManagedObjectHost* NoHost(Object&)
{
    return nullptr;
}
} // namespace

// The registrations change a list that outlasts this test, so the last one must put a working
// getter back. The checks before it are expectations and not assertions, so that a failed one
// cannot skip this step.
TEST_F(ManagedKavexBehaviourRefTest, HostIsFoundThroughTheInterfaceEntryOfTheType)
{
    EXPECT_EQ(IManagedObjectHost::GetManagedObjectHost(static_cast<Object*>(nullptr)), nullptr);
    KavexBehaviour* behaviour = MakeBehaviour();
    EXPECT_NE(FindTypeInterface(KavexBehaviour::GetClassType(), &kManagedObjectHostInterfaceKey), nullptr);
    EXPECT_EQ(IManagedObjectHost::GetManagedObjectHost(*behaviour), static_cast<IManagedObjectHost*>(behaviour));
    // A game object's type leads to no host, so the lookup ends in null.
    EXPECT_EQ(IManagedObjectHost::GetManagedObjectHost(*behaviour->GetGameObjectPtr()), nullptr);

    // The entry's getter decides, even for a class that implements the interface.
    IManagedObjectHost::RegisterInterface(KavexBehaviour::GetClassType(), &NoHost);
    EXPECT_EQ(IManagedObjectHost::GetManagedObjectHost(*behaviour), nullptr);
    IManagedObjectHost::RegisterInterface(KavexBehaviour::GetClassType(), nullptr);
    EXPECT_EQ(IManagedObjectHost::GetManagedObjectHost(*behaviour), nullptr) << "an entry without getter";
    // Puts back a getter that works. The object is first cast down to KavexBehaviour, and the
    // conversion to the interface then adjusts the pointer; Object itself has no static path to
    // the interface. The getter may therefore be registered only for types that are a
    // KavexBehaviour.
    IManagedObjectHost::RegisterInterface(KavexBehaviour::GetClassType(),
                                          [](Object& object) -> IManagedObjectHost* { return static_cast<KavexBehaviour*>(&object); });
    EXPECT_EQ(IManagedObjectHost::GetManagedObjectHost(*behaviour), static_cast<IManagedObjectHost*>(behaviour));
}

TEST_F(ManagedKavexBehaviourRefTest, InterfaceListsKeepOneRecordPerKeyAndType)
{
    EXPECT_TRUE(AddTypeInterface(&gOtherType, &kFirstKey, &kRecordA));
    EXPECT_TRUE(AddTypeInterface(&gOtherType, &kSecondKey, &kRecordB));
    EXPECT_EQ(FindTypeInterface(&gOtherType, &kFirstKey), &kRecordA);
    EXPECT_EQ(FindTypeInterface(&gOtherType, &kSecondKey), &kRecordB);
    EXPECT_EQ(FindTypeInterface(&gThirdType, &kFirstKey), nullptr) << "lists are per type, not inherited";
    EXPECT_TRUE(AddTypeInterface(&gOtherType, &kFirstKey, &kRecordB));
    EXPECT_EQ(FindTypeInterface(&gOtherType, &kFirstKey), &kRecordB) << "a second entry replaces the first";
    // Removal takes one key only: the record under the second key must still be found afterwards.
    RemoveTypeInterface(&gOtherType, &kFirstKey);
    EXPECT_EQ(FindTypeInterface(&gOtherType, &kFirstKey), nullptr);
    EXPECT_EQ(FindTypeInterface(&gOtherType, &kSecondKey), &kRecordB);
    RemoveTypeInterface(&gOtherType, &kSecondKey);
    // A null type or a null key is refused with false, and a search with a null type answers null.
    EXPECT_FALSE(AddTypeInterface(nullptr, &kFirstKey, &kRecordA));
    EXPECT_FALSE(AddTypeInterface(&gOtherType, nullptr, &kRecordA));
    EXPECT_EQ(FindTypeInterface(nullptr, &kFirstKey), nullptr);
}

// ---- Object references of script fields --------------------------------------------------

TEST_F(ManagedKavexBehaviourRefTest, WrappersOfReadReferencesWithAndWithoutTheThreadedOption)
{
    KavexBehaviour* behaviour = MakeBehaviour();
    behaviour->SetScript(Script("Plain"));
    GameObject* gameObject = behaviour->GetGameObjectPtr();
    GameObject* doomed = NewRegisteredObject<GameObject>();
    // Read while the object still exists, since the pointer may not be used after the destruction.
    // The id then stands for a stored reference whose target is gone.
    const int32_t doomedID = doomed->GetInstanceID();
    DestroySingleObject(doomed);
    ScriptingClassPtr anyClass = nullptr;
    // The plain and the threaded option must agree. Id 0, the id of a destroyed object and an id
    // that was never loaded give null; a live id gives the wrapper of its object.
    for (const uint32_t options : {uint32_t(kNoTransferOptions), uint32_t(kThreadedSerialization)})
    {
        EXPECT_EQ(Scripting::ScriptingWrapperForInstanceIDForTransfer(0, anyClass, options), nullptr);
        EXPECT_EQ(Scripting::ScriptingWrapperForInstanceIDForTransfer(gameObject->GetInstanceID(), anyClass, options),
                  Scripting::ScriptingWrapperFor(gameObject))
            << options;
        EXPECT_EQ(Scripting::ScriptingWrapperForInstanceIDForTransfer(behaviour->GetInstanceID(), anyClass, options),
                  behaviour->GetInstance())
            << "a script component gives its own instance";
        EXPECT_EQ(Scripting::ScriptingWrapperForInstanceIDForTransfer(doomedID, anyClass, options), nullptr);
        EXPECT_EQ(Scripting::ScriptingWrapperForInstanceIDForTransfer(-123456, anyClass, options), nullptr) << "never loaded";
    }
}

// ---- The holder's own operations ------------------------------------------------------------

namespace
{
// Looks the class up without making a script for it, so a test can have a class that no script in
// the manager's list stands for.
ScriptingClassPtr KavexTestClass(const char* name)
{
    return Scripting::GetClassFromImage(KavexTests::kImage, "KavexTests", name);
}
} // namespace

TEST_F(ManagedKavexBehaviourRefTest, SettingTheHeldScriptOnlyReportsAndAnUnresolvedOneGivesTheNullClassCache)
{
    KavexBehaviour* behaviour = MakeBehaviour();
    KavexScript* plain = Script("Plain");
    behaviour->SetScript(plain);
    const ScriptingObjectPtr instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    // This id is already held, so the call may only report. A rebuild would show as a different
    // instance pointer on the next line.
    behaviour->GetScriptRef().SetScript(*behaviour, plain->GetInstanceID());
    EXPECT_EQ(behaviour->GetInstance(), instance) << "not rebuilt";
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptFullClassName(), "KavexTests.Plain");
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptClassName(), "Plain");

    // An id that names nothing: the cache of no class, its warning while playing, no instance, no name.
    SetIsWorldPlaying(true);
    ScopedLogCapture capture;
    // The id is kept although nothing answers to it. GetCache still gives an object, the one for
    // no class, and it is that object's class which is null; a reader of the cache must check the
    // class and not just the cache pointer.
    behaviour->GetScriptRef().SetScript(*behaviour, 987654);
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptInstanceID(), 987654);
    ASSERT_NE(behaviour->GetScriptRef().GetCache(), nullptr);
    EXPECT_EQ(behaviour->GetScriptRef().GetClass(), nullptr);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptFullClassName(), "");
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "The referenced script (Unknown) on this Behaviour is missing!");
    EXPECT_EQ(capture.Entry(0).instanceID, behaviour->GetInstanceID());
}

TEST_F(ManagedKavexBehaviourRefTest, SetClassBuildsFromTheClassAndConnectsAnExistingObjectWithoutConstructingItAgain)
{
    KavexBehaviour* behaviour = MakeBehaviour(false);
    // No Plain script has been made in this test yet, so there is none to bind through and the
    // script id stays 0. The instance and the full class name come from the class alone.
    behaviour->GetScriptRef().SetClass(*behaviour, KavexTestClass("Plain"));
    ASSERT_NE(behaviour->GetInstance(), nullptr) << "no loaded script: the class alone";
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptInstanceID(), 0);
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptFullClassName(), "KavexTests.Plain");

    KavexBehaviour* bound = MakeBehaviour(false);
    gScriptCalls.clear();
    ScopedLogCapture capture;
    // The constructor of this class throws, so a run of it would show in the log. The record is
    // cleared and the capture opened before the object is made, so the checks below cover making
    // the object as well as binding it.
    ScriptingObjectPtr existing = Scripting::NewObject(KavexTestClass("ThrowingConstructor"));
    bound->GetScriptRef().SetClass(*bound, KavexTestClass("ThrowingConstructor"), existing);
    EXPECT_EQ(bound->GetInstance(), existing);
    EXPECT_TRUE(gScriptCalls.empty()) << "its constructor does not run again";
    EXPECT_EQ(capture.Count(), 0u);

    // A class listed with a script binds through the script.
    KavexScript* plain = Script("Plain");
    KavexBehaviour* scripted = MakeBehaviour(false);
    // The manager's list now holds a script for Plain, so the same call as at the start of the
    // test ends with that script's id instead of 0.
    scripted->GetScriptRef().SetClass(*scripted, KavexTestClass("Plain"));
    EXPECT_EQ(scripted->GetScriptRef().GetScriptInstanceID(), plain->GetInstanceID());
}

// Every failure of finding, checking and creating an instance, with its text,
// log type and context; creation warnings only while the world plays.
TEST_F(ManagedKavexBehaviourRefTest, FailuresOfScriptLookupAndInstanceCreationReportTheirTexts)
{
    struct Case
    {
        const char* name;
        // The abstract script stands in two rows that differ in this flag: playing, it logs its
        // warning; not playing, it is rejected without a word.
        bool playing;
        // Gets the fixture for making scripts and the host under test; the rows for the base
        // reference leave the host alone.
        std::function<void(ManagedKavexBehaviourRefTest&, KavexBehaviour&)> run;
        // The expected messages in order, empty when nothing may be logged.
        std::vector<std::string> messages;
        // Whether the messages carry the host's instance id. The class lookup and the base checks
        // give 0 instead. Without messages the value has no effect.
        bool withHostContext;
    };
    const Case cases[] = {
        {"no class to look up", false,
         [](ManagedKavexBehaviourRefTest&, KavexBehaviour& host) { EXPECT_EQ(host.GetScriptRef().FindScriptForClass(nullptr), nullptr); },
         {"Instance couldn't be created because type was null."}, false},
        {"abstract class, base check", false,
         [](ManagedKavexBehaviourRefTest& test, KavexBehaviour&) {
             // A base reference is used directly, so that its own check is tested and not the one
             // of ManagedKavexBehaviourRef.
             SerializableManagedRef base;
             EXPECT_FALSE(base.CanCreateInstanceFromScript(test.Script("AbstractScript"), KavexTestClass("AbstractScript")));
         },
         {"Can not create instance of abstract class 'AbstractScript'."}, false},
        {"a script without cache, base check", false,
         [](ManagedKavexBehaviourRefTest&, KavexBehaviour&) {
             SerializableManagedRef base;
             // Plain is concrete and suitable, and the base still refuses it without a script. The
             // derived reference accepts the same pair of null and Plain.
             EXPECT_FALSE(base.CanCreateInstanceFromScript(nullptr, KavexTestClass("Plain")));
         },
         {"Incompatible class Plain : can't be instantiated."}, false},
        {"rejected script type while playing", true,
         [](ManagedKavexBehaviourRefTest& test, KavexBehaviour& host) { host.SetScript(test.Script("AbstractScript")); },
         {"The class named 'KavexTests.AbstractScript' is abstract. The script class can't be abstract!"}, true},
        {"rejected script type while not playing", false,
         [](ManagedKavexBehaviourRefTest& test, KavexBehaviour& host) { host.SetScript(test.Script("AbstractScript")); }, {}, true},
    };
    for (const Case& c : cases)
    {
        // A new host for each row, because a row may set a script on it. It is made before the
        // capture opens, so only the messages of the action are compared.
        KavexBehaviour* host = MakeBehaviour();
        SetIsWorldPlaying(c.playing);
        ScopedLogCapture capture;
        c.run(*this, *host);
        // Also guards the loop, which reads one captured entry for each expected message.
        ASSERT_EQ(capture.Count(), c.messages.size()) << c.name;
        for (size_t i = 0; i < c.messages.size(); ++i)
        {
            EXPECT_EQ(capture.Entry(i).message, c.messages[i]) << c.name;
            EXPECT_EQ(capture.Entry(i).instanceID, c.withHostContext ? host->GetInstanceID() : 0) << c.name;
        }
        EXPECT_EQ(host->GetInstance(), nullptr) << c.name;
    }
    SetIsWorldPlaying(false);
}

TEST_F(ManagedKavexBehaviourRefTest, AThrowingConstructorIsLoggedWithTheHostAndTheInstanceKept)
{
    KavexBehaviour* host = MakeBehaviour();
    ScopedLogCapture capture;
    host->SetScript(Script("ThrowingConstructor"));
    // A constructor that throws does not undo the creation: the instance stays bound to the
    // component and the failure shows in the log only.
    EXPECT_NE(host->GetInstance(), nullptr);
    // At least one, because the check below needs just the first entry, which must name the host.
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).instanceID, host->GetInstanceID());
}

TEST_F(ManagedKavexBehaviourRefTest, CopyScriptFromGivesTheScriptOrTheClassAndMethodsAreFoundAndCalledByName)
{
    KavexBehaviour* original = MakeBehaviour();
    KavexScript* receiver = Script("Receiver");
    original->SetScript(receiver);
    KavexBehaviour* clone = MakeBehaviour();
    // The script is shared but the instance is not: the clone builds its own from the same class.
    clone->GetScriptRef().CopyScriptFrom(*clone, original->GetScriptRef());
    EXPECT_EQ(clone->GetScriptRef().GetScriptInstanceID(), receiver->GetInstanceID());
    ASSERT_NE(clone->GetInstance(), nullptr);
    EXPECT_NE(clone->GetInstance(), original->GetInstance());

    KavexBehaviour* classOnly = MakeBehaviour(false);
    // No Plain script exists in this test, so there is no script id to hand on, and the copy has
    // to carry over the class itself.
    classOnly->GetScriptRef().SetClass(*classOnly, KavexTestClass("Plain"));
    KavexBehaviour* classClone = MakeBehaviour(false);
    classClone->GetScriptRef().CopyScriptFrom(*classClone, classOnly->GetScriptRef());
    EXPECT_EQ(classClone->GetScriptRef().GetClass(), KavexTestClass("Plain"));
    EXPECT_NE(classClone->GetInstance(), nullptr);

    const SerializableManagedRef& reference = clone->GetScriptRef();
    EXPECT_NE(reference.FindInstanceMethod(*clone, "TakeInt"), nullptr) << "any parameters";
    // The lookup goes through the instance of the host it is given and not through the reference's
    // class. The behaviour made here has no instance, so the name is not found.
    EXPECT_EQ(reference.FindInstanceMethod(*MakeBehaviour(), "TakeInt"), nullptr) << "no instance";
    // A static shared by all receivers, so it is reset before the call whose effect is read from
    // it.
    KavexTests::Receiver::s_Int = 0;
    EXPECT_TRUE(reference.InvokeMethodByName(*clone, "TakeNone"));
    EXPECT_EQ(KavexTests::Receiver::s_Int, 1);
    // TakeInt exists, as the lookup above shows, but a call by name passes no arguments, so it is
    // refused with false and not called.
    EXPECT_FALSE(reference.InvokeMethodByName(*clone, "TakeInt")) << "parameterless methods only";
    // The form in two steps: the method is found first and then called on the same host.
    EXPECT_TRUE(reference.CallMethod(*clone, reference.FindInstanceMethod(*clone, "TakeNone")));
}

// Three states in turn: no script class, and a class with its instance, allow a tree to be kept; a
// class without its instance does not.
TEST_F(ManagedKavexBehaviourRefTest, TreesOfAScriptClassAreKeptOnlyWhenBuiltWithItsInstance)
{
    KavexBehaviour* behaviour = MakeBehaviour();
    EXPECT_TRUE(behaviour->GetScriptRef().CanCacheTypeTree(*behaviour)) << "no script class";
    behaviour->SetScript(Script("Plain"));
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptClass(*behaviour), KavexTestClass("Plain"));
    // The overload that takes any Object must find the same instance as the behaviour's own
    // getter.
    EXPECT_EQ(behaviour->GetScriptRef().GetInstance(static_cast<const Object&>(*behaviour)), behaviour->GetInstance());
    EXPECT_TRUE(behaviour->GetScriptRef().CanCacheTypeTree(*behaviour));
    // Takes the instance away. A tree generated now could not be built with it, so it must not be
    // kept and reused once an instance exists again.
    behaviour->GetScriptRef().SetInstance(static_cast<Object&>(*behaviour), nullptr);
    EXPECT_FALSE(behaviour->GetScriptRef().CanCacheTypeTree(*behaviour));
}
