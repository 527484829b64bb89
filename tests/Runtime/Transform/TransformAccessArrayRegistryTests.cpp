/*
 * Checks that access arrays held by job code follow their transforms when hierarchy storage moves,
 * is destroyed or is cleared. A test makes transforms, usually switches on interest for the three
 * registry systems, and then builds fake arrays that file one entry per transform under its
 * instance ID. A hierarchy operation or a direct update call must then reach those entries and
 * rewrite the slots through the raw pointers in the array data, setting its dirty flag. The
 * entries are global state shared by the tests, so the fixture resets them before and after each
 * one.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Transform/TransformAccessArrayRegistry.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
// An access array of the shape job code keeps: accesses stored in reverse
// entry order, so a registry that confused entry and position would show it.
struct FakeAccessArray
{
    // The object must stay where it was built: the registry receives the address of data, and data
    // points into the two vectors. A copied, moved or resized array would leave those pointers
    // aimed at the wrong memory.
    explicit FakeAccessArray(const std::vector<Transform*>& transforms)
    {
        const uint32_t count = static_cast<uint32_t>(transforms.size());
        // Both vectors get their final size before data() is taken, because a later growth could
        // reallocate them. With three transforms positions becomes 2, 1, 0, so entry 0 lives in
        // accesses[2].
        accesses.resize(count);
        positions.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            positions[i] = count - 1 - i;
        data.accesses = accesses.data();
        data.entryPositions = positions.data();
        for (uint32_t i = 0; i < count; ++i)
        {
            accesses[positions[i]] = transforms[i]->GetTransformAccess();
            // The entry number i is registered, not the slot it landed in, so an update has to go
            // through entryPositions to find the right access.
            AddTransformAccessEntry(transforms[i]->GetInstanceID(), &data, i);
        }
    }
    TransformAccess At(uint32_t entry) const { return accesses[positions[entry]]; }

    std::vector<TransformAccess> accesses;
    std::vector<uint32_t> positions;
    TransformAccessArrayData data;
};

class TransformAccessArrayRegistryTest : public TransformTest
{
protected:
    void SetUp() override
    {
        // Leftover entries go before the base fixture sets up, and the systems are registered
        // last, so each test starts with three live handles and no entries.
        ResetTransformAccessArrayRegistryForTests();
        TransformTest::SetUp();
        RegisterTransformAccessArraySystems();
    }
    void TearDown() override
    {
        // The arrays of the test body are already destroyed here, so entries that still name their
        // data must be dropped before the base teardown runs.
        ResetTransformAccessArrayRegistryForTests();
        TransformTest::TearDown();
    }
    // What the adder of entries does: asks for the three systems' reports.
    void Interest(Transform* t)
    {
        // Interest is kept per slot and per system, so each handle needs its own call. A transform
        // without it is not reported to that system.
        for (int32_t handle : Handles())
        {
            const TransformAccess access = t->GetTransformAccess();
            GetTransformHierarchyChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, handle, true);
        }
    }
    // Asks the getters anew on each call, since the handles change on unregistering. The order
    // change, destroy, clear matches the list of names in the first test.
    static std::vector<int32_t> Handles()
    {
        return {GetTransformAccessArrayChangeHandle(), GetTransformAccessArrayDestroyHandle(), GetTransformAccessArrayClearHandle()};
    }
};

TEST_F(TransformAccessArrayRegistryTest, RegistersThreeNamedSystemsAndUnregistersThem)
{
    const std::vector<std::string> names{"kTransformAccessArrayChangeHandle", "kTransformAccessArrayDestroyHandle",
                                         "kTransformAccessArrayClearHandle"};
    const std::vector<int32_t> handles = Handles();
    for (size_t i = 0; i < handles.size(); ++i)
    {
        // An assertion rather than an expectation, so that a failed registration ends the test
        // before -1 is used to look up a name.
        ASSERT_GE(handles[i], 0);
        EXPECT_EQ(GetTransformHierarchyChangeDispatch().GetSystemName(handles[i]), names[i]);
    }
    // The saved handles still hold the old numbers after this call, which is why the loop below
    // asks for fresh ones.
    UnregisterTransformAccessArraySystems();
    for (int32_t handle : Handles())
        EXPECT_EQ(handle, -1);
}

TEST_F(TransformAccessArrayRegistryTest, MoveToAnotherBlockRewritesEverySlotAndMarksArraysDirty)
{
    Transform* car = Make("car");
    Transform* wheel = Make("wheel", car);
    Transform* other = Make("other");
    Transform* bystander = Make("bystander");
    Interest(wheel);
    // Wheel is entry 1 here and entry 0 in the second array, so one instance ID owns two entries
    // with different entry numbers.
    FakeAccessArray first({bystander, wheel});
    FakeAccessArray second({wheel});
    FakeAccessArray untouched({bystander});
    const TransformAccess before = wheel->GetTransformAccess();

    ASSERT_TRUE(wheel->SetParent(other));

    const TransformAccess after = wheel->GetTransformAccess();
    // Proves that the transform really changed blocks; without that, stale slots could pass the
    // comparisons below.
    ASSERT_NE(after.hierarchy, before.hierarchy);
    EXPECT_EQ(first.At(1), after);
    EXPECT_EQ(second.At(0), after);
    EXPECT_EQ(first.At(0), bystander->GetTransformAccess());
    EXPECT_EQ(first.data.dirty, 1);
    EXPECT_EQ(second.data.dirty, 1);
    // Only arrays that contain the moved transform are marked; this one holds just the bystander.
    EXPECT_EQ(untouched.data.dirty, 0);
    EXPECT_EQ(CountTransformAccessEntries(wheel->GetInstanceID()), 2u);
}

TEST_F(TransformAccessArrayRegistryTest, DestructionLeavesNullAccessesAndDropsTheEntries)
{
    Transform* car = Make("car");
    Transform* wheel = Make("wheel", car);
    Interest(wheel);
    FakeAccessArray first({car, wheel});
    FakeAccessArray second({wheel});
    const int32_t id = wheel->GetInstanceID();

    // Unlike clearing, this both nulls the slots and removes the entries filed under the ID, while
    // the parent's entry stays.
    wheel->DetachForDestroy();

    EXPECT_EQ(first.At(1), (TransformAccess{nullptr, 0}));
    EXPECT_EQ(second.At(0), (TransformAccess{nullptr, 0}));
    EXPECT_EQ(first.At(0), car->GetTransformAccess());
    EXPECT_EQ(second.data.dirty, 1);
    EXPECT_EQ(CountTransformAccessEntries(id), 0u);
    EXPECT_EQ(CountTransformAccessEntries(car->GetInstanceID()), 1u);
}

TEST_F(TransformAccessArrayRegistryTest, ClearingKeepsEntriesAndRecordsTheID)
{
    Transform* car = Make("car");
    Transform* wheel = Make("wheel", car);
    Interest(car);
    Interest(wheel);
    FakeAccessArray array({wheel, car});

    // Dissolving the car's hierarchy takes storage from both transforms, so both slots go null.
    // The entries stay filed, and each ID is remembered as cleared.
    car->DissolveHierarchy();

    EXPECT_EQ(array.At(0), (TransformAccess{nullptr, 0}));
    EXPECT_EQ(array.At(1), (TransformAccess{nullptr, 0}));
    EXPECT_EQ(array.data.dirty, 1);
    EXPECT_EQ(CountTransformAccessEntries(wheel->GetInstanceID()), 1u);
    EXPECT_TRUE(WasTransformAccessCleared(wheel->GetInstanceID()));
    EXPECT_TRUE(WasTransformAccessCleared(car->GetInstanceID()));
    car->RebuildHierarchy();
}

TEST_F(TransformAccessArrayRegistryTest, ClearingInterestDropsOnlyTheThreeSystemsBits)
{
    Transform* car = Make("car");
    const int32_t other = GetTransformHierarchyChangeDispatch().RegisterSystem("other", kHierarchyChangeParent, nullptr);
    Interest(car);
    const TransformAccess access = car->GetTransformAccess();
    // The fourth system sits on the same slot as a control: its bit has to survive when the other
    // three are taken away.
    GetTransformHierarchyChangeDispatch().SetSystemInterested(*access.hierarchy, access.index, other, true);
    FakeAccessArray array({car});

    // With these flags the interest bits of the three systems go, yet the entry itself is still
    // counted afterwards.
    UpdateTransformAccessEntries(car->GetInstanceID(), access, true, false);

    for (int32_t handle : Handles())
        EXPECT_FALSE(GetTransformHierarchyChangeDispatch().IsSystemInterested(*access.hierarchy, access.index, handle));
    EXPECT_TRUE(GetTransformHierarchyChangeDispatch().IsSystemInterested(*access.hierarchy, access.index, other));
    EXPECT_EQ(CountTransformAccessEntries(car->GetInstanceID()), 1u);
}

TEST_F(TransformAccessArrayRegistryTest, UnknownIDChangesNothing)
{
    Transform* car = Make("car");
    FakeAccessArray array({car});
    // No entry is filed under the shifted ID, so even a null access with both flags set must leave
    // the array and its dirty flag alone.
    UpdateTransformAccessEntries(car->GetInstanceID() + 1000, TransformAccess{nullptr, 0}, true, true);
    EXPECT_EQ(array.At(0), car->GetTransformAccess());
    EXPECT_EQ(array.data.dirty, 0);
}
}
