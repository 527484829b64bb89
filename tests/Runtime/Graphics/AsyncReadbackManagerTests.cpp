// The read-back requests of scripts: callbacks in request order once the
// device finishes, request values that stop matching when their node is
// recycled, refused and synchronously finished requests called back at once,
// a throwing callback reported without stopping the others, the release
// before the scripting domain unloads, and the manager's hooks.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/corlib/CorlibTypes.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Graphics/AsyncReadbackTestSupport.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace AsyncReadbackManagerTests
{
// Plays scripts' read-back requests against a device whose records the tests finish by index, with
// callbacks that are managed objects written in C++. A test issues requests through the fixture's
// Request, marks some finished, runs the manager's Update and then compares what the callbacks
// appended to gCalls. The manager's three counts follow each node from pending to done and, one
// update later, to the free list. The fixture creates the manager after the device and destroys it
// first, and gCalls is emptied before each test because it outlives the fixture.
inline constexpr const char kReadbackTestsImage[] = "AsyncReadbackManagerTests.dll";

// The managed form of a request value: the node's address and its version.
struct RequestValue
{
    // Invoke casts this back to a node pointer, so the address has to travel unchanged through the
    // managed value.
    int64_t node;
    int32_t version;
};
// Compares sizes alone; the order of address and version must be kept equal by hand when either
// struct changes.
static_assert(sizeof(RequestValue) == sizeof(AsyncGPUReadbackRequest));

// What the callbacks saw, in call order: their tag and the request's version.
struct CallbackCall
{
    int32_t tag;
    AsyncGPUReadbackRequest request;
};
// Global because Invoke runs on an object the scripting runtime made, which has no way back to the
// fixture.
std::vector<CallbackCall> gCalls;

struct RecordingCallback : KavexObject
{
    int32_t m_Tag;
    void Invoke(RequestValue request)
    {
        // Copies the address and version without touching the node, so a refused request with a
        // null node can be recorded too.
        gCalls.push_back({m_Tag, AsyncGPUReadbackRequest{reinterpret_cast<ManagedReadbackRequest*>(request.node), request.version}});
    }
};

struct ThrowingCallback : KavexObject
{
    void Invoke(RequestValue)
    {
        // The log test searches for this message text, so the two must change together.
        KavexRaiseException(KavexExceptionFromNameMessage(KavexGetCorlib(), "System", "InvalidOperationException", "callback failed"));
    }
};
} // namespace AsyncReadbackManagerTests

// Described as a value type because Invoke takes the request by value. The image name has to be
// the one SetUp passes to StartKavexManagerForTests.
KX_CLASS(AsyncReadbackManagerTests::kReadbackTestsImage, "ReadbackTests", "Request", AsyncReadbackManagerTests::RequestValue,
         System::ValueType)
    KX_FIELD(node)
    KX_FIELD(version)
KX_END()

KX_CLASS(AsyncReadbackManagerTests::kReadbackTestsImage, "ReadbackTests", "RecordingCallback", AsyncReadbackManagerTests::RecordingCallback,
         KavexObject)
    KX_FIELD(m_Tag)
    KX_METHOD(Invoke)
KX_END()

KX_CLASS(AsyncReadbackManagerTests::kReadbackTestsImage, "ReadbackTests", "ThrowingCallback", AsyncReadbackManagerTests::ThrowingCallback,
         KavexObject)
    KX_METHOD(Invoke)
KX_END()

namespace AsyncReadbackManagerTests
{
class AsyncReadbackManagerTest : public ReadbackDeviceTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        // Installs the read-back device and sets the compute capability before the manager and the
        // compute buffer are made.
        ReadbackDeviceTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kReadbackTestsImage, 0}});
        gCalls.clear();
        AsyncReadbackManager::Create();
        m_Manager = AsyncReadbackManager::Get();
        // 16 times 4 is 64 bytes, room enough for the 16 bytes that Request reads by default.
        m_Buffer = new ComputeBuffer(16, 4, kComputeBufferDefault, 0);
    }
    void TearDown() override
    {
        // The manager goes first, while the buffer and the fixture's device still exist.
        AsyncReadbackManager::Destroy();
        delete m_Buffer;
        ReadbackDeviceTest::TearDown();
    }

    static KavexObject* Recording(int32_t tag)
    {
        // Allocated by the runtime from the class registered above, since the manager invokes it
        // as a managed object and a plain C++ new would give it no class.
        auto* callback = static_cast<RecordingCallback*>(KavexObjectNew(gKavexClassSlot<RecordingCallback>));
        callback->m_Tag = tag;
        return callback;
    }
    // A command's calling order: the request, then the callback kept or called.
    AsyncGPUReadbackRequest Request(KavexObject* callback, uint32_t size = 16)
    {
        // The request must come first, because SetCallback needs the node it returns. Without a
        // valid node there is nowhere to keep the callback, so it is invoked directly.
        const AsyncGPUReadbackRequest request = m_Manager->RequestBuffer(m_Buffer, size, 0);
        if (request.IsValid())
            m_Manager->SetCallback(request.node, callback);
        else
            InvokeReadbackCallback(request, callback);
        return request;
    }
    std::vector<int32_t> CalledTags() const
    {
        std::vector<int32_t> tags;
        for (const CallbackCall& call : gCalls)
            tags.push_back(call.tag);
        return tags;
    }

    // Borrowed from Get; Create and Destroy own the manager, so this has to be fetched again after
    // each Create.
    AsyncReadbackManager* m_Manager = nullptr;
    ComputeBuffer* m_Buffer = nullptr;
};

TEST_F(AsyncReadbackManagerTest, RequestsFinishingTogetherCallBackInRequestOrderAndThenStopMatching)
{
    const AsyncGPUReadbackRequest first = Request(Recording(1));
    const AsyncGPUReadbackRequest second = Request(Recording(2));
    const AsyncGPUReadbackRequest third = Request(Recording(3));
    m_Manager->Update();
    EXPECT_TRUE(gCalls.empty()) << "nothing finished yet";
    // Index 2 is the third request. Finishing it before the first shows that callbacks follow
    // request order, not completion order: the tags come out as 1, 3.
    readback().Finish(2);
    readback().Finish(0);
    m_Manager->Update();
    EXPECT_EQ(CalledTags(), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(gCalls[0].request.node, first.node);
    EXPECT_EQ(gCalls[1].request.version, third.version);
    EXPECT_TRUE(first.IsValid()) << "the storage stays for the rest of the frame";
    // Byte 15 is the last of the 16 requested, and 0xAB is what the device fills in, so the whole
    // range arrived and is still readable after the callback.
    EXPECT_EQ(static_cast<const uint8_t*>(first.node->buffer.GetData())[15], 0xAB);
    EXPECT_EQ(m_Manager->GetPendingCount(), 1u);
    EXPECT_EQ(m_Manager->GetDoneCount(), 2u);

    // Frees the two nodes the previous update called back, while the unfinished second request
    // stays pending.
    m_Manager->Update();
    EXPECT_FALSE(first.IsValid()) << "recycled by the second update";
    EXPECT_FALSE(third.IsValid());
    EXPECT_TRUE(second.IsValid());
    EXPECT_EQ(m_Manager->GetFreeCount(), 2u);
    EXPECT_EQ(gCalls.size(), 2u) << "each callback runs once";

    // Recycled nodes serve the next requests, oldest first.
    const AsyncGPUReadbackRequest reused = Request(Recording(4));
    EXPECT_EQ(reused.node, first.node);
    // The address is the same as the first request's, so the version, one higher after recycling,
    // is what keeps the old request value from matching the new request.
    EXPECT_EQ(reused.version, first.version + 1);
}

TEST_F(AsyncReadbackManagerTest, RefusedAndAlreadyFinishedRequestsCallBackAtOnce)
{
    {
        ScopedLogCapture log;
        // A null buffer is refused by the manager itself, giving a null node and version 0; the
        // callback still runs and receives that same value.
        const AsyncGPUReadbackRequest refused = m_Manager->RequestBuffer(nullptr, 16, 0);
        EXPECT_EQ(refused.node, nullptr);
        EXPECT_EQ(refused.version, 0);
        InvokeReadbackCallback(refused, Recording(1));
        ASSERT_EQ(gCalls.size(), 1u);
        EXPECT_EQ(gCalls[0].request.node, nullptr);
        EXPECT_EQ(gCalls[0].request.version, 0);
        EXPECT_EQ(log.Count(), 1u);
    }
    EXPECT_EQ(m_Manager->GetPendingCount(), 0u) << "a refused request gets no node";

    // The device now fills the bytes and sets the status to done inside the request, so
    // SetCallback finds it finished.
    readback().finishAtOnce = true;
    Request(Recording(2));
    EXPECT_EQ(CalledTags(), (std::vector<int32_t>{1, 2})) << "from SetCallback, not the update";
    readback().finishAtOnce = false;
    // The device returns before it marks the record in flight. Unlike the null buffer, this
    // request does get a node, whose buffer reports an invalid status.
    readback().refuse = true;
    const AsyncGPUReadbackRequest failed = Request(Recording(3));
    EXPECT_EQ(CalledTags(), (std::vector<int32_t>{1, 2, 3})) << "a request the device refused";
    EXPECT_EQ(failed.node->buffer.GetStatus(), uint32_t(kReadbackInvalid));
    // Both callbacks have already run, so this update moves the two nodes to done without calling
    // them again; the next one frees them.
    m_Manager->Update();
    EXPECT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(m_Manager->GetDoneCount(), 2u);
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetFreeCount(), 2u);
}

TEST_F(AsyncReadbackManagerTest, AThrowingCallbackIsReportedAndTheOthersStillRun)
{
    // Requested first, so the recording callback can run only if the update carries on after the
    // exception.
    Request(static_cast<KavexObject*>(KavexObjectNew(gKavexClassSlot<ThrowingCallback>)));
    Request(Recording(2));
    readback().Finish(0);
    readback().Finish(1);
    ScopedLogCapture log;
    m_Manager->Update();
    EXPECT_EQ(CalledTags(), (std::vector<int32_t>{2}));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Entry(0).message.find("callback failed"), std::string::npos) << log.Entry(0).message;
}

TEST_F(AsyncReadbackManagerTest, ADomainUnloadRecyclesEverythingWithoutCallbacks)
{
    Request(Recording(1));
    Request(Recording(2));
    // Leaves one request called back but not yet recycled and the other still in flight, so the
    // release has to handle both states.
    readback().Finish(0);
    m_Manager->Update();
    ASSERT_EQ(gCalls.size(), 1u);
    // Raises the event directly; the domain stays loaded, so the manager can still be examined
    // afterwards.
    GlobalCallbacks::Get().beforeDomainUnload.Invoke();
    EXPECT_EQ(m_Manager->GetPendingCount(), 0u);
    EXPECT_EQ(m_Manager->GetDoneCount(), 0u);
    EXPECT_EQ(m_Manager->GetFreeCount(), 2u);
    EXPECT_EQ(readback().deletedRecords, 2) << "the unfinished request was waited for and its record deleted";
    // Drops what the release itself logged, so that the next update must leave the list empty.
    readback().events.clear();
    m_Manager->Update();
    EXPECT_EQ(gCalls.size(), 1u);
    EXPECT_TRUE(readback().events.empty()) << "a later update has nothing to do";
}

TEST_F(AsyncReadbackManagerTest, CreateInstallsTheHooksAndDestroyRemovesThem)
{
    PlayerLoopSystemCallback update = FindPlayerLoopSystem("EarlyUpdate/UpdateAsyncReadbackManager");
    ASSERT_NE(update, nullptr);
    Request(Recording(1));
    readback().Finish(0);
    // Calls the function found in the player loop rather than the manager, which proves that the
    // hook leads to Update.
    update();
    EXPECT_EQ(gCalls.size(), 1u) << "the player loop's step runs the update";
    AsyncReadbackManager::Destroy();
    EXPECT_EQ(AsyncReadbackManager::Get(), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem("EarlyUpdate/UpdateAsyncReadbackManager"), nullptr);
    // Counted while no manager exists, so the difference of one is what Create adds.
    const uint32_t listeners = GlobalCallbacks::Get().beforeDomainUnload.GetCount();
    AsyncReadbackManager::Create();
    EXPECT_EQ(GlobalCallbacks::Get().beforeDomainUnload.GetCount(), listeners + 1);
    // The old pointer died with Destroy; TearDown destroys this second manager.
    m_Manager = AsyncReadbackManager::Get();
}
} // namespace AsyncReadbackManagerTests
