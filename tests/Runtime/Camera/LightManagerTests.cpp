// The light manager: walk order, listener replays, enable and disable
// keeping a light once, and moved lights through its transform system.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "tests/Runtime/Camera/LightTestSupport.h"

namespace LightManagerTests
{
// Keeps each call as a verb and the object's name in one list, so a single comparison checks which
// calls came, for which lights and in what order.
struct RecordingListener : LightManager::LightListener
{
    void OnLightAdded(Light& light) override { calls.push_back("added " + std::string(light.GetGameObject().GetName())); }
    void OnLightRemoved(Light& light) override { calls.push_back("removed " + std::string(light.GetGameObject().GetName())); }
    void OnLightChanged(Light& light) override { calls.push_back("changed " + std::string(light.GetGameObject().GetName())); }
    std::vector<std::string> calls;
};

// Collects the lights in the order the manager walks them, as plain pointers for comparison only.
std::vector<const Light*> WalkOrder()
{
    std::vector<const Light*> order;
    GetLightManager().ForEachLight([&](Light& light) { order.push_back(&light); });
    return order;
}

using LightManagerTest = LightWorldTest;

TEST_F(LightManagerTest, WalksRunFromTheEarliestAddedLight)
{
    // Three different types are used, so the expected order can come only from when the lights
    // were added, not from their kind.
    Light* a = MakeLight(kLightPoint, Vector3f(0, 0, 0), "A");
    Light* b = MakeLight(kLightSpot, Vector3f(0, 0, 0), "B");
    Light* c = MakeLight(kLightDirectional, Vector3f(0, 0, 0), "C");
    EXPECT_EQ(WalkOrder(), (std::vector<const Light*>{a, b, c}));
    EXPECT_EQ(GetLightManager().GetLightCount(), 3u);

    // Deactivating the object unlinks its light from the manager's list; the neighbours are joined
    // and keep their order.
    b->GetGameObject().SetSelfActive(false);
    EXPECT_EQ(WalkOrder(), (std::vector<const Light*>{a, c}));
    EXPECT_EQ(b->GetListNode().next, nullptr) << "an unlinked light has no next node";
    b->GetGameObject().SetSelfActive(true);
    EXPECT_EQ(WalkOrder(), (std::vector<const Light*>{a, c, b})) << "re-added lights go last in walk order";
}

TEST_F(LightManagerTest, ANewListenerHearsEveryLightAndOnlyItDoes)
{
    RecordingListener first;
    GetLightManager().AddListener(first);
    MakeLight(kLightPoint, Vector3f(0, 0, 0), "A");
    MakeLight(kLightPoint, Vector3f(0, 0, 0), "B");
    MakeLight(kLightPoint, Vector3f(0, 0, 0), "C");
    // The calls heard while the lights were made are cleared, so anything found in this list later
    // would come from adding the second listener.
    first.calls.clear();

    RecordingListener second;
    GetLightManager().AddListener(second);
    // Adding the same listener again neither stores it twice nor replays the lights: three calls
    // are expected, not six.
    GetLightManager().AddListener(second);
    EXPECT_EQ(second.calls, (std::vector<std::string>{"added A", "added B", "added C"}));
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(GetLightManager().GetListeners().size(), 2u) << "no duplicates";

    RecordingListener stranger;
    // Removing a listener that was never added tells it nothing and leaves the list as it was.
    GetLightManager().RemoveListener(stranger);
    EXPECT_TRUE(stranger.calls.empty());
    EXPECT_EQ(GetLightManager().GetListeners().size(), 2u);

    second.calls.clear();
    GetLightManager().RemoveListener(first);
    // Leaving mirrors joining: the departing listener hears one removal per light still in the
    // manager, in walk order, though the lights themselves stay.
    EXPECT_EQ(first.calls, (std::vector<std::string>{"removed A", "removed B", "removed C"}));
    EXPECT_EQ(GetLightManager().GetListeners().size(), 1u);
    EXPECT_EQ(GetLightManager().GetListeners()[0], &second) << "later listeners move up";
    // The manager holds the address of this local object, so it has to be taken out before the
    // test returns.
    GetLightManager().RemoveListener(second);
}

TEST_F(LightManagerTest, EnableDisableEnableLeavesTheLightOnce)
{
    RecordingListener listener;
    GetLightManager().AddListener(listener);
    Light* light = MakeLight(kLightPoint, Vector3f(0, 0, 0), "L");
    light->SetEnabled(false);
    light->SetEnabled(true);
    EXPECT_EQ(GetLightManager().GetLightCount(), 1u);
    light->SetIntensity(2.0f);
    // Enabling again is reported as a fresh addition, not as a change. The intensity setter
    // accounts for the last call.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"added L", "removed L", "added L", "changed L"}));
    GetLightManager().RemoveListener(listener);
}

TEST_F(LightManagerTest, AMovedLightIsChangedUntilTheChangedLightsAreUpdated)
{
    Light* light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    // The first update brings the new light's transform into its shared data, so the checks below
    // start from a settled state.
    GetLightManager().UpdateChangedLights();
    EXPECT_TRUE(GetLightManager().IsLightTransformCurrent(*light));
    EXPECT_STREQ(GetTransformChangeDispatch().GetSystemName(GetLightManager().GetTransformSystem()), "LightManager::kSystemTRS");
    EXPECT_EQ(light->GetSharedData().GetPosition(), Vector3f(1, 2, 3));

    // Moving the transform only marks the light as changed. Its shared data keeps 1, 2, 3 until
    // the next update copies the new position, so readers of shared data have to run after that
    // update.
    light->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(4, 5, 6));
    EXPECT_FALSE(GetLightManager().IsLightTransformCurrent(*light));
    EXPECT_EQ(light->GetSharedData().GetPosition(), Vector3f(1, 2, 3)) << "not refreshed yet";
    GetLightManager().UpdateChangedLights();
    EXPECT_TRUE(GetLightManager().IsLightTransformCurrent(*light));
    EXPECT_EQ(light->GetSharedData().GetPosition(), Vector3f(4, 5, 6));

    light->SetEnabled(false);
    EXPECT_FALSE(GetLightManager().IsLightTransformCurrent(*light)) << "an unlinked light is never current";
}
} // namespace LightManagerTests
