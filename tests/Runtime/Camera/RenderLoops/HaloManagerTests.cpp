// Halo records: handles after the last one, updates by handle, deletion in place.
#include <gtest/gtest.h>
#include "Runtime/Camera/RenderLoops/HaloManager.h"

namespace HaloManagerTests
{
Transform* FakeTransform(uintptr_t value)
{
    return reinterpret_cast<Transform*>(value);
}

TEST(HaloManagerTest, HandlesFollowTheLastRecordAndDeletionKeepsTheOrder)
{
    HaloManager halos;
    EXPECT_EQ(halos.AddHalo(1), 1) << "the first halo";
    EXPECT_EQ(halos.AddHalo(0), 2);
    EXPECT_EQ(halos.AddHalo(1), 3);
    const Halo& fresh = *halos.FindHalo(2);
    EXPECT_EQ(fresh.transform, nullptr);
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1);
    EXPECT_EQ(fresh.color, ColorRGBA(0, 0, 0, 255));
    EXPECT_EQ(halos.FindHalo(3)->system, 1);

    halos.UpdateHalo(2, FakeTransform(0x40), ColorRGBA(10, 20, 30, 40), 0x8, 2.5f);
    halos.UpdateHalo(9, FakeTransform(0x80), ColorRGBA(1, 1, 1, 1), 0x1, 1.0f); // unknown: ignored
    EXPECT_EQ(halos.FindHalo(2)->transform, FakeTransform(0x40));
    EXPECT_EQ(halos.FindHalo(2)->color, ColorRGBA(10, 20, 30, 40));
    EXPECT_EQ(halos.FindHalo(2)->layerMask, 0x8);
    EXPECT_EQ(halos.FindHalo(2)->size, 2.5f);

    halos.DeleteHalo(1);
    halos.DeleteHalo(7);
    ASSERT_EQ(halos.GetHalos().size(), 2u);
    EXPECT_EQ(halos.GetHalos()[0].handle, 2);
    EXPECT_EQ(halos.GetHalos()[1].handle, 3);
    EXPECT_EQ(halos.AddHalo(0), 4) << "the last handle + 1, not a freed one";
    halos.DeleteHalo(4);
    halos.DeleteHalo(3);
    EXPECT_EQ(halos.AddHalo(0), 3) << "after the last halo went, its handle comes back";
}
} // namespace HaloManagerTests
