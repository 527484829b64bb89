// Light flares follow their transform: interest of the flare system on the
// followed slot, and the record moved to whatever transform replaces it.
#include <gtest/gtest.h>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/FlareManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Runtime/Camera/LightTestSupport.h"

namespace FlareFollowTests
{
class FlareFollowTest : public LightWorldTest
{
protected:
    void SetUp() override
    {
        LightWorldTest::SetUp();
        CleanupFlareManager();
        InitializeFlareManager();
    }
};

TEST_F(FlareFollowTest, TheSystemIsNamedAndALightFlareFollowsTheTransformAtItsSlot)
{
    FlareManager& flares = *GetFlareManager();
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    ASSERT_GE(flares.GetHierarchySystem(), 0);
    EXPECT_STREQ(dispatch.GetSystemName(flares.GetHierarchySystem()), "s_HierarchySystemFlareTransformReplacement0");

    Light* light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    light->SetFlare(light->GetGameObject().GetInstanceID());
    const int32_t index = light->GetFlareHandle();
    ASSERT_NE(index, -1);
    Transform* transform = light->GetGameObject().GetTransformPtr();
    const TransformAccess access = transform->GetTransformAccess();
    EXPECT_EQ(flares.GetFlares()[size_t(index)].transform, transform);
    EXPECT_TRUE(dispatch.IsSystemInterested(*access.hierarchy, access.index, flares.GetHierarchySystem()));

    // A stale pointer in the record: the callback puts back the transform that holds the slot now.
    Flare& record = const_cast<Flare&>(flares.GetFlares()[size_t(index)]);
    flares.SetFlareTransform(record, nullptr);
    EXPECT_FALSE(dispatch.IsSystemInterested(*access.hierarchy, access.index, flares.GetHierarchySystem())) << "interest follows the record";
    flares.OnTransformsReplaced(&access, 1);
    EXPECT_EQ(record.transform, transform);

    light->SetEnabled(false);
    EXPECT_EQ(flares.GetFlares()[size_t(index)].used, 0);
    EXPECT_EQ(flares.GetFlares()[size_t(index)].transform, nullptr);
}
} // namespace FlareFollowTests
