/*
 * Checks that a game object ends up with one usable transform, whether it had none, had several or
 * has its transform replaced. The tests attach components without notification, and in one case
 * link transforms by hand, to set up states for CheckConsistency to repair. They then look at the
 * component list and at the links between parents and children. A fresh active scene is set up for
 * each test, so an added transform has a scene to belong to.
 */
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
class GameObjectTransformTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ResetSceneManagerForTests();
        ResetTransformChangeDispatchForTests();
        ResetTransformHierarchyChangeDispatchForTests();
        ObjectModelTest::SetUp();
        m_Scene = GetSceneManager().CreateScene();
        GetSceneManager().SetActiveScene(m_Scene);
    }
    void TearDown() override
    {
        // Objects are cleaned up before the scene manager is reset, so their scene still exists
        // while they go.
        ObjectModelTest::TearDown();
        ResetSceneManagerForTests();
    }
    // Borrowed from the scene manager, so the fixture does not delete it.
    RuntimeScene* m_Scene = nullptr;
};

TEST_F(GameObjectTransformTest, MissingTransformIsAddedAtIndexZero)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    go->SetName("bare");
    ScopedLogCapture capture;
    go->CheckConsistency();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Transform component could not be found on game object. Adding one!");
    ASSERT_GE(go->GetComponentCount(), 1);
    EXPECT_TRUE(go->GetComponentAtIndex(0).Is<Transform>());
    // The added transform joins the active scene, which is why SetUp has to make one active.
    EXPECT_EQ(go->GetTransformPtr()->GetScene(), m_Scene);
}

TEST_F(GameObjectTransformTest, SeveralTransformsMergeIntoOne)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    GameObject* childObject = NewRegisteredObject<GameObject>();
    Transform* first = NewRegisteredObject<Transform>();
    Transform* second = NewRegisteredObject<Transform>();
    Transform* child = NewRegisteredObject<Transform>();
    go->AddComponentNoNotify(first);
    go->AddComponentNoNotify(second);
    childObject->AddComponentNoNotify(child);
    // The link is made by hand on both ends, and the parent pointer and the child list have to
    // agree. The child hangs on the second transform, the one the merge drops, so it is lost
    // unless the merge moves it.
    child->SetParentLinkUnchecked(second);
    second->GetChildrenInternal().push_back(child);
    ScopedLogCapture capture;
    go->CheckConsistency();
    EXPECT_EQ(capture.CountContaining("GameObject has multiple Transform components! Merged into single one."), 1u);
    ASSERT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(&go->GetComponentAtIndex(0), first);
    ASSERT_EQ(first->GetChildrenCount(), 1);
    EXPECT_EQ(first->GetChild(0), child);
    // Both ends of the link have to move to the surviving transform; otherwise the child would
    // still name the one that was removed.
    EXPECT_EQ(child->GetParent(), first);
}

TEST_F(GameObjectTransformTest, PrefabWithSeveralTransformsIsOnlyReported)
{
    GameObject* go = NewRegisteredObject<GameObject>();
    // Persistence is what selects the prefab case: the same fault is reported, but both transforms
    // stay.
    go->SetIsPersistent(true);
    go->AddComponentNoNotify(NewRegisteredObject<Transform>());
    go->AddComponentNoNotify(NewRegisteredObject<Transform>());
    ScopedLogCapture capture;
    go->CheckConsistency();
    EXPECT_EQ(capture.CountContaining("Prefab has multiple Transform components! Removing them automatically would not be safe."), 1u);
    EXPECT_EQ(go->GetComponentCount(), 2);
}

TEST_F(GameObjectTransformTest, ReplaceTransformKeepsPlaceValuesAndChildren)
{
    GameObject* parentObject = NewRegisteredObject<GameObject>();
    Transform* parent = NewRegisteredObject<Transform>();
    parentObject->AddComponentInternal(parent);
    GameObject* go = NewRegisteredObject<GameObject>();
    Transform* old = NewRegisteredObject<Transform>();
    go->AddComponentInternal(old);
    GameObject* childObject = NewRegisteredObject<GameObject>();
    Transform* child = NewRegisteredObject<Transform>();
    childObject->AddComponentInternal(child);
    ASSERT_TRUE(old->SetParent(parent));
    ASSERT_TRUE(child->SetParent(old));
    old->SetLocalPosition(Vector3f(1, 2, 3));
    // Kept as a number because the replacement destroys the old transform, whose pointer must not
    // be used after that.
    const int32_t oldID = old->GetInstanceID();

    Transform* replacement = NewRegisteredObject<Transform>();
    go->ReplaceTransform(*replacement);
    EXPECT_EQ(&go->GetComponentAtIndex(0), replacement);
    EXPECT_EQ(Object::IDToPointer(oldID), nullptr);
    EXPECT_EQ(replacement->GetParent(), parent);
    // The replacement takes over the old transform's place in the parent's child list, not just
    // the parent pointer.
    EXPECT_EQ(parent->GetChild(0), replacement);
    EXPECT_EQ(child->GetParent(), replacement);
    EXPECT_EQ(replacement->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(replacement->GetHierarchyUnchecked(), parent->GetHierarchyUnchecked());
    // The hierarchy's slot has to point back at the replacement. A stale entry would still name
    // the destroyed transform.
    EXPECT_EQ(replacement->GetHierarchyUnchecked()->transforms[replacement->GetSlotUnchecked()], replacement);
}
}
