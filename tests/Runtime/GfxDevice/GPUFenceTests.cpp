// The GPU fence pool on the null device, whose "last completed" submission
// the tests set: fences in flight until an update finds them passed, free
// lists that take back their own fences, the completion version a holder
// sees change, and the present that polls.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
// Gives each test a new pool and a device on which no submission has completed yet, so stamped
// fences stay pending until a test raises the completed value.
class GPUFenceTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        CreateGPUFencePool();
        m_Pool = GetGPUFencePool();
        device().SetLastCompletedGPUFence(0);
    }
    void TearDown() override { DestroyGPUFencePool(); }

    GPUFencePool* m_Pool = nullptr;
};

TEST_F(GPUFenceTest, AFenceReleasedBeforeAnyPresentStaysInFlightUntilAnUpdateFindsItPassed)
{
    GPUFence* fence = m_Pool->CreateFence(0);
    ASSERT_NE(fence, nullptr);
    fence->Retain();
    device().InsertGPUFence(fence, 0, 2);
    EXPECT_EQ(fence->nativeHandle, device().GetSubmittingGPUFence());
    // Drops only the test's own reference. The pool still holds the fence while it is in flight,
    // which is why nativeHandle can be read further down.
    fence->Release();
    EXPECT_EQ(m_Pool->GetInFlightCount(), 1);
    EXPECT_EQ(m_Pool->GetFreeCount(0), kGPUFencesPerPoolList - 1);

    m_Pool->Update(device());
    EXPECT_EQ(m_Pool->GetInFlightCount(), 1) << "the GPU has not passed it";
    device().SetLastCompletedGPUFence(fence->nativeHandle);
    m_Pool->Update(device());
    EXPECT_EQ(m_Pool->GetInFlightCount(), 0) << "the waiting fence is looked at again by the next update";
    EXPECT_EQ(m_Pool->GetFreeCount(0), kGPUFencesPerPoolList) << "back in its free list";
}

TEST_F(GPUFenceTest, AFenceReturnsToTheListItWasTakenFromAndIsReusedFromThere)
{
    // With the largest possible value as last completed, every fence counts as passed at the next
    // update.
    device().SetLastCompletedGPUFence(UINT64_MAX);
    GPUFence* fence = m_Pool->CreateFence(1);
    ASSERT_NE(fence, nullptr);
    EXPECT_EQ(fence->poolIndex, 1);
    m_Pool->Update(device());
    EXPECT_EQ(m_Pool->GetFreeCount(1), kGPUFencesPerPoolList);
    EXPECT_EQ(m_Pool->GetFreeCount(0), kGPUFencesPerPoolList);
    // The fence that came back last is the first to be handed out again.
    EXPECT_EQ(m_Pool->CreateFence(1), fence) << "list 1 hands it out again";
    GPUFence* fromZero = m_Pool->CreateFence(0);
    EXPECT_NE(fromZero, fence);
    EXPECT_EQ(fromZero->poolIndex, 0);
    m_Pool->Update(device());

    // An empty list makes new fences, which join it.
    std::vector<GPUFence*> taken;
    // List 1 has kGPUFencesPerPoolList free fences, so asking for one more forces a single
    // allocation. Together with the untouched total of list 0 that makes 2 * kGPUFencesPerPoolList
    // + 1. After the updates the extra fence belongs to list 1 as well.
    for (int32_t i = 0; i < kGPUFencesPerPoolList + 1; ++i)
        taken.push_back(m_Pool->CreateFence(1));
    EXPECT_EQ(m_Pool->GetAllocatedCount(), 2 * kGPUFencesPerPoolList + 1);
    m_Pool->Update(device());
    m_Pool->Update(device());
    EXPECT_EQ(m_Pool->GetFreeCount(1), kGPUFencesPerPoolList + 1);
}

TEST_F(GPUFenceTest, AHolderSeesTheCompletionVersionChangeOnceThePresentFindsTheFencePassed)
{
    GPUFence* fence = m_Pool->CreateFence(0);
    fence->Retain();
    device().InsertGPUFence(fence, 0, 2);
    // The version is read before any present, because a holder detects completion by comparing
    // against an earlier value.
    const int32_t version = fence->GetCompletionVersion();
    device().PresentFrame();
    EXPECT_EQ(fence->GetCompletionVersion(), version);
    // Raising the completed value changes nothing by itself; the version moves when the next
    // PresentFrame polls the pool.
    device().SetLastCompletedGPUFence(fence->nativeHandle);
    device().PresentFrame();
    EXPECT_EQ(fence->GetCompletionVersion(), version + 1) << "the present polled the pool";
    EXPECT_EQ(fence->GetRefCount(), 1) << "the holder's reference stays";
    EXPECT_EQ(m_Pool->GetInFlightCount(), 0);
    fence->Release();
    EXPECT_EQ(m_Pool->GetFreeCount(0), kGPUFencesPerPoolList);
}

TEST_F(GPUFenceTest, TheNullDeviceStampsTheSubmissionInProgressAndAnswersOverTheLastCompleted)
{
    // A stamp has passed when it is not above the last completed value: 1 against 1 passes, 3
    // against 2 does not.
    struct Case
    {
        uint64_t completed;
        uint32_t stamp;
        bool passed;
    } cases[] = {{0, 1, false}, {1, 1, true}, {5, 3, true}, {2, 3, false}};
    for (const Case& c : cases)
    {
        device().SetLastCompletedGPUFence(c.completed);
        EXPECT_EQ(device().HasGPUFencePassed(c.stamp), c.passed) << c.completed << " " << c.stamp;
    }
    const uint64_t before = device().GetSubmittingGPUFence();
    device().PresentFrame();
    EXPECT_EQ(device().GetSubmittingGPUFence(), before + 1);
}

TEST_F(GPUFenceTest, AFenceHeldPastThePoolGoesWithItsLastHolder)
{
    GPUFence* fence = m_Pool->CreateFence(0);
    fence->Retain();
    // Destroying the pool gives up its reference and leaves the holder's, so the count drops to 1
    // and the Release below frees the fence. TearDown destroys the pool a second time, so that
    // call has to accept a pool that is already gone.
    DestroyGPUFencePool();
    EXPECT_EQ(fence->GetRefCount(), 1);
    fence->Release();
}
} // namespace
