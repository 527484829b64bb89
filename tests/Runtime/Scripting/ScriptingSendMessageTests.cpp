// Sending a message by name to the scripts of a game object.
#include "Runtime/Scripting/ScriptingSendMessage.h"
#include "Runtime/Scripting/ScriptingServicesBindings.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Scripting/ScriptingServicesTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
using ServicesTests::PingAction;
using ServicesTests::gCalls;

class ScriptingSendMessageTest : public ScriptingServicesTest {};

TEST_F(ScriptingSendMessageTest, ReachesEveryScriptWithTheMethodInComponentOrder)
{
    // NotPinged sits between the two receivers, so the walk has to pass over a script without the
    // method and go on.
    GameObject* gameObject = MakeWithScripts({"AlsoPinged", "NotPinged", "Pinged"});
    EXPECT_TRUE(Scripting::SendScriptingMessage(*gameObject, "OnPing", nullptr));
    EXPECT_EQ(gCalls, (Calls{"AlsoPinged.OnPing", "Pinged.OnPing"}));
    gCalls.clear();
    // The result tells whether any script took the message, so a name that no script has gives
    // false.
    EXPECT_FALSE(Scripting::SendScriptingMessage(*gameObject, "OnNobodyHasThis", nullptr));
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(ScriptingSendMessageTest, AnInactiveGameObjectGetsNothing)
{
    GameObject* gameObject = MakeWithScripts({"Pinged"}, false);
    EXPECT_FALSE(Scripting::SendScriptingMessage(*gameObject, "OnPing", nullptr));
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(ScriptingSendMessageTest, DuringAwakeItWarnsAndStillDelivers)
{
    GameObject* gameObject = MakeWithScripts({"Pinged"});
    ScopedLogCapture capture;
    // Puts the sender in the state it has during Awake without running a real one. The call
    // returns the earlier flags for restoring.
    const uint32_t previous = SetMessageRestrictionFlags(kRestrictSendMessageDuringAwake);
    const bool received = Scripting::SendScriptingMessage(*gameObject, "OnPing", nullptr);
    // Restored before any check, because a failing ASSERT returns from the test and would leave
    // the restriction set for later ones.
    SetMessageRestrictionFlags(previous);
    EXPECT_TRUE(received);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    EXPECT_EQ(gCalls, (Calls{"Pinged.OnPing"}));
}

TEST_F(ScriptingSendMessageTest, AReceiverThatDestroysTheGameObjectEndsTheWalkWithTrue)
{
    GameObject* gameObject = MakeWithScripts({"Pinged", "AlsoPinged"});
    // Read while the object lives. After the send, gameObject dangles and only the ID can be
    // looked up.
    const int32_t id = gameObject->GetInstanceID();
    // Pinged comes first in component order, so it destroys the object while AlsoPinged is still
    // waiting for its turn.
    ServicesTests::Pinged::s_Action = PingAction::kDestroyGameObject;
    EXPECT_TRUE(Scripting::SendScriptingMessage(*gameObject, "OnPing", nullptr));
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.front(), "Pinged.OnPing");
    // Only the first entry is fixed, because destroying the object may also record
    // Pinged.OnDisable. What matters is that AlsoPinged was never reached.
    for (const std::string& call : gCalls)
        EXPECT_NE(call, "AlsoPinged.OnPing");
}

// Components that a receiver adds or removes do not shift the walk: the
// scripts after the changed place still get the message exactly once.
TEST_F(ScriptingSendMessageTest, AReceiverChangingTheComponentListDoesNotBreakTheWalk)
{
    struct Case
    {
        PingAction action;
        Calls expected;
    };
    // The added component has no script and records nothing, so both AlsoPinged answer. In the
    // removal case the order is Transform 0, Pinged 1, AlsoPinged 2 and 3: index 2 is destroyed,
    // the last script moves from 3 to 2, and it must be neither skipped nor called twice.
    const Case cases[] = {
        {PingAction::kAddComponent, {"Pinged.OnPing", "AlsoPinged.OnPing", "AlsoPinged.OnPing"}},
        {PingAction::kRemoveNextComponent, {"Pinged.OnPing", "AlsoPinged.OnPing"}},
    };
    for (const Case& testCase : cases)
    {
        GameObject* gameObject = MakeWithScripts({"Pinged", "AlsoPinged", "AlsoPinged"});
        const int32_t countBefore = gameObject->GetComponentCount();
        // Each case builds its own object, but the log is shared, so entries of the case before
        // have to go.
        gCalls.clear();
        ServicesTests::Pinged::s_Action = testCase.action;
        EXPECT_TRUE(Scripting::SendScriptingMessage(*gameObject, "OnPing", nullptr));
        EXPECT_EQ(gCalls, testCase.expected) << static_cast<int>(testCase.action);
        // Makes sure that the receiver really changed the list: from 4 components to 5 or to 3.
        // Otherwise the case would pass without testing anything.
        EXPECT_NE(gameObject->GetComponentCount(), countBefore);
    }
}

TEST_F(ScriptingSendMessageTest, TheBindingTakesTheManagedGameObjectAndName)
{
    GameObject* gameObject = MakeWithScripts({"Pinged"});
    ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(gameObject);
    ASSERT_NE(wrapper, nullptr);
    // The binding has to turn the wrapper back into its native object and the managed string into
    // a method name. The recorded call shows that both arrived.
    EXPECT_TRUE(ScriptingServicesBindings::GameObject_SendMessage(wrapper, Scripting::NewString("OnPing"), nullptr, 1));
    EXPECT_EQ(gCalls, (Calls{"Pinged.OnPing"}));
}
} // namespace
