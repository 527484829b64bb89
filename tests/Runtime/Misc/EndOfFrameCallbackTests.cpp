/*
 * Checks two callback mechanisms: the end-of-frame queue, which hands each entry one Invoke and
 * then lets go of it, and a global listener list that can be reset. Recorder objects write their
 * ids to gRan and count their deletions in gDeleted, which shows both the running order and who
 * owns a callback.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Misc/EndOfFrameCallback.h"
#include "Runtime/Misc/GlobalCallbacks.h"

namespace
{
std::vector<int> gRan;
int gDeleted = 0;

class Recorder : public EndOfFrameCallback
{
public:
    explicit Recorder(int id, bool requeue = false) : m_ID(id), m_Requeue(requeue) {}
    ~Recorder() override { ++gDeleted; }
    void Invoke() override
    {
        gRan.push_back(m_ID);
        // The follow-up gets id + 100, so 2 queues 102, and does not requeue itself, which ends
        // the chain.
        if (m_Requeue)
            Enqueue(new Recorder(m_ID + 100), kDeleteAfterInvoke);
    }

private:
    int m_ID;
    bool m_Requeue;
};

class EndOfFrameCallbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRan.clear();
        gDeleted = 0;
    }
    void TearDown() override { EndOfFrameCallback::ResetForTests(); }
};

TEST_F(EndOfFrameCallbackTest, DrainRunsOldestFirstAndDeletesOwnedCallbacks)
{
    // Lives on the stack, so it is queued without the delete flag; deleting it from the queue
    // would be invalid.
    Recorder kept(1);
    EndOfFrameCallback::Enqueue(&kept, 0);
    EndOfFrameCallback::Enqueue(new Recorder(2, true), EndOfFrameCallback::kDeleteAfterInvoke);
    // A null callback is ignored, which leaves the count at 2.
    EndOfFrameCallback::Enqueue(nullptr, EndOfFrameCallback::kDeleteAfterInvoke);
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 2u);
    EndOfFrameCallback::InvokeQueued();
    EXPECT_EQ(gRan, (std::vector<int>{1, 2}));
    EXPECT_EQ(gDeleted, 1);
    // Queued while draining: waits for the next frame.
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 1u);
    EndOfFrameCallback::InvokeQueued();
    EXPECT_EQ(gRan, (std::vector<int>{1, 2, 102}));
    EXPECT_EQ(gDeleted, 2);
}

TEST_F(EndOfFrameCallbackTest, ResetDeletesWithoutRunning)
{
    EndOfFrameCallback::Enqueue(new Recorder(3), EndOfFrameCallback::kDeleteAfterInvoke);
    EndOfFrameCallback::ResetForTests();
    EXPECT_TRUE(gRan.empty());
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(EndOfFrameCallback::GetQueuedCount(), 0u);
}

int gCleared = 0;
void CountClear() { ++gCleared; }

TEST(GlobalCallbacksClearingTest, ClearingListCallsItsListenersAndResets)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.clearSerializationCaches.Register(&CountClear);
    callbacks.clearSerializationCaches.Invoke();
    EXPECT_EQ(gCleared, 1);
    // The reset drops the listener, so the next Invoke leaves the counter at 1.
    GlobalCallbacks::ResetForTests();
    callbacks.clearSerializationCaches.Invoke();
    EXPECT_EQ(gCleared, 1);
}
}
