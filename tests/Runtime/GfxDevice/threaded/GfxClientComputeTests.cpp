/*
 * Sends compute work through the client and expects the same result as on a direct device, then
 * checks the calls that should leave no trace on the real device. The shared frame function holds
 * its own expectations, so values returned to the caller are checked in each run as well as the
 * comparison made by the helper. The second test follows a read-back from request to failure: the
 * render thread publishes the outcome, and the calling thread takes it over when it updates the
 * read-back.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Compute buffers, random-write targets, dispatches and draws without geometry.
void RunComputeTestFrame(GfxDevice& device)
{
    GfxBufferDesc desc;
    desc.size = 64;
    desc.stride = 4;
    desc.target = kGfxBufferTargetCompute;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    const uint8_t values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    device.SetComputeBufferData(buffer, values, sizeof(values), 8);
    uint8_t back[16] = {};
    // Writes and reads bytes 8 to 23 of the 64. The result is compared right after the call with
    // no FinishRendering, so the read has to wait for the upload before it and for its own answer.
    device.GetComputeBufferData(buffer, back, sizeof(back), 8);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 16), std::vector<uint8_t>(values, values + 16));
    device.SetRandomWriteTargetBuffer(1, 3);
    // Asked straight after the set call, so the answer has to reflect what this thread has called,
    // even if the render thread has not got there yet.
    EXPECT_TRUE(device.HasActiveRandomWriteTarget());
    device.SetRandomWriteTargetTexture(0, 9);
    const uint8_t code[4] = {0xC0, 0xDE, 0, 1};
    ComputeProgramHandle program = device.CreateComputeProgram(code, sizeof(code));
    // The program is used without waiting for its creation; stream order puts the creation first.
    device.DispatchComputeProgram(program, 4, 2, 1);
    device.ClearRandomWriteTargets();
    EXPECT_FALSE(device.HasActiveRandomWriteTarget());
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 2);
    device.DrawNullGeometryIndexed(kPrimitiveTriangles, buffer, 6, 1, 0);
    device.DestroyComputeProgram(program);
    // Destroying also empties the caller's handle, so it cannot be used again by mistake.
    EXPECT_EQ(program.object, nullptr);
    device.DeleteBuffer(buffer);
    device.FinishRendering();
}

TEST(GfxClientCompute, EveryModeRunsTheComputeWorkOfADirectRun)
{
    ExpectClientRunsMatchDirect(&RunComputeTestFrame, {{kGfxThreadingModeNonThreaded}, {kGfxThreadingModeThreaded}});
}

TEST(GfxClientCompute, EmptyHandlesDoNothingAndAFinishedReadbackNeedsNoCommand)
{
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    ComputeProgramHandle empty;
    // An empty program handle and an empty surface handle are both accepted; the log comparison at
    // the end shows that neither call reached the device.
    client.DestroyComputeProgram(empty);
    RenderSurfaceHandle noSurface;
    client.DiscardContents(noSurface);

    void* constants[2] = {};
    const uint32_t sizes[2] = {16, 32};
    client.CreateComputeConstantBuffers(2, sizes, constants);
    ASSERT_NE(constants[0], nullptr);
    // What the caller gets back is the client's own record, which carries the size that was asked
    // for.
    EXPECT_EQ(static_cast<ClientComputeConstantBuffer*>(constants[1])->size, 32);
    client.DestroyComputeConstantBuffers(2, constants);
    EXPECT_EQ(constants[0], nullptr);

    GfxAsyncReadbackData* readback = client.CreateAsyncReadbackData();
    ASSERT_NE(readback, nullptr);
    auto* record = static_cast<ThreadedAsyncReadbackData*>(readback);
    {
        // The null device cannot read back: the request fails on the render thread.
        ScopedLogCapture log;
        client.RequestAsyncReadback(readback, AsyncReadbackRequest{});
        // The render thread may have failed the request by now, but the status stays in flight
        // until this thread takes the outcome over in UpdateAsyncReadbackData.
        EXPECT_EQ(readback->GetStatus(), kAsyncReadbackInFlight);
        client.FinishRendering();
        EXPECT_EQ(log.Count(), 1u);
    }
    // The first request has index 1, and the completed index now matches it, which marks the
    // outcome as known.
    EXPECT_EQ(record->completedRequest.load(), 1);
    // An unchanged write position in the ring proves that the update recorded no command, even
    // though true was passed.
    const uint32_t positionBefore = client.GetRing()->GetWritePosition();
    client.UpdateAsyncReadbackData(readback, true);
    EXPECT_EQ(client.GetRing()->GetWritePosition(), positionBefore) << "the outcome is known: nothing is recorded";
    EXPECT_EQ(readback->GetStatus(), kAsyncReadbackFailed);
    client.DeleteAsyncReadbackData(readback);
    client.FinishRendering();
    // Only the constant buffers reach the device; the empty handles and the known read-back do not.
    EXPECT_EQ(GfxClientTestLines(run.real), (std::vector<std::string>{"CreateComputeConstantBuffers 2 16 32", "DestroyComputeConstantBuffers 2",
                                                                      "FinishRendering", "FinishRendering"}));
}
} // namespace
