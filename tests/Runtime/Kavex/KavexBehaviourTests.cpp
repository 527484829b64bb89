// Script components from their script to their calls: the stored form, the
// lifecycle order and its edge cases, engine messages and calls by name.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/ScriptComponentQueries.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "managed/corlib/CorlibTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Kavex/KavexBehaviourTestsFixture.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace KavexBehaviourTesting
{
namespace
{

// Ties the class to its place in the type system: class id 114 is what stored data refers to, so
// it must lead to this type.
TEST_F(KavexBehaviourTest, RegisteredAsABehaviourWithItsHostInterface)
{
    const Type* type = KavexBehaviour::GetClassType();
    EXPECT_EQ(FindTypeByClassIDGlobal(114), type);
    EXPECT_EQ(type->GetBaseClass(), Behaviour::GetClassType());
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    // The cast matters: the interface may sit at another address than the object itself, and the
    // lookup has to return the interface part.
    EXPECT_EQ(IManagedObjectHost::GetManagedObjectHost(*behaviour), static_cast<IManagedObjectHost*>(behaviour));
    // Comparing addresses shows that the host hands out the behaviour's own reference and not a
    // copy, so changes made through it reach the component.
    EXPECT_EQ(behaviour->GetManagedReference(), &behaviour->GetScriptRef());
    EXPECT_TRUE(behaviour->HasOwnScriptingObject());
}

// Awake and the enable calls run while the component is being made; Main and Start wait for the
// first frame.
TEST_F(KavexBehaviourTest, LoadOrderIsAwakeEnableThenMainAndStartOnceBeforeTheFirstUpdate)
{
    KavexBehaviour* behaviour = Make("Lifecycle");
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    // The internal enable call comes before the script's own OnEnable. Main and Start must not be
    // here yet.
    EXPECT_EQ(gScriptCalls, (Calls{"Awake", "OnEnableINTERNAL", "OnEnable"}));
    EXPECT_TRUE(behaviour->IsInUpdateList());
    EXPECT_TRUE(behaviour->IsInFixedUpdateList());
    EXPECT_TRUE(behaviour->IsInLateUpdateList());
    gScriptCalls.clear();
    // The first frame runs the delayed start ahead of the update passes; the second one, after the
    // list is cleared, shows that Main and Start do not come back.
    Frame();
    EXPECT_EQ(gScriptCalls, (Calls{"Main", "Start", "FixedUpdate", "Update", "LateUpdate"}));
    gScriptCalls.clear();
    Frame();
    EXPECT_EQ(gScriptCalls, (Calls{"FixedUpdate", "Update", "LateUpdate"}));
    EXPECT_TRUE(behaviour->DidStart());
}

// Start can be reached in two ways, through the delayed call and through the first update.
// Whichever comes first must run it, and the other must then find it done.
TEST_F(KavexBehaviourTest, FirstUpdateBeforeTheDelayedPassRunsStartFirstAndNeverTwice)
{
    Make("Lifecycle");
    gScriptCalls.clear();
    // Runs the update manager alone, before any delayed call had its turn, so the update itself
    // has to run Main and Start first.
    GetBehaviourManager().Update();
    // Asks for the startup, frame and fixed passes together, so that a start call still waiting in
    // any of them would show up as a second Start.
    RunDelayedCallPass(kDelayedStartupPass | kDelayedFramePass | kDelayedFixedPass);
    EXPECT_EQ(gScriptCalls, (Calls{"Main", "Start", "Update"}));
}

TEST_F(KavexBehaviourTest, DisablingRunsDisableAndCancelsTheStartThatWasNotRunYet)
{
    KavexBehaviour* behaviour = Make("Lifecycle");
    gScriptCalls.clear();
    // No frame has run yet, so the start call is still waiting at this point.
    behaviour->SetEnabled(false);
    // The reverse of enabling: the script's OnDisable first, then the internal call.
    EXPECT_EQ(gScriptCalls, (Calls{"OnDisable", "OnDisableINTERNAL"}));
    EXPECT_FALSE(behaviour->IsInUpdateList());
    gScriptCalls.clear();
    // An empty list after a full frame shows both effects: no update, as the script left the
    // lists, and no Start, as the waiting call was cancelled.
    Frame();
    EXPECT_TRUE(gScriptCalls.empty());
    // Enabling again has to schedule the start anew. Awake is missing from the expected list
    // because it belongs to the first activation alone.
    behaviour->SetEnabled(true);
    Frame();
    EXPECT_EQ(gScriptCalls, (Calls{"OnEnableINTERNAL", "OnEnable", "Main", "Start", "FixedUpdate", "Update", "LateUpdate"}));
}

TEST_F(KavexBehaviourTest, DisabledBehaviourOnAnActiveObjectGetsAwakeOnly)
{
    // The second argument keeps the game object active and the third creates the component
    // disabled. Awake depends on the object, OnEnable and the update lists on the component as
    // well.
    KavexBehaviour* behaviour = Make("Lifecycle", true, false);
    EXPECT_EQ(gScriptCalls, (Calls{"Awake"}));
    EXPECT_FALSE(behaviour->IsInUpdateList());
    gScriptCalls.clear();
    Frame();
    EXPECT_TRUE(gScriptCalls.empty());
}

TEST_F(KavexBehaviourTest, ThrowingAwakeDisablesAtOnceWithoutOnEnable)
{
    // Must be set before Make, because Awake runs inside it; the log capture is opened before it
    // for the same reason.
    KavexTests::Lifecycle::s_Mode = KavexTests::Lifecycle::kAwakeThrows;
    ScopedLogCapture capture;
    KavexBehaviour* behaviour = Make("Lifecycle");
    EXPECT_FALSE(behaviour->GetEnabled());
    // OnDisable runs although OnEnable never did: the failed Awake switches the component off, and
    // that goes through the usual disable path.
    EXPECT_EQ(gScriptCalls, (Calls{"Awake", "OnDisable", "OnDisableINTERNAL"}));
    EXPECT_FALSE(behaviour->IsInUpdateList());
    // At least one entry, as only the first is of interest: it must carry the behaviour's id so
    // that the log leads to the object.
    ASSERT_GE(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).instanceID, behaviour->GetInstanceID());
    gScriptCalls.clear();
    Frame();
    EXPECT_TRUE(gScriptCalls.empty()) << "the delayed Start was cancelled";
}

// The script's Awake destroys the game object it sits on, so the code that called it must notice
// before it goes on to OnEnable.
TEST_F(KavexBehaviourTest, DestroyingTheObjectInAwakeStopsTheSequence)
{
    KavexTests::Lifecycle::s_Mode = KavexTests::Lifecycle::kAwakeDestroysGameObject;
    // The result is not kept, because the component may be gone by the time Make returns.
    Make("Lifecycle");
    ASSERT_FALSE(gScriptCalls.empty());
    EXPECT_EQ(gScriptCalls.front(), "Awake");
    // Rules out OnEnable and nothing else; calls that belong to the destruction, such as
    // OnDestroy, may follow Awake.
    for (const std::string& call : gScriptCalls)
        EXPECT_NE(call, "OnEnable");
    gScriptCalls.clear();
    Frame();
    EXPECT_TRUE(gScriptCalls.empty());
}

TEST_F(KavexBehaviourTest, AnExceptionInUpdateIsLoggedWithTheIdAndTheFrameGoesOn)
{
    KavexBehaviour* first = Make("Lifecycle");
    // Gets Main and Start out of the way before the throwing mode is set, so the next frame holds
    // the three updates alone.
    Frame();
    KavexTests::Lifecycle::s_Mode = KavexTests::Lifecycle::kUpdateThrows;
    gScriptCalls.clear();
    ScopedLogCapture capture;
    Frame();
    // LateUpdate after the throwing Update shows that the exception ended that one call and not
    // the frame or the component's place in its lists.
    EXPECT_EQ(gScriptCalls, (Calls{"FixedUpdate", "Update", "LateUpdate"}));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).instanceID, first->GetInstanceID());
}

// After two frames every update below runs on started components, the
// managers calling the instances themselves.
using SteadyUpdaters = std::vector<const KavexTests::SteadyUpdater*>;

// Gives the managed instance as the script's own class, so it can be compared with what s_Updated
// holds. The tests use these pointers as identities and do not read through them, so one may be
// kept after its component was destroyed.
const KavexTests::SteadyUpdater* SteadyInstance(const KavexBehaviour* behaviour)
{
    return reinterpret_cast<const KavexTests::SteadyUpdater*>(behaviour->GetInstance());
}

// Takes an id rather than a pointer, since a case may already have destroyed the object. The
// lookup then gives null and nothing is done.
void DestroyIfAlive(int32_t instanceID)
{
    if (Object* object = Object::IDToPointer(instanceID))
        DestroyObjectChecked(object, false);
}

// The scripts change the list of components while the manager is walking it. Each case checks who
// is still called in that frame and who is left in the next.
TEST_F(KavexBehaviourTest, SteadyUpdatePassesFollowWhatTheCallsDoToTheirComponents)
{
    using KavexTests::SteadyUpdater;
    struct Case
    {
        // What the first component does to itself or to the other one during its Update.
        int32_t action;
        // Which of {first, second} run Update in the frame of the action, then in the next.
        std::vector<int> during;
        // Indices into the pair made for the case, in the order of the calls; {1} means that just
        // the second component is updated.
        std::vector<int> after;
    };
    // An action on itself happens when the first one's call is already under way, so both appear
    // in that frame and {1} remains. With kDestroyOther the second is destroyed before its turn,
    // so it is missing at once: {0}, then {0}.
    const Case cases[] = {
        {SteadyUpdater::kNone, {0, 1}, {0, 1}},
        {SteadyUpdater::kDisableSelf, {0, 1}, {1}},
        {SteadyUpdater::kDeactivateGameObject, {0, 1}, {1}},
        {SteadyUpdater::kDestroyGameObject, {0, 1}, {1}},
        {SteadyUpdater::kDestroyOther, {0}, {0}},
    };
    for (const Case& c : cases)
    {
        // Made in this order, and the expected lists rely on the first being updated before the
        // second.
        KavexBehaviour* behaviours[] = {Make("SteadyUpdater"), Make("SteadyUpdater")};
        const int32_t gameObjectIDs[] = {behaviours[0]->GetGameObjectPtr()->GetInstanceID(),
                                         behaviours[1]->GetGameObjectPtr()->GetInstanceID()};
        // Fetched before the action, because afterwards a component may no longer be there to ask.
        const SteadyUpdater* instances[] = {SteadyInstance(behaviours[0]), SteadyInstance(behaviours[1])};
        // Two frames bring both components past their start, so what follows exercises the steady
        // path.
        Frame();
        Frame();
        // Turns indices into instances: {0, 1} becomes the first and then the second pointer, so
        // the comparison covers order as well as membership.
        const auto expected = [&](const std::vector<int>& which) {
            SteadyUpdaters updated;
            for (int index : which)
                updated.push_back(instances[index]);
            return updated;
        };
        SteadyUpdater::s_Updated.clear();
        // The action and the list are static and shared by both instances, so they are set after
        // the warm-up frames and right before the frame under test.
        SteadyUpdater::s_Action = c.action;
        SteadyUpdater::s_Other = behaviours[1];
        Frame();
        EXPECT_EQ(SteadyUpdater::s_Updated, expected(c.during)) << "action " << c.action;
        SteadyUpdater::s_Updated.clear();
        Frame();
        EXPECT_EQ(SteadyUpdater::s_Updated, expected(c.after)) << "action " << c.action;
        // Back to no action before the next case, whose warm-up frames would otherwise already
        // carry it out.
        SteadyUpdater::s_Action = SteadyUpdater::kNone;
        // Removes what the case left alive. Surviving updaters would add their own entries to the
        // next case's list.
        for (int32_t id : gameObjectIDs)
            DestroyIfAlive(id);
    }
}

// A pass that calls instances directly must not hold on to an old one. Each step below changes the
// instance, the script or the enabled state and then checks who is called.
TEST_F(KavexBehaviourTest, SteadyUpdatePassesCallTheInstanceAndScriptThatTheComponentHasNow)
{
    using KavexTests::SteadyUpdater;
    KavexScript* script = Script("SteadyUpdater");
    KavexBehaviour* behaviour = Make("SteadyUpdater");
    behaviour->SetScript(script);
    Frame();
    Frame();
    const SteadyUpdater* old = SteadyInstance(behaviour);
    SteadyUpdater::s_Updated.clear();

    // A rebuilt instance is the one called; the old one no more.
    behaviour->GetScriptRef().Rebuild(*behaviour, script->GetClass(), nullptr, script);
    // Read again after the rebuild, since the component now has another managed object and the
    // earlier pointer names the replaced one.
    const SteadyUpdater* rebuilt = SteadyInstance(behaviour);
    ASSERT_NE(rebuilt, old);
    Frame();
    Frame();
    // One entry for each of the two frames; an entry of the old instance, or both in one frame,
    // would break the equality.
    EXPECT_EQ(SteadyUpdater::s_Updated, (SteadyUpdaters{rebuilt, rebuilt}));

    // Off and on again between frames: the same instance resumes.
    behaviour->SetEnabled(false);
    Frame();
    behaviour->SetEnabled(true);
    // Cleared after the script is back on, so the single entry expected belongs to the one frame
    // that follows.
    SteadyUpdater::s_Updated.clear();
    Frame();
    EXPECT_EQ(SteadyUpdater::s_Updated, (SteadyUpdaters{rebuilt}));

    // An instance put in place of one that still reaches the component: only the new one is called.
    ScriptingObjectPtr replacement = Scripting::NewObject(script->GetClass());
    // Links the new object to the component before it is put in place, so that it can reach its
    // native side from the first call on.
    Scripting::SetCachedPtrOnScriptingWrapper(replacement, behaviour);
    ManagedKavexBehaviourRef::SetInstance(*behaviour, replacement);
    SteadyUpdater::s_Updated.clear();
    Frame();
    Frame();
    // The former instance still has its link to the component here, so a check of that link alone
    // would not tell the two apart. The new one must be called in both frames, and the former in
    // neither.
    EXPECT_EQ(SteadyUpdater::s_Updated, (SteadyUpdaters{SteadyInstance(behaviour), SteadyInstance(behaviour)}));
    EXPECT_EQ(SteadyInstance(behaviour), reinterpret_cast<const SteadyUpdater*>(replacement));
    // Cuts the former instance's link, leaving the replacement as the one managed object that
    // leads to the component.
    Scripting::SetCachedPtrOnScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(const_cast<SteadyUpdater*>(rebuilt)), nullptr);

    // Another script: its class's Update runs.
    behaviour->SetScript(Script("Lifecycle"));
    SteadyUpdater::s_Updated.clear();
    gScriptCalls.clear();
    Frame();
    Frame();
    EXPECT_TRUE(SteadyUpdater::s_Updated.empty());
    // Counts Update alone, because the new script also records its other calls; two frames give
    // two.
    EXPECT_EQ(std::count(gScriptCalls.begin(), gScriptCalls.end(), "Update"), 2);

    // Without its instance the component gets no call at all.
    behaviour->ReleaseManagedInstance();
    gScriptCalls.clear();
    Frame();
    EXPECT_TRUE(gScriptCalls.empty());
}

TEST_F(KavexBehaviourTest, ASteadyScriptUpdatePassAllocatesNothing)
{
    Make("Plain");
    Make("Plain");
    // Starting up may allocate, so it is finished before the first reading.
    Frame();
    Frame();
    // The readings enclose one update pass and nothing else; any other call between them could
    // change the total and blur the result.
    const uint64_t before = GetMemoryManager()->GetTotalAllocatedMemory();
    GetBehaviourManager().Update();
    EXPECT_EQ(GetMemoryManager()->GetTotalAllocatedMemory(), before);
}

// List membership follows from the methods a class has, so a script with none of the updates costs
// the passes nothing.
TEST_F(KavexBehaviourTest, AClassWithoutUpdatesJoinsNoListAndDestroyRunsOnDestroyAfterAwake)
{
    KavexBehaviour* behaviour = Make("AwakeOnly");
    EXPECT_FALSE(behaviour->IsInUpdateList());
    EXPECT_FALSE(behaviour->IsInFixedUpdateList());
    EXPECT_FALSE(behaviour->IsInLateUpdateList());

    KavexBehaviour* lifecycle = Make("Lifecycle");
    gScriptCalls.clear();
    // The component was enabled, so it is disabled first. OnDestroy comes last, after both disable
    // calls.
    DestroyObjectChecked(lifecycle, false);
    EXPECT_EQ(gScriptCalls, (Calls{"OnDisable", "OnDisableINTERNAL", "OnDestroy"}));
}

TEST_F(KavexBehaviourTest, InactiveObjectGetsNothingUntilActivated)
{
    KavexBehaviour* behaviour = Make("Lifecycle", false);
    EXPECT_TRUE(gScriptCalls.empty());
    // Activation runs the same sequence as creation on an active object, which shows that it was
    // postponed and not lost.
    behaviour->GetGameObjectPtr()->SetSelfActive(true);
    EXPECT_EQ(gScriptCalls, (Calls{"Awake", "OnEnableINTERNAL", "OnEnable"}));
}

TEST_F(KavexBehaviourTest, StoredFormIsBehaviourThenScriptThenName)
{
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    behaviour->SetName("Asset");
    TypeTree tree(kMemTypeTree);
    // Runs the behaviour's own transfer to describe its fields, so the names below come in the
    // order in which they are stored.
    TypeTreeBuildTransfer builder(tree, 0, behaviour, behaviour->GetType()->GetSize());
    behaviour->VirtualTransfer(builder);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // After the component part (its game-object reference).
    ASSERT_GE(names.size(), 3u);
    // Compares the last three names, because the base component puts its own fields in front. A
    // change of this order would change how stored data is read.
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()), (std::vector<std::string>{"m_Enabled", "m_Script", "m_Name"}));
    EXPECT_STREQ(tree.Root().Type(), "KavexBehaviour");

    KavexScript* script = Script("Lifecycle");
    behaviour->SetScript(script);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        // The braces end the writer before its bytes are read.
        BinaryWriteTransfer writer(0, bytes);
        behaviour->VirtualTransfer(writer);
    }
    KavexBehaviour* copy = NewRegisteredObject<KavexBehaviour>();
    BinaryReadTransfer reader(0, bytes.data(), bytes.size());
    copy->VirtualTransfer(reader);
    // Reading fills in the fields; the managed instance is built in this later step, once the
    // script reference is known.
    copy->AfterDataRead();
    EXPECT_STREQ(copy->GetName(), "Asset");
    EXPECT_EQ(copy->GetScriptRef().GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_NE(copy->GetInstance(), nullptr) << "the stored script builds the instance after the read";
}

// A call by name takes one boxed argument or none. It is converted between number types, and a
// wrong count is reported without running the method.
TEST_F(KavexBehaviourTest, CallsByNameConvertNumbersAndRejectWrongCounts)
{
    KavexBehaviour* behaviour = Make("Receiver");
    ScriptingClassPtr klass = Scripting::GetObjectClass(behaviour->GetInstance());
    ScriptingClassPtr int32 = Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "Int32");
    ScriptingClassPtr single = Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "Single");
    const int32_t seven = 7;
    const float half = 2.5f;
    ScriptingObjectPtr boxedInt = KavexValueBox(int32, &seven);
    ScriptingObjectPtr boxedFloat = KavexValueBox(single, &half);
    ScriptingExceptionPtr exception = nullptr;

    behaviour->InvokeMethodOrCoroutineChecked(Scripting::GetMethod(klass, "TakeFloat"), boxedInt, &exception);
    EXPECT_EQ(KavexTests::Receiver::s_Float, 7.0f);
    // A float for an integer parameter loses its fraction: 2.5 arrives as 2. The other direction
    // above turns 7 into 7.0.
    behaviour->InvokeMethodOrCoroutineChecked(Scripting::GetMethod(klass, "TakeInt"), boxedFloat, &exception);
    EXPECT_EQ(KavexTests::Receiver::s_Int, 2);
    behaviour->InvokeMethodOrCoroutineChecked(Scripting::GetMethod(klass, "TakeDouble"), boxedFloat, &exception);
    EXPECT_EQ(KavexTests::Receiver::s_Double, 2.5);
    // The same variable was passed to the three calls, so one check covers them.
    EXPECT_EQ(exception, nullptr);

    ScopedLogCapture capture;
    // A null argument counts as no argument, so TakeInt is refused with 0 given and 1 needed.
    // TakeTwo is refused with 1 given and 2 needed.
    EXPECT_EQ(behaviour->InvokeMethodOrCoroutineChecked(Scripting::GetMethod(klass, "TakeInt"), nullptr, &exception), nullptr);
    EXPECT_EQ(behaviour->InvokeMethodOrCoroutineChecked(Scripting::GetMethod(klass, "TakeTwo"), boxedInt, &exception), nullptr);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message,
              "Failed to call function TakeInt of class Receiver\nCalling function TakeInt with no parameters but the function requires 1.");
    EXPECT_EQ(capture.Entry(1).message,
              "Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with 1 parameter but the function requires 2.");
    // Cleared so that the 1 below must come from TakeNone, which accepts the null argument because
    // it needs none.
    KavexTests::Receiver::s_Int = 0;
    behaviour->InvokeMethodOrCoroutineChecked(Scripting::GetMethod(klass, "TakeNone"), nullptr, &exception);
    EXPECT_EQ(KavexTests::Receiver::s_Int, 1);
}

TEST_F(KavexBehaviourTest, DestroyNotificationReenteredLogsItsError)
{
    KavexBehaviour* behaviour = Make("AwakeOnly");
    // The first notification runs normally and leaves the component marked, which the second call
    // then runs into.
    behaviour->WillDestroyComponent();
    // Opened after the first call, so the one entry expected belongs to the second.
    ScopedLogCapture capture;
    behaviour->WillDestroyComponent();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "DestroyImmediate should not be called on the same game object when destroying a KavexBehaviour");
}

TEST_F(KavexBehaviourTest, MessagesFlaggedForEnabledOnlySkipDisabledBehavioursAndOthersArrive)
{
    const MessageIdentifier* preCull = FindMessage("OnPreCull");
    const MessageIdentifier* pause = FindMessage("OnApplicationPause");
    const MessageIdentifier* triggerStay = FindMessage("OnTriggerStay");
    ASSERT_TRUE(preCull && pause && triggerStay);
    KavexBehaviour* behaviour = Make("Messaged");
    MessageData none;
    // Asks first whether the script handles the message at all; the handler below is what calls
    // the method.
    EXPECT_TRUE(KavexBehaviour::CanHandleNotifyMessage(behaviour, preCull->GetMessageID(), none));
    KavexBehaviour::HandleNotifyMessage(behaviour, preCull->GetMessageID(), none);
    MessageData paused;
    // Unlike the pre-cull message this one carries data: the type says bool, and the value 1
    // reaches the script as true.
    paused.type = GetMessageParameterType(kMessageParameterBool);
    paused.value = 1;
    KavexBehaviour::HandleNotifyMessage(behaviour, pause->GetMessageID(), paused);
    EXPECT_EQ(gScriptCalls, (Calls{"OnPreCull", "OnApplicationPause:true"}));

    // The same two messages again. OnPreCull is meant for enabled behaviours and is dropped, while
    // OnApplicationPause still arrives.
    behaviour->SetEnabled(false);
    gScriptCalls.clear();
    KavexBehaviour::HandleNotifyMessage(behaviour, preCull->GetMessageID(), none);
    KavexBehaviour::HandleNotifyMessage(behaviour, pause->GetMessageID(), paused);
    EXPECT_EQ(gScriptCalls, (Calls{"OnApplicationPause:true"}));

    // Script messages with a mask bit report it.
    EXPECT_NE(behaviour->GetSupportedMessages() & (1u << triggerStay->GetMessageID()), 0u);
    // The mask is derived from the methods of the managed instance, so a component without one
    // supports no message.
    EXPECT_EQ(NewRegisteredObject<KavexBehaviour>()->GetSupportedMessages(), 0u) << "no instance";
}

TEST_F(KavexBehaviourTest, ArgumentsThatCannotBePlacedGoThroughSetupCoroutineInvokeMember)
{
    KavexBehaviour* behaviour = Make("Receiver");
    ScriptingClassPtr klass = Scripting::GetObjectClass(behaviour->GetInstance());
    ScriptingClassPtr int32 = Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "Int32");
    const int32_t seven = 7;
    // Starts from 0 so that the -1 expected below must come from this call.
    KavexTests::Receiver::s_Int = 0;
    ScriptingExceptionPtr exception = nullptr;
    // An integer cannot be converted to the object that TakeReceiver expects, so the direct call
    // is not possible and the managed side has to deal with it.
    behaviour->InvokeMethodOrCoroutineChecked(Scripting::GetMethod(klass, "TakeReceiver"), KavexValueBox(int32, &seven), &exception);
    EXPECT_EQ(KavexTests::Receiver::s_Int, -1) << "the call went through the managed side's reflection";
}

// The queries are the view that the component rules have of scripts; here they are answered by
// actual behaviours and scripts.
TEST_F(KavexBehaviourTest, ComponentRulesAskTheRealScriptComponents)
{
    ScriptComponentQueries& queries = GetScriptComponentQueries();
    EXPECT_EQ(queries.GetScriptComponentType(), KavexBehaviour::GetClassType());
    KavexScript* script = Script("AwakeOnly");
    EXPECT_EQ(queries.FindScriptByClassName("KavexTests.AwakeOnly"), script);
    EXPECT_EQ(queries.GetScriptClassStatus(*script), kScriptClassUsable);
    ScriptingClassPtr lifecycle = Scripting::GetClassFromName(Scripting::OpenAssembly(KavexTests::kImage), "KavexTests", "Lifecycle");
    // No script has been made for Lifecycle in this test yet, so the class is known but has no
    // script.
    EXPECT_EQ(queries.FindScriptForClass(lifecycle), nullptr);

    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
    gameObject->AddComponentInternal(behaviour);
    // A behaviour on a game object without a script has nothing to build an instance from.
    EXPECT_FALSE(queries.HasManagedInstance(*behaviour));
    // A class without a script gets one made at run time.
    EXPECT_TRUE(queries.SetScriptOfComponent(*behaviour, nullptr, lifecycle));
    EXPECT_TRUE(queries.HasManagedInstance(*behaviour));
    EXPECT_EQ(queries.GetComponentScriptClass(*behaviour), lifecycle);
    // The same lookup gave null before; the script made for the component can now be found by its
    // class.
    EXPECT_NE(queries.FindScriptForClass(lifecycle), nullptr);
    EXPECT_FALSE(queries.IsBeingDestroyed(*behaviour));
}
} // namespace
} // namespace KavexBehaviourTesting
