/*
 * Checks through allocation counts that one heap record outlives its owner exactly as long as a
 * weak pointer still refers to it.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/WeakPtr.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
struct Target
{
    int value = 3;
    WeakPtrOwner weakOwner{this, kMemDefault};
};
}

TEST(WeakPtr, ReachesTheOwnerWhileItLivesAndNullAfter)
{
    const LabelAllocationWatch watch(kMemDefault);
    WeakPtr<Target> weak;
    {
        Target target;
        EXPECT_EQ(watch.Blocks(), 1);
        EXPECT_EQ(watch.Bytes(), 24);
        weak = WeakPtr<Target>(target.weakOwner);
        WeakPtr<Target> copy(weak);
        // Three references: the owner itself, weak and copy. The count falls as copy and the owner
        // go out of scope, which leaves weak alone with the record.
        EXPECT_EQ(target.weakOwner.GetSharedData()->GetRefCount(), 3);
        EXPECT_EQ(copy.Get(), &target);
        EXPECT_EQ(weak.Get()->value, 3);
    }
    // The owner died; the record lives on for the remaining weak pointer.
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_EQ(watch.Blocks(), 1);
    weak.Reset();
    EXPECT_EQ(watch.Blocks(), 0);
}

TEST(WeakPtr, RecordDiesWithTheOwnerWhenNoWeakPointerRemains)
{
    const LabelAllocationWatch watch(kMemDefault);
    {
        Target target;
        WeakPtr<Target> weak(target.weakOwner);
        WeakPtr<Target> moved(std::move(weak));
        // A move hands the reference over, so the source reads null although the target is still
        // alive.
        EXPECT_EQ(weak.Get(), nullptr);
        EXPECT_EQ(moved.Get(), &target);
    }
    EXPECT_EQ(watch.Blocks(), 0);
}
