/*
 * Checks how switching a game object on or off spreads through the transform hierarchy. A probe
 * component appends its awake and deactivate calls to a shared log, and the tests compare that
 * log, the activity flags and captured log messages with what is expected. Make builds objects
 * that are already awake and already under their parent, so a test clears the log after its setup
 * to see just the calls it provokes. The probe can also run a hook inside either call, which is
 * how the tests re-enter activation while it is under way.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
Type gActivationProbeType;
// Shared by all probes, so the order of entries shows the order of calls across objects. An entry
// holds the call, its mode and a name, as in awake8:child.
std::vector<std::string> gCalls;

class ActivationProbe : public Component
{
public:
    ActivationProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gActivationProbeType; }
    const Type* GetType() const override { return &gActivationProbeType; }
    void AwakeFromLoad(int32_t mode) override
    {
        // An attached component reports its game object's name, so entries tell objects apart and
        // not components.
        gCalls.push_back("awake" + std::to_string(mode) + ":" + GetName());
        // The entry is written before the hook runs, so calls caused by the hook appear after it.
        if (onAwake)
            onAwake();
    }
    void Deactivate(int32_t mode) override
    {
        gCalls.push_back("deactivate" + std::to_string(mode) + ":" + GetName());
        if (onDeactivate)
            onDeactivate();
    }
    // Adding the probe to an object also calls AwakeFromLoad, so a hook meant for a later
    // activation has to be set after Make returns.
    std::function<void()> onAwake;
    std::function<void()> onDeactivate;
};

class GameObjectActivationTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override
    {
        TypeRegistrationDesc desc = MakeTypeRegistration(&gActivationProbeType, Component::GetClassType(), "ActivationProbe", "", 5500,
                                                         sizeof(ActivationProbe), false);
        desc.init.factory = &ProduceObjectOfClass<ActivationProbe>;
        RegisterRuntimeType(desc);
    }
    void SetUp() override
    {
        ResetSceneManagerForTests();
        ResetTransformChangeDispatchForTests();
        ResetTransformHierarchyChangeDispatchForTests();
        ObjectModelTest::SetUp();
        GetSceneManager().SetActiveScene(GetSceneManager().CreateScene());
        // The log is a global and outlives the fixture; without this, entries of an earlier test
        // would still be in it.
        gCalls.clear();
    }
    void TearDown() override
    {
        // The base class cleans up first, while the scene manager is still as the test left it.
        ObjectModelTest::TearDown();
        ResetSceneManagerForTests();
    }

    // An active object with a transform and a probe, under parent.
    GameObject* Make(const char* name, GameObject* parent = nullptr, ActivationProbe** probe = nullptr)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        ActivationProbe* p = NewRegisteredObject<ActivationProbe>();
        go->AddComponentInternal(p);
        // The components were added while the object was inactive, so this call wakes them a
        // second time: the probe has logged awake0 by now and adds awake8.
        go->SetSelfActive(true);
        if (parent)
            Tf(go)->SetParent(Tf(parent));
        if (probe)
            *probe = p;
        return go;
    }
    static Transform* Tf(GameObject* go) { return go->GetTransformPtr(); }
};

TEST_F(GameObjectActivationTest, DeactivationVisitsTheDeepestComponentsFirst)
{
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    Make("grandchild", child);
    gCalls.clear();
    parent->SetSelfActive(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"deactivate0:grandchild", "deactivate0:child", "deactivate0:parent"}));
    // The child's own flag is untouched. Its effective state also depends on its ancestors, so
    // that goes false and the child leaves the active list.
    EXPECT_FALSE(child->IsActive());
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsInActiveList());

    gCalls.clear();
    parent->SetSelfActive(true);
    // Waking uses the same children-first order as deactivation, with mode 8 in place of 0.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"awake8:grandchild", "awake8:child", "awake8:parent"}));
    EXPECT_TRUE(child->IsInActiveList());
}

TEST_F(GameObjectActivationTest, InactiveChildStaysOutWhenItsParentWakes)
{
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    child->SetSelfActive(false);
    parent->SetSelfActive(false);
    gCalls.clear();
    parent->SetSelfActive(true);
    // The child's own flag was off before the parent went down, so the parent's return wakes
    // nothing below it.
    EXPECT_EQ(gCalls, std::vector<std::string>{"awake8:parent"});
    EXPECT_FALSE(child->IsActive());
    EXPECT_FALSE(child->IsInActiveList());
}

TEST_F(GameObjectActivationTest, SelfActiveUnderAnInactiveParentCallsNoComponent)
{
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    child->SetSelfActive(false);
    parent->SetSelfActive(false);
    gCalls.clear();
    // This changes the own flag but not the effective state, because the parent is still off, so
    // no component has anything to be told.
    child->SetSelfActive(true);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_TRUE(child->IsSelfActive());
    EXPECT_FALSE(child->IsActive());
}

TEST_F(GameObjectActivationTest, PersistentObjectsAreNeverActive)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    go->SetIsPersistent(true);
    go->SetSelfActive(true);
    EXPECT_TRUE(go->IsSelfActive());
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(go->IsInActiveList());
}

TEST_F(GameObjectActivationTest, ReentryFromDeactivateIsRefused)
{
    ActivationProbe* probe = nullptr;
    GameObject* go = Make("go", nullptr, &probe);
    // The hook runs in the middle of the deactivation. The nested call is turned down with a
    // message and is not carried out later.
    probe->onDeactivate = [go] { go->SetSelfActive(true); };
    ScopedLogCapture capture;
    go->SetSelfActive(false);
    EXPECT_EQ(capture.CountContaining("GameObject is already being activated or deactivated."), 1u);
    EXPECT_EQ(go->GetActivationState(), 0u);
}

TEST_F(GameObjectActivationTest, TogglingFromAnAwakeCallWorks)
{
    ActivationProbe* probe = nullptr;
    GameObject* go = Make("go", nullptr, &probe);
    go->SetSelfActive(false);
    bool toggled = false;
    // Unlike deactivation, an awake call may switch its object off again. The object was switched
    // off beforehand so that the activation below has a change to make, and the flag keeps the
    // hook from acting more than once.
    probe->onAwake = [&] {
        if (toggled)
            return;
        toggled = true;
        go->SetSelfActive(false);
    };
    ScopedLogCapture capture;
    go->SetSelfActive(true);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_FALSE(go->IsActive());
}

TEST_F(GameObjectActivationTest, ObjectsBeingDestroyedCannotBeActivated)
{
    GameObject* go = Make("go");
    go->SetSelfActive(false);
    // This marks the object as being destroyed without freeing it, so its flags can still be read
    // below.
    go->WillDestroyGameObject();
    ScopedLogCapture capture;
    go->SetSelfActive(true);
    EXPECT_EQ(capture.CountContaining("GameObjects can not be made active when they are being destroyed."), 1u);
    EXPECT_FALSE(go->IsActive());
}

TEST_F(GameObjectActivationTest, ReparentingRefreshesActivation)
{
    GameObject* inactive = Make("inactive");
    inactive->SetSelfActive(false);
    GameObject* go = Make("go");
    gCalls.clear();
    ASSERT_TRUE(Tf(go)->SetParent(Tf(inactive)));
    // Moving under an inactive parent takes the object down just as switching it off would,
    // although its own flag stays set. That flag is why the move back to the root wakes it.
    EXPECT_EQ(gCalls, std::vector<std::string>{"deactivate0:go"});
    EXPECT_FALSE(go->IsActive());
    gCalls.clear();
    ASSERT_TRUE(Tf(go)->SetParent(nullptr));
    EXPECT_EQ(gCalls, std::vector<std::string>{"awake8:go"});
    EXPECT_TRUE(go->IsActive());
}

TEST_F(GameObjectActivationTest, SceneComesThroughTheRoot)
{
    GameObject* parent = Make("parent");
    GameObject* child = Make("child", parent);
    RuntimeScene* scene = GetSceneManager().GetActiveScene();
    EXPECT_EQ(child->GetScene(), scene->GetHandle());
    RuntimeScene* other = GetSceneManager().CreateScene();
    // The child belongs to the scene of its root transform, so a change of the active scene does
    // not move it.
    GetSceneManager().SetActiveScene(other);
    EXPECT_EQ(child->GetScene(), scene->GetHandle());
}
}
