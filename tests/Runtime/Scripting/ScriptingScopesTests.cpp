// Temporary-memory scopes over the shared block pool, and thread attachment
// through the linked runtime.
#include <gtest/gtest.h>
#include <thread>
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Scripting/ScriptingInvoker.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Containers/LabelAllocationWatch.h"

namespace
{
class ScriptingScopesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // Drops an invoker that an earlier test may have installed, so that these tests talk to
        // the linked runtime.
        ResetScriptingInvoker();
    }
};
} // namespace

TEST_F(ScriptingScopesTest, NestedScopesRestoreTheOuterAndReuseTheInnerBlock)
{
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
    ManagedTempMemScope outer;
    ASSERT_TRUE(outer.IsOpen());
    ASSERT_NE(outer.GetAllocator(), nullptr);
    EXPECT_EQ(outer.GetAllocator()->GetConfiguredSize(), ManagedTempMemScope::kBlockSize);
    EXPECT_EQ(outer.GetAllocator()->GetFallbackLabel(), kMemTempJobAlloc);
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &outer);
    // Kept past the inner scope's end on purpose: closing hands the block back to the pool, so the
    // allocator can still be examined and compared afterwards.
    StackAllocator* innerAllocator = nullptr;
    {
        ManagedTempMemScope inner;
        EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &inner);
        EXPECT_EQ(ManagedTempMemScope::GetDepth(), 2);
        innerAllocator = inner.GetAllocator();
        EXPECT_NE(innerAllocator, outer.GetAllocator());
        // Something has to be live in the inner block, or the emptiness check after the close
        // would prove nothing.
        EXPECT_NE(inner.Allocate(100, 16), nullptr);
        EXPECT_FALSE(innerAllocator->IsEmpty());
    }
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &outer);
    EXPECT_TRUE(innerAllocator->IsEmpty()) << "what the inner scope held was released";

    // The returned block is reused, and opening it allocates nothing.
    LabelAllocationWatch pool(kMemPoolAlloc);
    // Both watches start only after two scopes have been open, so the blocks and lists made for
    // those do not count. Reopening at the same depth must then cost zero allocations.
    LabelAllocationWatch lists(kMemDynamicArray);
    {
        ManagedTempMemScope again;
        EXPECT_EQ(again.GetAllocator(), innerAllocator);
        EXPECT_EQ(pool.Blocks(), 0);
        EXPECT_EQ(lists.Blocks(), 0);
    }
}

TEST_F(ScriptingScopesTest, ClosingFreesListedAndOversizedAllocations)
{
    // The fallback label's allocator counts bytes, not blocks.
    LabelAllocationWatch fallback(kMemTempJobAlloc);
    {
        ManagedTempMemScope scope;
        // Twice the block size cannot fit in the block, so the request is served by the fallback
        // label and the pointer lies outside the block.
        void* const big = scope.Allocate(ManagedTempMemScope::kBlockSize * 2, 16);
        ASSERT_NE(big, nullptr);
        EXPECT_FALSE(scope.GetAllocator()->IsInBlock(big));
        EXPECT_GE(fallback.Bytes(), int64_t(ManagedTempMemScope::kBlockSize * 2));
        // Taken from the allocator directly, past the scope, so the scope learns of this
        // allocation only through FreeAtClose.
        void* const listed = scope.GetAllocator()->Allocate(ManagedTempMemScope::kBlockSize * 3, 16);
        scope.FreeAtClose(listed);
        scope.FreeAtClose(listed); // listed once
        scope.FreeAtClose(big); // already listed by Allocate
        // The two live allocations add up: 2 block sizes from big and 3 from listed make at least
        // 5.
        EXPECT_GE(fallback.Bytes(), int64_t(ManagedTempMemScope::kBlockSize * 5));
    }
    // Zero bytes left means that both oversized allocations were freed at the close, although each
    // was listed twice.
    EXPECT_EQ(fallback.Bytes(), 0);
}

TEST_F(ScriptingScopesTest, OutOfOrderCloseKeepsTheChainIntact)
{
    ManagedTempMemScope first;
    ManagedTempMemScope second;
    ManagedTempMemScope third;
    // Closing the middle scope must unlink it without touching the current one: third stays on top
    // and the depth falls from 3 to 2.
    second.Close();
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &third);
    EXPECT_EQ(ManagedTempMemScope::GetDepth(), 2);
    // The scope below third is now first, not the closed second, so the chain has to lead past the
    // gap.
    third.Close();
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &first);
    first.Close();
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
}

TEST_F(ScriptingScopesTest, ScopesOnThreadsAreIndependent)
{
    // Stays open on this thread while the workers run. Their depth of 1 shows that they do not see
    // it, and the last check shows that they did not replace it.
    ManagedTempMemScope mine;
    std::thread workers[4];
    for (std::thread& worker : workers)
    {
        worker = std::thread([] {
            // Four workers opening 100 scopes each make 400 openings, which contend for the shared
            // pool while each thread keeps its own chain.
            for (int i = 0; i < 100; ++i)
            {
                ManagedTempMemScope scope;
                EXPECT_EQ(ManagedTempMemScope::GetDepth(), 1);
                EXPECT_NE(scope.Allocate(64, 16), nullptr);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &mine);
}

TEST_F(ScriptingScopesTest, AttachScopeAttachesWorkersOnceAndNeverDetaches)
{
    ASSERT_TRUE(Scripting::IsThreadAttached()) << "the main thread attached when the domain started";
    {
        // On a thread that is already attached the scope still opens a temporary-memory scope,
        // hence the depth of 1 inside and 0 after it.
        ScriptingThreadAttachScope scope;
        EXPECT_EQ(ManagedTempMemScope::GetDepth(), 1);
    }
    EXPECT_EQ(ManagedTempMemScope::GetDepth(), 0);

    std::thread worker([] {
        // A new std::thread starts unattached, so the attachment seen below is the work of the
        // scope.
        EXPECT_FALSE(Scripting::IsThreadAttached());
        KavexThread* attached = nullptr;
        {
            ScriptingThreadAttachScope scope;
            EXPECT_TRUE(Scripting::IsThreadAttached());
            // Remembered so that the second scope can be shown to run on the very same runtime
            // thread object, not on a fresh attachment.
            attached = KavexThreadCurrent();
        }
        EXPECT_TRUE(Scripting::IsThreadAttached()) << "the thread stays attached";
        {
            ScriptingThreadAttachScope again(3);
            EXPECT_EQ(KavexThreadCurrent(), attached) << "not attached a second time";
            // The attached worker allocates and collects with the others.
            EXPECT_NE(Scripting::NewString("worker"), nullptr);
        }
    });
    // The join comes before the collection, so the worker has ended when the collector looks at
    // its threads.
    worker.join();
    // The ended worker left the collector: collecting does not wait for it.
    Scripting::GarbageCollect(0);
}
