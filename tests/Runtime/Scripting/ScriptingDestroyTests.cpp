// Destroying objects on a script's request.
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Scripting/ScriptingDestroy.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingServicesBindings.h"
#include "tests/Runtime/Scripting/ScriptingServicesTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
using ServicesTests::gCalls;

// Fixture for destruction requests, which can take effect in two steps: scripts are disabled at
// the request itself, and the object goes when RunDelayedCallPass runs the delayed frame pass.
// Tests keep the instance id, because the pointer may dangle after the pass while the id can still
// be looked up.
class ScriptingDestroyTest : public ScriptingServicesTest
{
protected:
    // A parent with a script, a child with a script and a grandchild with a script.
    void MakeFamily()
    {
        m_Parent = MakeWithScripts({"Pinged"});
        m_Child = MakeWithScripts({"Pinged"});
        m_Grandchild = MakeWithScripts({"Pinged"});
        m_Child->GetTransformPtr()->SetParent(m_Parent->GetTransformPtr());
        m_Grandchild->GetTransformPtr()->SetParent(m_Child->GetTransformPtr());
        // Drops whatever building the family recorded, so that gCalls later holds just the calls
        // caused by the destroy request.
        gCalls.clear();
    }
    static KavexBehaviour* ScriptOf(GameObject* gameObject)
    {
        return static_cast<KavexBehaviour*>(gameObject->QueryComponentByType(KavexBehaviour::GetClassType()));
    }

    GameObject* m_Parent = nullptr;
    GameObject* m_Child = nullptr;
    GameObject* m_Grandchild = nullptr;
};

TEST_F(ScriptingDestroyTest, OutsideARunningWorldItIsRefusedWithItsText)
{
    GameObject* gameObject = MakeGameObject();
    const int32_t id = gameObject->GetInstanceID();
    SetIsWorldPlaying(false);
    ScopedLogCapture capture;
    Scripting::DestroyObjectFromScripting(id, 0.0f);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Destroy may not be called from edit mode! Use DestroyImmediate instead.\n"
              "Destroying an object in edit mode destroys it permanently.");
    // Running the pass shows that the refused request queued nothing: a queued one would destroy
    // the object here.
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_EQ(Object::IDToPointer(id), gameObject);
}

TEST_F(ScriptingDestroyTest, NoDelayDisablesTheObjectAndItsDirectChildrenAtOnce)
{
    MakeFamily();
    const int32_t parentID = m_Parent->GetInstanceID();
    Scripting::DestroyObjectFromScripting(parentID, 0.0f);
    EXPECT_FALSE(ScriptOf(m_Parent)->GetEnabled());
    EXPECT_FALSE(ScriptOf(m_Child)->GetEnabled());
    EXPECT_TRUE(ScriptOf(m_Grandchild)->GetEnabled()) << "one level of children only";
    // One OnDisable comes from the parent's script and one from the child's; the grandchild adds
    // none.
    EXPECT_EQ(gCalls, (Calls{"Pinged.OnDisable", "Pinged.OnDisable"}));
    EXPECT_NE(Object::IDToPointer(parentID), nullptr) << "the destruction itself waits for the delayed pass";
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_EQ(Object::IDToPointer(parentID), nullptr);
}

TEST_F(ScriptingDestroyTest, APositiveDelayDisablesNothing)
{
    MakeFamily();
    // The delayed pass is deliberately not run, so the checks see the immediate effects of a
    // request with a delay above zero.
    Scripting::DestroyObjectFromScripting(m_Parent->GetInstanceID(), 5.0f);
    EXPECT_TRUE(ScriptOf(m_Parent)->GetEnabled());
    EXPECT_TRUE(ScriptOf(m_Child)->GetEnabled());
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(ScriptingDestroyTest, ABehaviourAloneIsDisabledThenDestroyed)
{
    GameObject* gameObject = MakeWithScripts({"Pinged"});
    KavexBehaviour* script = ScriptOf(gameObject);
    const int32_t id = script->GetInstanceID();
    Scripting::DestroyObjectFromScripting(id, 0.0f);
    // The script pointer may still be read here because destruction waits for the pass; after the
    // pass the test goes through the id.
    EXPECT_FALSE(script->GetEnabled());
    RunDelayedCallPass(kDelayedFramePass);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // The id named the component, so its game object outlives it.
    EXPECT_NE(Object::IDToPointer(gameObject->GetInstanceID()), nullptr);
}

TEST_F(ScriptingDestroyTest, AnObjectLockedAgainstDestructionLogsAndStays)
{
    GameObject* gameObject = MakeGameObject();
    gameObject->SetHideFlags(kHideFlagNotDestroyable);
    const int32_t id = gameObject->GetInstanceID();
    ScopedLogCapture capture;
    Scripting::DestroyObjectFromScripting(id, 1.0f);
    // Starts from a non-null value, so the null check below proves that the call writes the out
    // parameter even when it refuses. The value is compared, not dereferenced.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
    Scripting::DestroyObjectFromScriptingImmediate(gameObject, true, &exception);
    EXPECT_EQ(exception, nullptr);
    // One message comes from the delayed request and one from the immediate one.
    EXPECT_EQ(capture.CountContaining("is not allowed at this time."), 2u);
    EXPECT_EQ(Object::IDToPointer(id), gameObject);
    // Lifts the lock so the object does not leave the test undestroyable.
    gameObject->SetHideFlags(0);
}

TEST_F(ScriptingDestroyTest, ImmediateDestroysNowThroughTheBinding)
{
    GameObject* gameObject = MakeWithScripts({"Pinged"});
    const int32_t id = gameObject->GetInstanceID();
    ScriptingServicesBindings::Object_DestroyImmediate(Scripting::ScriptingWrapperFor(gameObject), false);
    // No delayed pass runs before this check: the id must stop resolving by the time the binding
    // returns.
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // A wrapper whose object is gone, and none at all, do nothing.
    ScriptingServicesBindings::Object_DestroyImmediate(nullptr, false);
    ScriptingServicesBindings::Object_Destroy(nullptr, 0.0f);
}
} // namespace
