// Light halos follow their transform: interest of the light halo system on
// the followed slot, and the record moved to whatever transform replaces it.
#include <gtest/gtest.h>
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/HaloManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Runtime/Camera/LightTestSupport.h"

namespace HaloFollowTests
{
// Checks that the halo of a light stays tied to the transform slot it was made for. Drawing a halo
// registers the slot with one of the halo manager's two hierarchy systems, and the replacement
// callback then writes the slot's present transform into the record. SetUp creates the manager
// after the light world and TearDown removes it last, so it is still there while the base fixture
// tears down.
class HaloFollowTest : public LightWorldTest
{
protected:
    void SetUp() override
    {
        LightWorldTest::SetUp();
        InitializeHaloManager();
    }
    void TearDown() override
    {
        LightWorldTest::TearDown();
        CleanupHaloManager();
    }
};

TEST_F(HaloFollowTest, BothSystemsAreNamedAndALightHaloFollowsTheTransformAtItsSlot)
{
    HaloManager& halos = *GetHaloManager();
    TransformHierarchyChangeDispatch& dispatch = GetTransformHierarchyChangeDispatch();
    // Fatal, because the indices are used for lookups right below and a negative one names no
    // system.
    ASSERT_GE(halos.GetHierarchySystem(0), 0);
    ASSERT_GE(halos.GetHierarchySystem(1), 0);
    EXPECT_STREQ(dispatch.GetSystemName(halos.GetHierarchySystem(0)), "s_HierarchySystemHaloTransformReplacement0");
    EXPECT_STREQ(dispatch.GetSystemName(halos.GetHierarchySystem(1)), "s_HierarchySystemHaloTransformReplacement1");

    Light* light = MakeLight(kLightPoint, Vector3f(1, 2, 3));
    light->SetDrawHalo(true);
    Transform* transform = light->GetGameObject().GetTransformPtr();
    const TransformAccess access = transform->GetTransformAccess();
    const int32_t handle = light->GetHaloHandle();
    ASSERT_NE(handle, 0);
    EXPECT_EQ(halos.FindHalo(handle)->transform, transform);
    // Light halos belong to system 1. System 0 has to stay without interest, or its callback would
    // also run for this slot.
    EXPECT_TRUE(dispatch.IsSystemInterested(*access.hierarchy, access.index, halos.GetHierarchySystem(1)));
    EXPECT_FALSE(dispatch.IsSystemInterested(*access.hierarchy, access.index, halos.GetHierarchySystem(0)));

    // A stale pointer in the record: the callback puts back the transform that holds the slot now.
    halos.UpdateHalo(handle, nullptr, ColorRGBA(1, 2, 3, 4), 1, 2.0f);
    EXPECT_FALSE(dispatch.IsSystemInterested(*access.hierarchy, access.index, halos.GetHierarchySystem(1))) << "interest follows the record";
    // The record's pointer is null at this point, so the halo can be found only through the slot
    // in the access.
    halos.OnTransformsReplaced(&access, 1);
    EXPECT_EQ(halos.FindHalo(handle)->transform, transform);
    EXPECT_EQ(halos.FindHalo(handle)->color, ColorRGBA(1, 2, 3, 4)) << "only the pointer changes";

    light->SetDrawHalo(false);
    // The handle is no longer known once the light stops drawing its halo.
    EXPECT_EQ(halos.FindHalo(handle), nullptr);
}
} // namespace HaloFollowTests
