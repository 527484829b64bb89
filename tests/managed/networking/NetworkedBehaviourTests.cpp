// The networked behaviour: its call table, dirty state and object references.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/networking/ConnectionTable.h"
#include "tests/Support/LogCapture.h"
#include "tests/managed/networking/NetworkObjectsSupport.h"

using namespace NetworkingTests;

namespace
{
// Both test invokers raise this one counter, so it tells how many calls ran but not which. SetUp
// sets it back to 0.
int32_t gInvoked = 0;

// A networked script class that registers its channel, and a deeper one whose
// registration is not run.
struct ChannelTwoScript : Net::NetworkedBehaviour
{
    static void RegisterNetworkedScript() { Net::ScriptCrcRegistry::RegisterBehaviour("ChannelTwoScript", 2); }
};
// Derives from the networked base only through ChannelTwoScript. It registers under a name of its
// own, so it would show up in the registry if a rebuild ran it.
struct DeeperScript : ChannelTwoScript
{
    static void RegisterNetworkedScript() { Net::ScriptCrcRegistry::RegisterBehaviour("DeeperScript", 1); }
};

// The method names are part of the tests: InvokeCommandFire carries a prefix that the name lookup
// strips, while Aim has none and comes back unchanged.
struct TestInvokers : KavexObject
{
    static void InvokeCommandFire(Net::NetworkedBehaviour*, Net::MessageReader*) { ++gInvoked; }
    static void Aim(Net::NetworkedBehaviour*, Net::MessageReader*) { ++gInvoked; }
};
} // namespace

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "ChannelTwoScript", ChannelTwoScript, Net::NetworkedBehaviour)
    KX_STATIC(RegisterNetworkedScript)
KX_END()
KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "DeeperScript", DeeperScript, ChannelTwoScript)
    KX_STATIC(RegisterNetworkedScript)
KX_END()

KX_CLASS(kNetworkingTestsImage, "NetworkingTests", "TestInvokers", TestInvokers, KavexObject)
    KX_STATIC(InvokeCommandFire)
    KX_STATIC(Aim)
KX_END()

namespace
{
// Wraps a static method of TestInvokers in a delegate without a target. The name must be one
// registered with KX_STATIC above, and the 2 is its parameter count.
Net::InvokeFunction* Function(const char* name)
{
    KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(gKavexClassSlot<TestInvokers>, name, 2);
    return static_cast<Net::InvokeFunction*>(CorlibDelegateCreate(gKavexClassSlot<Net::InvokeFunction>, nullptr, method));
}

class NetworkedBehaviourTest : public NetworkObjectsTest
{
protected:
    void SetUp() override
    {
        NetworkObjectsTest::SetUp();
        gInvoked = 0;
    }
};

// The table lives for the process: every test uses hashes of its own.
TEST_F(NetworkedBehaviourTest, TheFirstRegistrationOfAHashWinsAndLookupsCheckTheKind)
{
    using B = Net::NetworkedBehaviour;
    B::RegisterCommandFunction(gKavexClassSlot<StateBehaviour>, 7, Function("InvokeCommandFire"));
    // The hash is already taken by a command, so this second registration is dropped. The lookups
    // below still find the command, and the client-call lookup fails.
    B::RegisterClientCallFunction(gKavexClassSlot<StateBehaviour>, 7, Function("Aim"));
    KavexClass* invokeClass = nullptr;
    Net::InvokeFunction* function = nullptr;
    EXPECT_TRUE(B::GetCommandInvoker(7, invokeClass, function));
    EXPECT_EQ(invokeClass, gKavexClassSlot<StateBehaviour>);
    {
        // A hash found under the wrong kind is logged once with its number, and the function left
        // from the lookup before is reset to null.
        ScopedLogCapture capture;
        EXPECT_FALSE(B::GetClientCallInvoker(7, invokeClass, function));
        EXPECT_EQ(function, nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_NE(capture.Entry(0).message.find("7"), std::string::npos);
    }
    EXPECT_FALSE(B::GetEventInvoker(70001, invokeClass, function)); // absent: developer level only
    // The full text names the class and the short label leaves it out. A hash that was never
    // registered is labelled with its bare number.
    EXPECT_EQ(B::GetInvokerText(7), "[Command]:StateBehaviour:InvokeCommandFire");
    EXPECT_EQ(B::GetInvokerLabel(7), "[Command]:InvokeCommandFire");
    EXPECT_EQ(B::GetInvokerLabel(70001), "70001");
    // The InvokeCommand prefix is removed, which leaves Fire.
    EXPECT_EQ(B::GetCommandName(7), "Fire");
    B::RegisterEventFunction(gKavexClassSlot<StateBehaviour>, 70002, Function("Aim"));
    EXPECT_EQ(B::GetEventName(70002), "Aim");
    EXPECT_TRUE(B::HasInvoker(70002));
}

TEST_F(NetworkedBehaviourTest, ListUpdatesRunOnlyForTheirOwnClassCommandsAlsoForSubclasses)
{
    using B = Net::NetworkedBehaviour;
    B::RegisterListFunction(gKavexClassSlot<StateBehaviour>, 70010, Function("Aim"));
    B::RegisterCommandFunction(gKavexClassSlot<StateBehaviour>, 70011, Function("Aim"));
    // Both entries are registered for StateBehaviour. Behaviour 0 is of a derived class and
    // behaviour 1 of exactly that class, so the pair separates an exact match from an inherited
    // one.
    Net::NetworkIdentity* identity = NewNetworked("a", {"DerivedStateBehaviour", "StateBehaviour"});
    Net::NetworkedBehaviour* derived = BehaviourAt(identity, 0);
    Net::NetworkedBehaviour* own = BehaviourAt(identity, 1);
    EXPECT_FALSE(derived->RunListUpdate(70010, nullptr));
    EXPECT_TRUE(own->RunListUpdate(70010, nullptr));
    EXPECT_TRUE(derived->RunCommandCall(70011, nullptr));
    EXPECT_FALSE(derived->RunClientCall(70011, nullptr)); // registered as another kind
    // Only the list update on the exact class and the command on the subclass ran; the two refused
    // calls left the counter alone.
    EXPECT_EQ(gInvoked, 2);
}

TEST_F(NetworkedBehaviourTest, DirtyBitsWaitForTheSendInterval)
{
    Net::NetworkIdentity* identity = NewNetworked("a", {"StateBehaviour"});
    Net::NetworkedBehaviour* behaviour = BehaviourAt(identity, 0);
    behaviour->MarkDirty(1);
    // The clear starts the wait for the next send, so the bit set straight after it is held back
    // and the channel reads -1.
    behaviour->ClearDirty();
    behaviour->MarkDirty(4);
    EXPECT_EQ(behaviour->DirtySendChannel(), -1);
    // Moves the fixture's clock by just over a tenth of a second, which is enough for the pending
    // bit to be sent on channel 0.
    m_Time += 0.11f;
    EXPECT_EQ(behaviour->DirtySendChannel(), 0);
    behaviour->ClearDirty();
    m_Time += 1.0f;
    EXPECT_EQ(behaviour->DirtySendChannel(), -1); // nothing dirty
}

TEST_F(NetworkedBehaviourTest, ObjectReferencesChangeOnlyWithTheObjectsId)
{
    Net::NetworkIdentity* owner = NewNetworked("owner", {"StateBehaviour"});
    Net::NetworkIdentity* target = NewNetworked("target");
    target->m_ObjectId = Net::NetworkObjectId{5};
    Net::NetworkedBehaviour* behaviour = BehaviourAt(owner, 0);
    KavexObject* field = target->gameObject();
    Net::NetworkObjectId id{5};

    // The field and the new object share id 5, so nothing changes and no dirty bit is set.
    behaviour->SetObjectReference(target->gameObject(), &field, 2, &id);
    EXPECT_EQ(behaviour->get_dirtyBits(), 0u);

    // Null counts as id 0, which differs from 5. The field and the id are both updated and bit 2
    // is marked dirty.
    behaviour->SetObjectReference(nullptr, &field, 2, &id);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(id.Value(), 0u);
    EXPECT_EQ(behaviour->get_dirtyBits(), 2u);

    // While the guard is on the call has no effect: the field stays null although the target's id
    // differs from the stored 0.
    behaviour->set_hookGuard(true);
    behaviour->SetObjectReference(target->gameObject(), &field, 8, &id);
    EXPECT_EQ(field, nullptr);
}

TEST_F(NetworkedBehaviourTest, WithoutAnIdentityTheViewsLogAndFail)
{
    Net::NetworkIdentity* identity = NewNetworked("a", {"StateBehaviour"});
    EXPECT_EQ(BehaviourAt(identity, 0)->identity(), identity);
    Net::NetworkedBehaviour* loose = NewWithoutIdentity("b");
    ScopedLogCapture capture;
    // The control flag is read through the identity. With none on the object the getter logs the
    // reason and then raises, and RunManaged hands the exception back for checking.
    const Raised raised = RunManaged([&] { loose->get_hasControl(); });
    EXPECT_EQ(raised.exception, "NullReferenceException");
    EXPECT_EQ(capture.CountContaining("no NetworkIdentity"), 1u);
}

TEST_F(NetworkedBehaviourTest, RebuildingTheScriptRegistryRunsTheDirectSubclassesRegistrations)
{
    // An entry that no class in the image registers, which shows that the rebuild empties the
    // registry before it fills it.
    Net::ScriptCrcRegistry::RegisterBehaviour("Stale", 0);
    Net::ScriptCrcRegistry::RebuildFromAssembly(KavexFindImage(kNetworkingTestsImage));
    // DeeperScript is absent because only direct subclasses have their registration run.
    EXPECT_EQ(Net::ScriptCrcRegistry::scripts(), (std::map<std::string, int32_t>{{"ChannelTwoScript", 2}}));
    // Without an image there is nothing to run, but the old entries are still cleared.
    Net::ScriptCrcRegistry::RebuildFromAssembly(nullptr);
    EXPECT_TRUE(Net::ScriptCrcRegistry::scripts().empty());
}
} // namespace
