// The renderer scene: slots and their removal, the deferral of additions and
// removals while locked, and visibility notifications frame by frame.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "tests/Runtime/Camera/RendererSceneTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace RendererSceneTests
{
// Owns the fake renderers of a test and drives the global scene with them. A renderer's number is
// its position in m_Renderers, which is what Slots and the lock scripts refer to. Since the scene
// outlives each test, TearDown must leave it empty and unlocked.
class RendererSceneTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ExpectRendererSceneConsistent();
        for (auto& renderer : m_Renderers)
            if (renderer->enabled)
                renderer->SetEnabledInScene(false);
        // Locks nest, so one unlock may not be enough. The removals requested above can still be
        // queued, and they are applied only once the last lock is gone.
        while (Scene().IsAddRemovePrevented())
            Scene().SetPreventAddRemove(false);
        Scene().ApplyPendingAddRemove();
        EXPECT_EQ(Scene().GetNodeCount(), 0u);
    }

    static RendererScene& Scene() { return GetRendererScene(); }

    FakeSceneRenderer& Make(int32_t layer = 0)
    {
        // Each renderer is allocated separately so that its address survives growth of the vector;
        // the scene and the tests hold pointers and references to it.
        m_Renderers.push_back(std::make_unique<FakeSceneRenderer>());
        m_Renderers.back()->layer = layer;
        return *m_Renderers.back();
    }
    FakeSceneRenderer& MakeEnabled(int32_t layer = 0)
    {
        FakeSceneRenderer& renderer = Make(layer);
        renderer.SetEnabledInScene(true);
        return renderer;
    }

    // Slots by renderer number, "" when empty.
    std::string Slots() const
    {
        // The position in the string is the slot and the digit is the renderer: "21" means
        // renderer 2 in slot 0 and renderer 1 in slot 1. One character per renderer limits this to
        // ten renderers.
        std::string slots;
        for (uint32_t i = 0; i < Scene().GetNodeCount(); ++i)
            for (size_t r = 0; r < m_Renderers.size(); ++r)
                if (Scene().GetSceneNodes()[i].renderer == m_Renderers[r].get())
                    slots += static_cast<char>('0' + r);
        return slots;
    }

    // One culling pass that saw the given dynamic slots.
    static void Cull(std::vector<int32_t> visibleSlots)
    {
        // The index list points into the by-value argument, which lives until the callbacks
        // return. The other two lists stay at their defaults. The pass is reported through the
        // global callback, so it reaches the scene by its own registration.
        IndexList lists[3];
        lists[kDynamicRendererList].indices = visibleSlots.data();
        lists[kDynamicRendererList].size = lists[kDynamicRendererList].capacity = static_cast<uint32_t>(visibleSlots.size());
        CullingOutput output;
        output.visible = lists;
        output.listCount = 3;
        RendererCullingList rendererLists[3];
        Scene().GetRendererLists(rendererLists);
        GlobalCallbacks::Get().afterRendererCulling.Invoke(output, rendererLists);
    }

    std::vector<std::unique_ptr<FakeSceneRenderer>> m_Renderers;
};

TEST_F(RendererSceneTest, AppendedNodeStartsWithDefaultsAndOneBoundsSlot)
{
    FakeSceneRenderer& renderer = Make(7);
    // This bypasses SetEnabledInScene, so the test has to store the handle itself and, at the end,
    // set the enabled flag; without the flag TearDown would skip this renderer and leave its node
    // behind.
    const SceneHandle handle = Scene().AddRendererInternal(renderer, 7);
    renderer.SetSceneHandle(handle);
    ASSERT_EQ(handle, 0);
    const SceneNode& node = Scene().GetSceneNodes()[0];
    EXPECT_EQ(node.renderer, &renderer);
    EXPECT_EQ(node.layer, 7);
    EXPECT_EQ(node.staticIndex, -1);
    EXPECT_EQ(node.lodDataIndex, 0);
    EXPECT_EQ(node.lodMask, 0);
    EXPECT_EQ(node.dynamicOccludee, 1);
    EXPECT_EQ(node.flags, 0u);
    EXPECT_EQ(Scene().GetVisibility(0), 0);
    EXPECT_EQ(Scene().GetBoundingBoxCount(), 1u);
    renderer.enabled = true;
}

TEST_F(RendererSceneTest, RemovalMovesTheLastSlotIntoTheHole)
{
    FakeSceneRenderer& a = MakeEnabled();
    MakeEnabled();
    FakeSceneRenderer& c = MakeEnabled();
    // Marks the bounds of the last slot, to show that they move together with the node when slot 2
    // fills the hole at slot 0.
    Scene().GetBoundingBox(2).m_Center = Vector3f(5, 0, 0);
    EXPECT_EQ(Scene().RemoveRenderer(0), &a);
    // Removal by handle returns the renderer, and the caller then clears the handle and flag, so
    // that TearDown does not try to remove it again.
    a.SetSceneHandle(-1);
    a.enabled = false;
    EXPECT_EQ(Slots(), "21");
    EXPECT_EQ(c.GetSceneHandle(), 0);
    EXPECT_EQ(Scene().GetBoundingBox(0).m_Center.x, 5.0f);
    ExpectRendererSceneConsistent();

    // Removing the last only shrinks.
    m_Renderers[1]->SetEnabledInScene(false);
    EXPECT_EQ(Slots(), "2");
    EXPECT_EQ(c.GetSceneHandle(), 0);
}

TEST_F(RendererSceneTest, InvalidHandleLogsAndChangesNothing)
{
    MakeEnabled();
    MakeEnabled();
    // With two slots in use, -1 lies just below the valid range and 2 just above it.
    for (const SceneHandle handle : {-1, 2})
    {
        ScopedLogCapture capture;
        EXPECT_EQ(Scene().RemoveRenderer(handle), nullptr);
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, "Invalid SceneHandle");
        EXPECT_EQ(Slots(), "01");
    }
}

TEST_F(RendererSceneTest, CullingSeesNoStaticSlotsEveryDynamicSlotAndTheIntermediateList)
{
    MakeEnabled();
    MakeEnabled();
    RendererCullingList lists[3];
    Scene().GetRendererLists(lists);
    EXPECT_EQ(Scene().GetStaticRendererCount(), 0u);
    EXPECT_EQ(lists[kStaticRendererList].count, 0u);
    EXPECT_EQ(lists[kDynamicRendererList].count, 2u);
    EXPECT_EQ(lists[kDynamicRendererList].nodes, Scene().GetSceneNodes());
    EXPECT_EQ(lists[kDynamicRendererList].bounds, Scene().GetBoundingBoxes());
    EXPECT_EQ(lists[kSceneIntermediateRendererList].nodes, Scene().GetIntermediateRenderers().GetNodes());
    EXPECT_EQ(lists[kSceneIntermediateRendererList].count, 0u);
}

// Scripts: "L"/"U" lock and unlock, "A" applies, "+n"/"-n" enable and disable
// renderer n, "xn" removes slot 0 (renderer n's) by handle as a renderer component does.
struct LockScript
{
    const char* name;
    // This many renderers, counted from number 0, get slots in order before the script starts.
    int initiallyEnabled;
    const char* script;
    const char* slots; // renderer numbers by slot at the end
    uint32_t pendingAdds;
    uint32_t pendingRemovals;
};

// The last row in the order its name gives: slots "012" become "0123" when 3 is added. Removing
// slot 2 moves 3 there ("013"), removing slot 1 gives "03", and removing slot 0 gives "3".
// Renderer 1 is then added again, ending with "31". Going from the highest slot down keeps the
// lower pending slots in place. In the nested row a single unlock leaves one lock, so applying
// changes nothing and the add stays pending.
const LockScript kLockScripts[] = {
    {"add while locked is queued", 0, "L +0", "", 1, 0},
    {"queued add is applied", 0, "L +0 U A", "0", 0, 0},
    {"two removals of one handle queue it once", 1, "L x0 x0", "0", 0, 1},
    {"disable and re-enable ends with one fresh slot", 1, "L -0 +0 U A", "0", 0, 0},
    {"enable then disable gets no slot", 0, "L +0 -0 U A", "", 0, 0},
    {"nested locks defer until applied", 0, "L L +0 U A", "", 1, 0},
    {"adds, then removals highest first, then re-adds", 3, "L -0 -2 +3 -1 +1 U A", "31", 0, 0},
};

TEST_F(RendererSceneTest, LockedScriptsDeferAddsAndRemovals)
{
    for (const LockScript& test : kLockScripts)
    {
        SCOPED_TRACE(test.name);
        // Destroying the previous script's renderers is allowed only because the end of the loop
        // emptied the scene; the scene holds plain pointers to them.
        m_Renderers.clear();
        for (int i = 0; i < 4; ++i)
        {
            FakeSceneRenderer& renderer = Make();
            if (i < test.initiallyEnabled)
                renderer.SetEnabledInScene(true);
        }
        const std::string script = test.script;
        for (size_t at = 0; at < script.size(); ++at)
        {
            const char op = script[at];
            // A digit after the operation names the renderer and is skipped here by advancing the
            // position, so "+0" is one step. Other operations get a null target, and spaces match
            // no branch below.
            FakeSceneRenderer* const target = at + 1 < script.size() && isdigit(script[at + 1]) ? m_Renderers[script[++at] - '0'].get() : nullptr;
            if (op == 'L' || op == 'U')
                Scene().SetPreventAddRemove(op == 'L');
            else if (op == 'A')
                Scene().ApplyPendingAddRemove();
            else if (op == '+' || op == '-')
            {
                target->SetEnabledInScene(op == '+');
                if (op == '-')
                {
                    // The handle is given up at once, even when the lock keeps the node in its
                    // slot until later.
                    EXPECT_EQ(target->GetSceneHandle(), -1);
                }
            }
            else if (op == 'x')
            {
                // The same slot can be removed twice under a lock: the node is still there, so the
                // renderer is returned both times, yet only one removal is queued.
                EXPECT_EQ(Scene().RemoveRenderer(0), target);
                target->SetSceneHandle(-1);
                target->enabled = false;
            }
        }
        EXPECT_EQ(Slots(), test.slots);
        EXPECT_EQ(Scene().GetPendingAddCount(), test.pendingAdds);
        EXPECT_EQ(Scene().GetPendingRemovalCount(), test.pendingRemovals);
        if (test.pendingRemovals)
        {
            EXPECT_TRUE(Scene().GetSceneNodes()[0].IsRemovalPending());
        }
        // Under a lock, a node may remain for a renderer that has already given up its handle, so
        // the consistency check applies only once the scene is unlocked.
        if (!Scene().IsAddRemovePrevented())
        {
            ExpectRendererSceneConsistent();
            for (uint32_t i = 0; i < Scene().GetNodeCount(); ++i)
                EXPECT_FALSE(Scene().GetSceneNodes()[i].IsRemovalPending());
        }
        // Leave the scene empty for the next script.
        while (Scene().IsAddRemovePrevented())
            Scene().SetPreventAddRemove(false);
        Scene().ApplyPendingAddRemove();
        for (auto& renderer : m_Renderers)
            renderer->SetEnabledInScene(false);
        // This must stop the test on failure, because the next round destroys the renderers that
        // any leftover node would still point to.
        ASSERT_EQ(Scene().GetNodeCount(), 0u);
    }
}

// Follows one slot's visibility value through three frames. The first sighting gives 1 while the
// renderer is being told and 5 afterwards; the end of the frame turns that into 2, which is
// kSceneVisibleLastFrame. A sighting in the next frame makes it 3 with no new message, and the end
// returns it to 2. A frame without a sighting ends at 0, and that is when the renderer is told it
// became invisible.
TEST_F(RendererSceneTest, VisibilityIsNotifiedOncePerAppearance)
{
    FakeSceneRenderer& renderer = MakeEnabled();
    std::vector<int> bytesDuringNotification;
    renderer.onBecameVisible = [&](FakeSceneRenderer&) { bytesDuringNotification.push_back(Scene().GetVisibility(0)); };

    EXPECT_EQ(Scene().GetVisibility(0), 0);
    // Frame 1: the camera misses it, a shadow pass sees it.
    Cull({});
    // Several passes can belong to one frame; an empty one neither hides the renderer nor prevents
    // a later one from showing it.
    Cull({0});
    EXPECT_EQ(Scene().GetVisibility(0), 5);
    Scene().UpdateVisibilityEndOfFrame();
    EXPECT_EQ(Scene().GetVisibility(0), 2);
    // Frame 2: seen again, no second notification.
    Cull({0});
    EXPECT_EQ(Scene().GetVisibility(0), 3);
    Scene().UpdateVisibilityEndOfFrame();
    EXPECT_EQ(Scene().GetVisibility(0), 2);
    EXPECT_EQ(renderer.becameInvisibleCount, 0);
    // Frame 3: not seen; invisible at its end.
    Cull({});
    Scene().UpdateVisibilityEndOfFrame();
    EXPECT_EQ(Scene().GetVisibility(0), 0);

    EXPECT_EQ(bytesDuringNotification, std::vector<int>({1}));
    EXPECT_EQ(renderer.becameVisibleCount, 1);
    EXPECT_EQ(renderer.becameInvisibleCount, 1);
    EXPECT_FALSE(renderer.IsVisibleInScene());
}

TEST_F(RendererSceneTest, RendererDisabledInsideBecameVisibleIsRemovedAtTheEndOfTheFrame)
{
    FakeSceneRenderer& first = MakeEnabled();
    FakeSceneRenderer& second = MakeEnabled();
    // The renderer leaves while the scene is still going through the visible slots. Its node has
    // to stay in slot 0 until the end of the frame; moving renderer 1 into the hole now could make
    // the running pass miss it.
    first.onBecameVisible = [](FakeSceneRenderer& self) { self.SetEnabledInScene(false); };
    Cull({0, 1});
    EXPECT_EQ(Slots(), "01");
    EXPECT_TRUE(Scene().GetSceneNodes()[0].IsRemovalPending());
    EXPECT_EQ(second.becameVisibleCount, 1);
    // The invisible message comes with the disabling itself, although the node is still waiting to
    // be removed.
    EXPECT_EQ(first.becameInvisibleCount, 1);
    Scene().UpdateVisibilityEndOfFrame();
    EXPECT_EQ(Slots(), "1");
    EXPECT_EQ(second.GetSceneHandle(), 0);

    // Seen last frame, disabled in this one while the scene is locked: told once.
    EXPECT_EQ(Scene().GetVisibility(0), kSceneVisibleLastFrame);
    Cull({});
    Scene().SetPreventAddRemove(true);
    second.SetEnabledInScene(false);
    Scene().SetPreventAddRemove(false);
    EXPECT_EQ(second.becameInvisibleCount, 1);
    // This call carries out the queued removal. The node was visible last frame and unseen in this
    // one, which would normally bring an invisible message, but the renderer has already had it,
    // so the count must stay 1.
    Scene().UpdateVisibilityEndOfFrame();
    EXPECT_EQ(second.becameInvisibleCount, 1);
    EXPECT_EQ(Slots(), "");
}

// A scene registers itself with the culling callback when constructed and must unregister when
// destroyed, even if that happens while the callbacks are being invoked. The count rises by one
// for the scene and one for the destroyer, and has to be back at its starting value at the end.
TEST_F(RendererSceneTest, DestroyingASceneDuringCullingUnregistersAfterThePass)
{
    auto& callbacks = GlobalCallbacks::Get().afterRendererCulling;
    const uint32_t before = callbacks.GetCount();
    // Static, so that the lambda can use it without a capture; a lambda with captures would not
    // convert to the plain function pointer that is registered below.
    static RendererScene* gSceneToDestroy;
    gSceneToDestroy = new RendererScene();
    EXPECT_EQ(callbacks.GetCount(), before + 1);
    static void (*destroyer)(const CullingOutput&, const RendererCullingList*) = [](const CullingOutput&, const RendererCullingList*)
    {
        delete gSceneToDestroy;
        gSceneToDestroy = nullptr;
    };
    // Registered after the new scene. The same pointer is kept in a variable because Unregister
    // needs it to find this entry.
    callbacks.Register(destroyer);
    Cull({});
    callbacks.Unregister(destroyer);
    EXPECT_EQ(gSceneToDestroy, nullptr);
    EXPECT_EQ(callbacks.GetCount(), before);
}

TEST_F(RendererSceneTest, OnWillRenderObjectIsSentWithTheSceneLocked)
{
    EXPECT_EQ(kOnWillRenderObject.GetOptions(), 13);
    EXPECT_EQ(kOnWillRenderObject.GetParameterType(), nullptr);
    FakeSceneRenderer& a = MakeEnabled();
    FakeSceneRenderer& b = MakeEnabled();
    BaseRenderer* const renderers[] = {&a, &b};
    SendOnWillRenderObject(renderers, 2);
    EXPECT_EQ(a.messages, std::vector<std::string>({"OnWillRenderObject"}));
    EXPECT_EQ(b.messages, std::vector<std::string>({"OnWillRenderObject"}));
    // Each fake renderer notes during the message whether the scene was locked, since the lock has
    // been released again by the time the call returns.
    EXPECT_TRUE(a.lockedDuringMessage);
    EXPECT_FALSE(Scene().IsAddRemovePrevented());
}
} // namespace RendererSceneTests
