/*
 * Runs the client device in front of a logging null device and checks what becomes of render
 * surfaces on both sides. Some scenario functions take a plain GfxDevice, so the same calls run
 * once directly and once through a client, and the logged lines are compared. The other tests look
 * into the client's own records: a handle from the client points to a ClientRenderSurface, whose
 * realSurface is what the real device knows. FinishRendering is the meeting point of the two
 * threads, so the tests call it before they read the real device's state or log. Checks placed
 * before it show what the client must answer by itself.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/ScalableSurfaceRegistry.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxClientSurfaceMirror.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Surfaces made, bound, used and destroyed through any device.
void RunSurfaceTestFrames(GfxDevice& device)
{
    // The frames differ on purpose: widths are 64 and then 65, and mipLevel is 0 and then 1, so
    // the second frame is no plain repeat of the first.
    for (int frame = 0; frame < 2; ++frame)
    {
        device.BeginFrame();
        RenderSurfaceHandle color = device.CreateRenderColorSurface(0, 64 + frame, 32, 1, 1, -1, 2, GraphicsFormat(4), 0);
        RenderSurfaceHandle depth = device.CreateRenderDepthSurface(0, 64 + frame, 32, 1, 1, 2, DepthBufferFormat(2), 0);
        RenderSurfaceHandle resolved = device.CreateRenderColorSurface(0, 64 + frame, 32, 1, 1, -1, 2, GraphicsFormat(4), 0);
        RenderTargetSetup setup;
        setup.color[0] = color.object;
        setup.colorCount = 1;
        setup.depth = depth.object;
        setup.colorLoad[0] = kLoadActionClear;
        setup.mipLevel = frame;
        device.SetRenderTargets(setup);
        device.SetColorSurfaceSamplerParams(color.object, 1, 2, 1, 0.5f);
        device.SetDepthSurfaceSamplerParams(depth.object, true, 3, 4, 0, 2.0f);
        device.ScaleRenderSurface(color.object, 0.5f, 0.75f);
        device.ResolveColorSurface(color.object, resolved.object);
        // This surface is half the size of the blit's source rectangle, 32x16 against 64x32, and
        // is destroyed right after the blit. Through a client the blit and the destruction must
        // therefore reach the real device in this order.
        RenderSurfaceHandle copiedDepth = device.CreateRenderDepthSurface(0, 32, 16, 1, 1, 2, DepthBufferFormat(2), 0);
        device.BlitDepthSurface(depth.object, 0, RectInt(0, 0, 64, 32), copiedDepth.object, 0, RectInt(0, 0, 32, 16));
        device.DestroyRenderSurface(copiedDepth);
        device.DiscardContents(depth);
        device.GenerateMips(resolved);
        // The back buffer replaces the surfaces as target first, so none of them is still bound
        // when it is destroyed.
        BindClientTestBackBuffer(device);
        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
        device.DestroyRenderSurface(resolved);
        device.EndFrame();
    }
    device.FinishRendering();
}

TEST(GfxClientSurfaces, EveryModeGivesTheRealDeviceTheSurfaceCallsOfADirectRun)
{
    // The third case shrinks the ring to 1024 bytes, so the same calls must also come out right
    // when there is little room between the two threads. Each case gets a fresh null device, so no
    // log carries over from one to the next.
    ExpectClientRunsMatchDirect(&RunSurfaceTestFrames, {{kGfxThreadingModeNonThreaded}, {kGfxThreadingModeThreaded}, {kGfxThreadingModeThreaded, 1024}});
}

TEST(GfxClientSurfaces, TargetMirrorsAnswerAtOnceAndScaledSizesRoundUp)
{
    {
        GfxClientTestRun run(kGfxThreadingModeThreaded);
        ASSERT_TRUE(run.started);
        GfxDeviceClient& client = *run.client;
        EXPECT_EQ(client.GetActiveRenderTargetCount(), 1);
        EXPECT_EQ(client.GetCurrentTargetWidth(), 0) << "nothing bound yet";

        // Both sizes are odd so that a factor of 0.5 leaves a fraction: 101 gives 50.5 and 51
        // gives 25.5, which must come back as 51 and 26. Only the colour surface has the scaling
        // flag; the depth surface keeps flags 0.
        RenderSurfaceHandle color =
            client.CreateRenderColorSurface(0, 101, 51, 1, 1, -1, 2, GraphicsFormat(4), kSurfaceDynamicallyScaled);
        RenderSurfaceHandle depth = client.CreateRenderDepthSurface(0, 101, 51, 1, 1, 2, DepthBufferFormat(2), 0);
        ASSERT_NE(AsClientRenderSurface(color.object), nullptr);
        RenderTargetSetup setup;
        setup.color[0] = color.object;
        setup.colorCount = 1;
        setup.depth = depth.object;
        client.SetRenderTargets(setup);
        // No FinishRendering stands between the bind and these checks, so the answers must be
        // right as soon as SetRenderTargets returns. They name the client's own surfaces, the ones
        // the caller passed in.
        EXPECT_EQ(client.GetActiveRenderColorSurface(0), color.object);
        EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth.object);
        EXPECT_FALSE(client.IsRenderingToBackBuffer());
        EXPECT_EQ(client.GetCurrentTargetWidth(), 101);
        // The target is not bound again after the factors change, so the size has to be worked out
        // from the current factors when it is asked for, not stored at bind time.
        SetDynamicResolutionFactors(0.5f, 0.5f);
        EXPECT_EQ(client.GetCurrentTargetWidth(), 51) << "50.5 rounds up";
        EXPECT_EQ(client.GetCurrentTargetHeight(), 26);
        // The factors are set through a free function and not through this client, so they are put
        // back to 1 before anything else asks for a scaled size.
        SetDynamicResolutionFactors(1.0f, 1.0f);

        BindClientTestBackBuffer(client);
        EXPECT_TRUE(client.IsRenderingToBackBuffer());
        client.DestroyRenderSurface(color);
        client.DestroyRenderSurface(depth);
        // DestroyRenderSurface clears the caller's handle, so a copy of the pointer taken earlier
        // is the only way to name the old record afterwards.
        EXPECT_EQ(color.object, nullptr);
        client.FinishRendering();
    }
}

TEST(GfxClientSurfaces, MismatchedColourAndDepthSizesAreLoggedAndStillApplied)
{
    for (const GfxThreadingMode mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(int(mode));
        {
            GfxClientTestRun run(mode);
            ASSERT_TRUE(run.started);
            GfxDeviceNull& real = run.real;
            GfxDeviceClient& client = *run.client;
            RenderSurfaceHandle color = client.CreateRenderColorSurface(0, 64, 64, 1, 1, -1, 2, GraphicsFormat(4), 0);
            // Only the width differs, 32 against 64, while the heights agree: one unequal
            // dimension is enough for the message.
            RenderSurfaceHandle depth = client.CreateRenderDepthSurface(0, 32, 64, 1, 1, 2, DepthBufferFormat(2), 0);
            RenderTargetSetup setup;
            setup.color[0] = color.object;
            setup.colorCount = 1;
            setup.depth = depth.object;
            {
                // The capture covers the bind alone and is checked before FinishRendering, so in
                // both modes exactly one message must be there when the call returns.
                ScopedLogCapture log;
                client.SetRenderTargets(setup);
                ASSERT_EQ(log.Count(), 1u);
                EXPECT_EQ(log.Entry(0).message, "Dimensions of color surface does not match dimensions of depth surface");
            }
            // In threaded mode the real device is driven by the worker. The wait makes sure that
            // the bind has been carried out before this thread reads the real device's targets.
            client.FinishRendering();
            // The two sides name a surface differently: the client's handle holds a record, and
            // the real device reports the surface that this record's realSurface points to. Equal
            // pointers prove that the mismatched pair was bound all the same.
            EXPECT_EQ(real.GetActiveRenderColorSurface(0), AsClientRenderSurface(color.object)->realSurface);
            EXPECT_EQ(real.GetActiveRenderDepthSurface(), AsClientRenderSurface(depth.object)->realSurface);
            client.DestroyRenderSurface(color);
            client.DestroyRenderSurface(depth);
        }
    }
}

// Under ThreadSanitizer: the worker fails the creation while this thread goes
// on reading the record; the mark lands at the next reply, read atomically.
TEST(GfxClientSurfaces, ACreationFailingOnTheWorkerWhileTheMainThreadReadsTheSurfaceIsMarkedAtTheReply)
{
    GfxClientTestRun run(kGfxThreadingModeThreaded);
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    for (const uint32_t flags : {0u, kSurfaceDynamicallyScaled})
    {
        // The failure is armed before the creation is recorded, so the worker finds it set
        // whenever it gets to the command. It counts for the next surface creation, which is the
        // one below.
        run.real.FailNthCreation(GfxNullObjectKind::kSurface, 1);
        RenderSurfaceHandle failed = client.CreateRenderColorSurface(0, 16, 16, 1, 1, -1, 2, GraphicsFormat(4), flags);
        // The client hands out a record without waiting for the worker, so the handle is valid
        // even though the creation behind it fails.
        ASSERT_NE(failed.object, nullptr);
        uint32_t seen = 0;
        // The many reads give the worker time to run the failing creation while this thread is
        // still reading. Flags are gathered with OR, so a mark that showed up in a single read
        // would still be found in the check after the loop.
        for (int i = 0; i < 20000; ++i)
            seen |= LoadSurfaceFlags(*failed.object);
        EXPECT_EQ(seen & kSurfaceNoStorage, 0u) << "no reply came while the main thread read";
        // This wait takes in the worker's reply, and with it the mark. From here on both the
        // record and the real surface must carry kSurfaceNoStorage.
        client.FinishRendering();
        EXPECT_NE(LoadSurfaceFlags(*failed.object) & kSurfaceNoStorage, 0u) << flags;
        EXPECT_NE(LoadSurfaceFlags(*AsClientRenderSurface(failed.object)->realSurface) & kSurfaceNoStorage, 0u) << flags;
        client.DestroyRenderSurface(failed);
        // Waits until the destruction has run, so the next round arms its failure with no command
        // of this round outstanding.
        client.FinishRendering();
    }
}

TEST(GfxClientSurfaces, AFailedCreationMarksRecordAndSurfaceAndEmptyRecordsAreSkippedOrStandForTheBackBuffer)
{
    {
        GfxClientTestRun run(kGfxThreadingModeThreaded);
        ASSERT_TRUE(run.started);
        GfxDeviceNull& real = run.real;
        GfxDeviceClient& client = *run.client;
        real.FailNthCreation(GfxNullObjectKind::kSurface, 1);
        RenderSurfaceHandle failed = client.CreateRenderColorSurface(0, 16, 16, 1, 1, -1, 2, GraphicsFormat(4), 0);
        // Unlike in the test above, nothing reads the record while the worker runs. After this
        // wait the flags can be read as plain fields.
        client.FinishRendering();
        ClientRenderSurface* record = AsClientRenderSurface(failed.object);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->realSurface, nullptr);
        EXPECT_NE(record->flags & kSurfaceNoStorage, 0u);
        EXPECT_NE(record->realSurface->flags & kSurfaceNoStorage, 0u);
        client.DestroyRenderSurface(failed);
        client.FinishRendering();

        // A scalable record is registered before the render thread marks it;
        // it still leaves the registry with its destruction.
        real.FailNthCreation(GfxNullObjectKind::kSurface, 1);
        RenderSurfaceHandle scaled = client.CreateRenderColorSurface(0, 16, 16, 1, 1, -1, 2, GraphicsFormat(4), kSurfaceDynamicallyScaled);
        // The pointer is kept because DestroyRenderSurface clears the handle, while the registry
        // is asked about the same record once more afterwards.
        RenderSurfaceBase* scaledRecord = scaled.object;
        // Asked before any wait: registration is part of the create call on this thread and does
        // not depend on the creation's outcome.
        EXPECT_TRUE(GetScalableSurfaceRegistry().IsRegistered(scaledRecord));
        client.FinishRendering();
        EXPECT_NE(scaledRecord->flags & kSurfaceNoStorage, 0u) << "marked while the main thread waited";
        client.DestroyRenderSurface(scaled);
        // Also asked before the wait, so the record must have left the registry by the time
        // DestroyRenderSurface returns, even though it was marked as having no storage.
        EXPECT_FALSE(GetScalableSurfaceRegistry().IsRegistered(scaledRecord));
        client.FinishRendering();

        // A record without a device object: its commands are skipped, one error
        // per kind; bound as a target it stands for the back buffer.
        ClientRenderSurface* empty = AllocClientRenderSurface(true);
        RenderSurfaceHandle emptyHandle{empty};
        // Drops the lines of the creations and destructions above, so the list compared below
        // holds just what the empty record causes.
        real.ClearLoggedCalls();
        ScopedLogCapture log;
        client.ScaleRenderSurface(empty, 0.5f, 0.5f);
        // The repeat is deliberate: three skipped commands must give two errors, because the
        // second ScaleRenderSurface adds none.
        client.ScaleRenderSurface(empty, 0.5f, 0.5f);
        client.DiscardContents(emptyHandle);
        RenderTargetSetup setup;
        setup.color[0] = empty;
        setup.colorCount = 1;
        client.SetRenderTargets(setup);
        client.FinishRendering();
        EXPECT_EQ(log.Count(), 2u) << "one error for ScaleRenderSurface, one for DiscardContents";
        // Neither the scaling nor the discard may appear here. The setup names no depth surface,
        // yet the logged bind has the back buffer's depth beside its colour, so the empty colour
        // record stands for the whole back buffer.
        EXPECT_EQ(GfxClientTestLines(real),
                  (std::vector<std::string>{"SetRenderTargetsImpl 1 backbuffer-color 0 0 backbuffer-depth 0 0 0 -1 0", "FinishRendering"}));
        // A handle without any record must also be accepted. There is no check on it beyond the
        // run getting through the next FinishRendering.
        RenderSurfaceHandle nothing;
        client.DiscardContents(nothing);
        client.FinishRendering();
        // The test allocated this record itself, so it frees it itself, and does so after
        // FinishRendering, when no recorded command can still refer to it.
        FreeClientRenderSurface(empty);
    }
}

TEST(GfxClientSurfaces, AliasRecordsAreMadeOnTheMainThreadWithoutCommands)
{
    {
        GfxClientTestRun run(kGfxThreadingModeThreaded);
        ASSERT_TRUE(run.started);
        GfxDeviceNull& real = run.real;
        GfxDeviceClient& client = *run.client;
        RenderSurfaceHandle color = client.CreateRenderColorSurface(0, 40, 20, 1, 1, -1, 2, GraphicsFormat(4), 0);
        // The creation is completed and its log lines dropped before the alias is made, so
        // whatever the alias calls might send to the device would stand out below.
        client.FinishRendering();
        real.ClearLoggedCalls();
        RenderSurfaceBase* alias = client.AllocRenderSurfaceAlias();
        ASSERT_NE(alias, nullptr);
        // The alias takes over the source's realSurface and its width of 40, and keeps the 9 as
        // its aliasValue. It shares the device surface and does not get one of its own.
        client.SetRenderSurfaceAlias(&alias, color.object, 9);
        const ClientRenderSurface* record = AsClientRenderSurface(alias);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->realSurface, AsClientRenderSurface(color.object)->realSurface);
        EXPECT_EQ(record->aliasValue, 9);
        EXPECT_EQ(record->width, 40);
        // Freeing takes the address of the pointer so that it can clear it. The colour surface is
        // destroyed later, after the alias that shares its realSurface is gone.
        client.FreeRenderSurfaceAlias(&alias);
        EXPECT_EQ(alias, nullptr);
        client.FinishRendering();
        // The wait's own line is the only one, so allocating, setting and freeing the alias all
        // passed without a call to the real device.
        EXPECT_EQ(GfxClientTestLines(real), (std::vector<std::string>{"FinishRendering"}));
        client.DestroyRenderSurface(color);
    }
}

// Two sub-passes, the second reading the first's output, through any device;
// inside the pass the active targets are the current sub-pass's attachments.
void RunRenderPassTestFrame(GfxDevice& device)
{
    device.BeginFrame();
    RenderSurfaceHandle first = device.CreateRenderColorSurface(0, 32, 32, 1, 1, -1, 2, GraphicsFormat(4), 0);
    RenderSurfaceHandle second = device.CreateRenderColorSurface(0, 32, 32, 1, 1, -1, 2, GraphicsFormat(4), 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(0, 32, 32, 1, 1, 2, DepthBufferFormat(2), 0);
    RenderPassSetup pass;
    // The sub-passes name attachments by their index in this array: 0 is the first colour, 1 the
    // second and 2 the depth surface.
    pass.attachments.resize(3);
    pass.attachments[0].surface = first.object;
    pass.attachments[0].loadAction = kLoadActionClear;
    pass.attachments[0].clearValue[2] = 0.5f;
    pass.attachments[1].surface = second.object;
    pass.attachments[1].storeAction = kStoreActionDontCare;
    pass.attachments[2].surface = depth.object;
    pass.depthAttachment = 2;
    pass.subPasses.resize(2);
    pass.subPasses[0].colorOutputs.push_back(0);
    // Attachment 0 is the output of sub-pass 0 and the input of sub-pass 1, which makes the order
    // of the two matter.
    pass.subPasses[1].inputs.push_back(0);
    pass.subPasses[1].colorOutputs.push_back(1);
    pass.subPasses[1].depthFlag = 1;
    device.BeginRenderPass(pass);
    // These expectations run in the direct run as well as in each client run. The count is 1
    // although the pass has two colour attachments, because sub-pass 0 writes just one of them.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), first.object);
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), depth.object);
    EXPECT_EQ(device.GetActiveRenderTargetCount(), 1);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    device.NextSubPass();
    // Moving on makes attachment 1 the active colour at once, with no SetRenderTargets in between.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), second.object);
    device.DrawNullGeometry(kPrimitiveTriangles, 6, 1);
    device.EndRenderPass();
    BindClientTestBackBuffer(device);
    // The loop goes over pointers because DestroyRenderSurface changes the handle it is given.
    // Looping over copies would leave the three originals pointing to destroyed surfaces.
    for (RenderSurfaceHandle* surface : {&first, &second, &depth})
        device.DestroyRenderSurface(*surface);
    device.EndFrame();
    device.FinishRendering();
}

TEST(GfxClientSurfaces, RenderPassesReachTheRealDeviceEmulatedOrWhole)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capabilities are shared by the whole process, so the old value is put back at the end.
    // An ASSERT that fails inside the helper leaves only the helper, so the line that restores the
    // value is still reached.
    const bool saved = caps.hasNativeRenderPass;
    for (bool native : {false, true})
    {
        SCOPED_TRACE(native ? "native passes" : "emulated passes");
        // Set before the helper creates its devices, so the direct run and the client runs it is
        // compared with see the same value.
        caps.hasNativeRenderPass = native;
        ExpectClientRunsMatchDirect(&RunRenderPassTestFrame,
                                    {{kGfxThreadingModeNonThreaded}, {kGfxThreadingModeThreaded}, {kGfxThreadingModeThreaded, 1024}});
    }
    caps.hasNativeRenderPass = saved;
}

TEST(GfxClientSurfaces, DrawsMarkTheirTargetsAndPresentsCleanTheBackBuffer)
{
    GfxClientTestRun run(kGfxThreadingModeThreaded);
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    RenderSurfaceHandle color = client.CreateRenderColorSurface(0, 16, 16, 1, 1, -1, 2, GraphicsFormat(4), 0);
    ClientRenderSurface* record = AsClientRenderSurface(color.object);
    ASSERT_NE(record, nullptr);
    RenderTargetSetup setup;
    setup.color[0] = color.object;
    setup.colorCount = 1;
    client.SetRenderTargets(setup);
    // Binding alone changes nothing: the record stays clean until a draw is announced.
    EXPECT_EQ(record->useState, kClientSurfaceClean);
    // This is the hook that marks the bound targets, so the test needs no real draw to move the
    // record to kClientSurfaceDrawn.
    client.BeforeDrawCall();
    EXPECT_EQ(record->useState, kClientSurfaceDrawn);

    BindClientTestBackBuffer(client);
    EXPECT_EQ(record->useState, kClientSurfaceUnboundAfterDraw) << "drawn, then unbound: it needs its store";
    client.BeforeDrawCall();
    auto* backColor = AsClientRenderSurface(client.GetBackBufferColorSurface());
    ASSERT_NE(backColor, nullptr);
    EXPECT_EQ(backColor->useState, kClientSurfaceDrawn);
    // The present ends the back buffer's drawn state, and the record must show it when the call
    // returns, since no wait comes before the check.
    client.PresentFrame();
    EXPECT_EQ(backColor->useState, kClientSurfaceClean);
    client.DestroyRenderSurface(color);
    client.FinishRendering();
}
} // namespace
