// Renderers in the renderer scene: registered exactly while enabled, allowed
// and active; visibility across leaving and joining; the parent-hierarchy
// interest counted per game object; adds while the scene is iterated; the
// node's layer, shadow mode and "OnWillRenderObject" bit.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Graphics/RendererSceneRegistration.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"

namespace RendererSceneRegistrationTests
{
Type gWillRenderProbeType;

// A component that handles "OnWillRenderObject".
class WillRenderProbe : public Component
{
public:
    WillRenderProbe(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    static const Type* GetClassType() { return &gWillRenderProbeType; }
    const Type* GetType() const override { return &gWillRenderProbeType; }
};

// The body is empty because the tests look only at whether a handler exists for the type, never at
// what it does.
void IgnoreWillRender(Object*, int32_t, MessageData&) {}

void InitializeWillRenderProbe()
{
    GetMessageHandler().RegisterMessageCallback(&gWillRenderProbeType, kOnWillRenderObject, &IgnoreWillRender, nullptr);
}

class RendererSceneRegistrationTest : public RendererWorldTest
{
protected:
    void RegisterTestClasses() override
    {
        // This override replaces the base version, so the base must be called or TestRenderer
        // would not be registered.
        RendererWorldTest::RegisterTestClasses();
        TypeRegistrationDesc desc = MakeTypeRegistration(&gWillRenderProbeType, Component::GetClassType(), "WillRenderProbe", "", 5481,
                                                         sizeof(WillRenderProbe), false);
        desc.init.factory = &ProduceObjectOfClass<WillRenderProbe>;
        // The message handler is registered from this class callback, which ties it to the probe
        // type's own initialization.
        desc.initializeClass = &InitializeWillRenderProbe;
        RegisterRuntimeType(desc);
    }

    // What a culling pass reports: the renderer's slot seen in the dynamic list.
    static void SeeInCulling(const Renderer& renderer)
    {
        // The list only points at this local variable, so it is valid just for the NotifyVisible
        // call below. The renderer must be in the scene, as its handle is used as the slot number.
        int32_t index = renderer.GetSceneHandle();
        IndexList lists[2];
        lists[kDynamicRendererList].indices = &index;
        lists[kDynamicRendererList].size = 1;
        GetRendererScene().NotifyVisible(lists, 2);
    }
};

// One renderer passes through all the rows in turn, so each row starts from the state the previous
// one left. The last row repeats the first to show that a renderer can rejoin after all three
// conditions were off.
TEST_F(RendererSceneRegistrationTest, InTheSceneExactlyWhileEnabledAllowedAndActive)
{
    TestRenderer* renderer = MakeTestRenderer();
    GameObject& gameObject = renderer->GetGameObject();
    ASSERT_NE(renderer->GetSceneHandle(), kInvalidSceneHandle) << "an active game object's renderer joins on its awake";
    const struct
    {
        bool enabled, allowed, active, registered;
    } cases[] = {
        {true, true, true, true},    {false, true, true, false}, {true, false, true, false}, {true, true, false, false},
        {false, false, false, false}, {true, true, true, true},
    };
    for (const auto& c : cases)
    {
        // The setters run one at a time, so a row can pass through other states on the way. Going
        // from the second row to the third, enabling makes all three conditions true for a moment,
        // and the next call takes the renderer out again. Only the state after the third setter is
        // checked.
        renderer->SetEnabled(c.enabled);
        renderer->SetRenderingAllowed(c.allowed);
        gameObject.SetSelfActive(c.active);
        EXPECT_EQ(renderer->GetSceneHandle() != kInvalidSceneHandle, c.registered) << c.enabled << c.allowed << c.active;
        EXPECT_EQ(GetRendererScene().GetNodeCount(), c.registered ? 1u : 0u);
        ExpectRendererSceneConsistent();
    }
    // The last row leaves the renderer registered, so its handle is valid here and the node must
    // point back to it.
    EXPECT_EQ(GetRendererScene().GetNode(renderer->GetSceneHandle()).renderer, renderer);
}

TEST_F(RendererSceneRegistrationTest, DisablingAVisibleRendererRemovesItsNodeThenTellsItAndReenablingWaitsForACamera)
{
    // A second renderer that is never reported as seen: it must stay in the scene and receive no
    // message while the other one comes and goes.
    TestRenderer* other = MakeTestRenderer("Other");
    TestRenderer* renderer = MakeTestRenderer();
    SeeInCulling(*renderer);
    ASSERT_TRUE(renderer->IsVisibleInScene());
    ASSERT_EQ(renderer->messages, std::vector<std::string>{"OnBecameVisible"});

    renderer->SetEnabled(false);
    EXPECT_EQ(renderer->messages, (std::vector<std::string>{"OnBecameVisible", "OnBecameInvisible"}));
    // The test renderer notes its handle at the time of each message, which is how the order of
    // removal and message can be checked afterwards.
    EXPECT_EQ(renderer->handlesAtMessages.back(), kInvalidSceneHandle) << "the node went before the message";
    EXPECT_FALSE(renderer->IsVisibleInScene());
    EXPECT_EQ(GetRendererScene().GetNodeCount(), 1u);
    ExpectRendererSceneConsistent();

    renderer->SetEnabled(true);
    // The end of a frame with no culling pass must not revive the earlier visibility. The message
    // count stays at 2, and a third message comes only with the next SeeInCulling.
    GetRendererScene().UpdateVisibilityEndOfFrame();
    EXPECT_EQ(renderer->messages.size(), 2u) << "nothing until a camera sees it";
    EXPECT_FALSE(renderer->IsVisibleInScene());
    SeeInCulling(*renderer);
    EXPECT_EQ(renderer->messages.back(), "OnBecameVisible");
    EXPECT_TRUE(other->messages.empty());
}

// The interest belongs to the transform, while the count belongs to the game object's instance ID.
// With two renderers the count goes 2, 1, 0, and the interest may be dropped only on the step to
// 0; dropping it at 1 would leave the remaining renderer without notice of parent changes.
TEST_F(RendererSceneRegistrationTest, RenderersOfOneGameObjectHoldTheParentInterestOnce)
{
    TestRenderer* first = MakeTestRenderer();
    Transform* transform = first->GetGameObject().GetTransformPtr();
    TestRenderer* second = AddTestRenderer(transform);
    const int32_t id = first->GetGameObject().GetInstanceID();
    auto interested = [&]
    {
        // The access is fetched on every call, so the check does not depend on a hierarchy or
        // index read earlier.
        const TransformAccess access = transform->GetTransformAccess();
        return GetTransformHierarchyChangeDispatch().IsSystemInterested(*access.hierarchy, access.index, GetRendererParentHierarchySystem());
    };
    // The index is asserted first because the name lookup and the interest queries below use it.
    ASSERT_GE(GetRendererParentHierarchySystem(), 0);
    EXPECT_STREQ(GetTransformHierarchyChangeDispatch().GetSystemName(GetRendererParentHierarchySystem()), "Renderer::kSystemParentHierarchy");
    EXPECT_EQ(GetSceneRendererCountOfGameObject(id), 2);
    EXPECT_TRUE(interested());
    first->SetEnabled(false);
    EXPECT_EQ(GetSceneRendererCountOfGameObject(id), 1);
    EXPECT_TRUE(interested()) << "one renderer still holds it";
    second->SetEnabled(false);
    EXPECT_EQ(GetSceneRendererCountOfGameObject(id), 0);
    EXPECT_FALSE(interested());
}

TEST_F(RendererSceneRegistrationTest, ANewParentEndsSortingGroupMembership)
{
    TestRenderer* renderer = MakeTestRenderer();
    // Both values are set to something recognisable, because the new parent must reset only the
    // group ID: 3 becomes kNoSortingGroupID while the order stays 9.
    renderer->SetSortingGroupID(3);
    renderer->SetSortingGroupOrder(9);
    Transform* parent = Make("Parent");
    ASSERT_TRUE(renderer->GetGameObject().GetTransformPtr()->SetParent(parent));
    EXPECT_EQ(renderer->GetSortingGroupID(), kNoSortingGroupID);
    EXPECT_EQ(renderer->GetSortingGroupOrder(), 9u);
}

TEST_F(RendererSceneRegistrationTest, AnAddWhileTheSceneIsIteratedWaitsForTheQueue)
{
    RendererScene& scene = GetRendererScene();
    // While this is set, a joining renderer is only queued: it has no handle, and the count for
    // its game object stays 0 until the queue is applied.
    scene.SetPreventAddRemove(true);
    TestRenderer* renderer = MakeTestRenderer();
    EXPECT_EQ(renderer->GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_EQ(scene.GetPendingAddCount(), 1u);
    EXPECT_EQ(GetSceneRendererCountOfGameObject(renderer->GetGameObject().GetInstanceID()), 0) << "nothing else happens yet";
    scene.SetPreventAddRemove(false);
    // Lifting the lock does not apply the queue by itself; the renderer gets its slot only from
    // ApplyPendingAddRemove.
    EXPECT_EQ(renderer->GetSceneHandle(), kInvalidSceneHandle);
    scene.ApplyPendingAddRemove();
    EXPECT_EQ(renderer->GetSceneHandle(), 0);
    EXPECT_EQ(GetSceneRendererCountOfGameObject(renderer->GetGameObject().GetInstanceID()), 1);

    // Deactivated before the queue is applied: the add is cancelled.
    scene.SetPreventAddRemove(true);
    TestRenderer* late = MakeTestRenderer("Late");
    // The renderer is still only queued here, so deactivation has to withdraw the pending add. If
    // it stayed in the queue, an inactive renderer would get a slot and the node count below would
    // be 2.
    late->GetGameObject().SetSelfActive(false);
    scene.SetPreventAddRemove(false);
    scene.ApplyPendingAddRemove();
    EXPECT_EQ(late->GetSceneHandle(), kInvalidSceneHandle);
    EXPECT_EQ(scene.GetNodeCount(), 1u);
    ExpectRendererSceneConsistent();
}

TEST_F(RendererSceneRegistrationTest, TheNodeMirrorsLayerShadowModeAndWillRenderObject)
{
    TestRenderer* renderer = MakeTestRenderer();
    RendererScene& scene = GetRendererScene();
    // The reference is kept through the whole test, so later checks see changes made in place.
    // This works because no renderer is added or removed meanwhile, which could move the slots.
    const SceneNode& node = scene.GetNode(renderer->GetSceneHandle());
    EXPECT_EQ(node.GetShadowCastingMode(), 1u);
    EXPECT_EQ(node.flags & kSceneNodeWillRenderObjectBit, 0u);
    EXPECT_EQ(node.dynamicOccludee, 1);

    renderer->GetGameObject().SetLayer(5);
    EXPECT_EQ(node.layer, 5);
    renderer->SetShadowCastingMode(kShadowCastingShadowsOnly);
    EXPECT_EQ(node.GetShadowCastingMode(), 3u);

    // The handler arrives after the renderer has joined, so the bit must be updated on the
    // existing node and not just set when a node is created.
    renderer->GetGameObject().AddComponentInternal(NewRegisteredObject<WillRenderProbe>());
    EXPECT_NE(node.flags & kSceneNodeWillRenderObjectBit, 0u) << "a handler of OnWillRenderObject joined";
}

TEST_F(RendererSceneRegistrationTest, DestroyingTheGameObjectTakesItsRenderersOut)
{
    TestRenderer* renderer = MakeTestRenderer();
    // This renderer joins second, so taking out the first one's node must leave it registered and
    // the slots consistent.
    MakeTestRenderer("Kept");
    // The renderer is made visible first, so destruction also has to deal with a renderer that was
    // seen in this frame.
    SeeInCulling(*renderer);
    GameObject* gameObject = &renderer->GetGameObject();
    DestroyObjectChecked(gameObject, false);
    EXPECT_EQ(GetRendererScene().GetNodeCount(), 1u);
    ExpectRendererSceneConsistent();
}
} // namespace RendererSceneRegistrationTests
