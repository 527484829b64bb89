/*
 * Checks what a request to reload graphics resources leaves behind, and that two block pools can
 * be used from several threads at once. A reload is followed through three traces: the list of
 * recorded reload calls, the log messages and the device's own call log. The pool test allocates,
 * writes and frees in parallel loops.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GraphicsResourceReload.h"
#include "Runtime/GfxDevice/IntermediateRendererPools.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace GraphicsResourceReloadTests
{
TEST_F(GfxDeviceTest, ReloadingAllResourcesReloadsTexturesSaysShadersCannotAndRecreatesRenderTextures)
{
    // The recorded list carries over from one reload to the next, so it is emptied before each
    // request that is checked.
    ClearRecordedGraphicsResourceReloadCalls();
    device().SetLogging(true);
    ScopedLogCapture capture;
    ReloadGraphicsResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
    const dynamic_array<GraphicsResourceReloadCall>& calls = GetRecordedGraphicsResourceReloadCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], GraphicsResourceReloadCall::kRecreateAllRenderTextures);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Cannot reload shaders on this platform");
    int32_t backBufferCalls = 0;
    // The comparison yields 0 or 1, so the sum counts the matching calls.
    for (const GfxDeviceCall& call : device().GetLoggedCalls())
        backBufferCalls += call.op == GfxDeviceOp::kSetBackBufferActive;
    EXPECT_EQ(backBufferCalls, 1);

    ClearRecordedGraphicsResourceReloadCalls();
    ReloadGraphicsResources(kReloadShaders);
    EXPECT_TRUE(GetRecordedGraphicsResourceReloadCalls().empty());
    // The capture still holds the first message, so a second one brings the count to 2.
    EXPECT_EQ(capture.Count(), 2u);
}

TEST(IntermediateRendererPools, BlocksComeFromTwoPoolsSafelyFromSeveralThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i)
            {
                void* instanced = AllocateInstancedMeshIntermediateRenderer();
                void* indirect = AllocateIndirectMeshIntermediateRenderer();
                // A failed ASSERT returns from this lambda only; the other threads run on.
                ASSERT_NE(instanced, nullptr);
                ASSERT_NE(indirect, nullptr);
                EXPECT_EQ(reinterpret_cast<uintptr_t>(instanced) % 16, 0u);
                // Writing the last byte uses the full promised size of the block.
                static_cast<char*>(instanced)[kInstancedMeshIntermediateRendererSize - 1] = 1;
                static_cast<char*>(indirect)[kIndirectMeshIntermediateRendererSize - 1] = 1;
                DeallocateInstancedMeshIntermediateRenderer(instanced);
                DeallocateIndirectMeshIntermediateRenderer(indirect);
            }
        });
    }
    // Destroying a thread that has not been joined would terminate the program.
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace GraphicsResourceReloadTests
