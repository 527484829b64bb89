// Read-back commands: a request in progress keeps the buffer's managed
// callback until the device finishes it; a request that failed, or names a
// buffer or texture that is gone, calls back at once.
#include <gtest/gtest.h>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/corlib/CorlibTypes.h"
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Graphics/AsyncReadbackTestSupport.h"
#include "tests/Support/CommandBufferRecorder.h"
#include "tests/Support/KavexManagerTestSupport.h"

namespace RenderingCommandReadbackTests
{
// The same image name is used to register the two classes below and to start the manager in SetUp;
// the two uses have to agree.
inline constexpr const char kImage[] = "RenderingCommandReadbackTests.dll";

// The request as the managed side holds it: the native node pointer widened to a 64-bit integer,
// and the version that goes with it. It is a value type, so Invoke receives a copy.
struct RequestValue
{
    int64_t node;
    int32_t version;
};

// The requests the callbacks saw, in call order.
std::vector<AsyncGPUReadbackRequest> gCalls;

// Stands in for the user's managed callback. Invoke turns the integer back into a node pointer and
// stores the pair, so a test can count the calls and look at their requests.
struct ReadbackCallback : KavexObject
{
    void Invoke(RequestValue request)
    {
        gCalls.push_back(AsyncGPUReadbackRequest{reinterpret_cast<ManagedReadbackRequest*>(request.node), request.version});
    }
};
} // namespace RenderingCommandReadbackTests

// These registrations tie the C++ types to managed names. Invoke has to be listed for the runtime
// to find it by name.
KX_CLASS(RenderingCommandReadbackTests::kImage, "CommandBufferReadback", "Request", RenderingCommandReadbackTests::RequestValue,
         System::ValueType)
    KX_FIELD(node)
    KX_FIELD(version)
KX_END()

KX_CLASS(RenderingCommandReadbackTests::kImage, "CommandBufferReadback", "Callback", RenderingCommandReadbackTests::ReadbackCallback,
         KavexObject)
    KX_METHOD(Invoke)
KX_END()

namespace RenderingCommandReadbackTests
{
// Holds one command buffer, one compute buffer and a context per test, on top of a device whose
// read-backs a test can finish or refuse by hand.
class RenderingCommandReadbackTest : public ReadbackDeviceTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp here, before anything is built that needs the managed
        // domain.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ReadbackDeviceTest::SetUp();
        StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kImage, 0}});
        // The list is global, so calls seen by an earlier test are dropped.
        gCalls.clear();
        AsyncReadbackManager::Create();
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer, "Readbacks");
        m_Data = new ComputeBuffer(16, 4, kComputeBufferDefault, 0);
    }
    void TearDown() override
    {
        // The command buffer goes first, then the manager that may still hold requests, and the
        // data and the device they used come last.
        m_Buffer->Release();
        AsyncReadbackManager::Destroy();
        delete m_Data;
        ReadbackDeviceTest::TearDown();
    }
    void RecordBufferReadback(uint64_t bufferID)
    {
        // The managed object is handed to the command buffer, and the record stores the value it
        // gives back. The data buffer is recorded by ID, so it may be deleted before execution.
        const uint64_t callback = uint64_t(m_Buffer->AddManagedObject(KavexObjectNew(gKavexClassSlot<ReadbackCallback>)));
        CommandBufferRecorder(*m_Buffer).Write(kRenderingCommandRequestBufferAsyncReadback, RequestBufferReadbackRecord{bufferID, 16, 0, callback});
    }
    void Run() { ExecuteCommandBufferWithState(*m_Buffer, m_Context, nullptr, false, nullptr, kRenderingCommandGraphicsQueue, nullptr); }

    RenderingCommandBuffer* m_Buffer = nullptr;
    ComputeBuffer* m_Data = nullptr;
    ShaderPassContext m_Context;
};

// Completion takes two steps: the device finishes the request, then the manager's Update delivers
// the callback. Executing the commands alone must call nothing.
TEST_F(RenderingCommandReadbackTest, ARequestInProgressCallsBackWhenTheDeviceFinishes)
{
    RecordBufferReadback(m_Data->GetID());
    Run();
    EXPECT_TRUE(gCalls.empty());
    readback().Finish(0);
    AsyncReadbackManager::Get()->Update();
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_NE(gCalls[0].node, nullptr);
}

// Both cases leave no request to wait for: the device refuses it, or the recorded ID no longer
// names a buffer.
TEST_F(RenderingCommandReadbackTest, AFailedRequestOrAReleasedBufferCallsBackAtOnce)
{
    struct Case
    {
        const char* name;
        bool refuse;
        bool released;
    } cases[] = {{"refused by the device", true, false}, {"a released buffer", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Buffer->Clear();
        gCalls.clear();
        readback().refuse = c.refuse;
        ComputeBuffer* data = new ComputeBuffer(16, 4, kComputeBufferDefault, 0);
        RecordBufferReadback(data->GetID());
        // Deleted between recording and execution, so the ID is looked up when its buffer is
        // already gone.
        if (c.released)
            delete data;
        Run();
        // Update is not called here, so a call can come only from Run. An EXPECT lets a failing
        // case still reach the delete below.
        EXPECT_EQ(gCalls.size(), 1u) << "during the execution";
        if (!c.released)
            delete data;
    }
}
} // namespace RenderingCommandReadbackTests
