// The execution state's target lookups, and the event lists of cameras and
// lights: marker sections, masks, deep copies, the fence before a buffer
// of another queue, and camera events running their buffers.
#include <memory>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"

namespace RenderingEventsTests
{
// Covers the lookups of the execution state and the event lists; the two helpers let a test tell
// which buffers ran by the global floats they leave in the context.
class RenderingEventsTest : public CommandBufferTest
{
protected:
    void TearDown() override
    {
        // The current camera and the fence pool are global, so both are reset before the base
        // class tears down the rest. The pool is destroyed whether or not the test created one.
        GetRenderManager().SetCurrentCamera(nullptr);
        DestroyGPUFencePool();
        CommandBufferTest::TearDown();
    }
    // A buffer that sets the float under the name to the value.
    static RenderingCommandBuffer* Setting(const char* name, float value)
    {
        // The name serves as buffer label and as property name. The caller owns the one reference
        // from creation and has to release it, even after adding the buffer to a list.
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer, name);
        CommandBufferRecorder(*buffer).SetGlobalFloat(Name(name), value);
        return buffer;
    }
    // Gives -1 for a float that was never set; the tests store positive values, so -1 means that
    // the buffer did not run.
    float Global(const char* name) const
    {
        const float* value = m_Context.properties.FindFloat(PropertyIDFromName(name));
        return value ? *value : -1.0f;
    }
};

// The texture argument is both input and output. It starts as the listed texture, and a type other
// than 0 or a temporary name replaces it, with null when the lookup fails. For type 0 without a
// name it is kept as it is, and even a null counts as found.
TEST_F(RenderingEventsTest, TheStateLooksUpTargetsByTypeAndName)
{
    RenderTexture* listed = MakeTarget(kGraphicsFormatRGBA8UNorm);
    RenderTexture* active = MakeTarget(kGraphicsFormatRGBA8UNorm);
    RenderTexture::SetActive(active, 0, -1, 0, 0);
    RenderingCommandBufferState* state = RenderingCommandBufferState::Create(Buffer(), nullptr, nullptr, nullptr);
    struct Case
    {
        const char* name;
        int32_t type;
        const char* nameID;
        Texture* start;
        bool found;
        Texture* texture;
        const char* message;
    } cases[] = {
        {"the active target", 1, nullptr, listed, true, active, nullptr},
        {"no camera target: the back buffer", 2, nullptr, listed, true, nullptr, nullptr},
        {"a missing built-in target", 3, nullptr, listed, false, nullptr,
         "CommandBuffer: built-in render texture type 3 not found while executing Test buffer (Label)"},
        {"the listed texture", 0, nullptr, listed, true, listed, nullptr},
        {"an absent listed texture", 0, nullptr, nullptr, true, nullptr, nullptr},
        {"a missing temporary", 0, "_Missing", listed, false, nullptr,
         "CommandBuffer: temporary render texture _Missing not found while executing Test buffer (Label)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The filter for repeated messages outlives a case, so it is reset here; two attempts then
        // have to yield one message.
        ClearLoggedOnceMessages();
        ScopedLogCapture capture;
        for (int32_t attempt = 0; attempt < 2; ++attempt)
        {
            Texture* texture = c.start;
            EXPECT_EQ(state->GetAndCheckRT(c.type, c.nameID ? Name(c.nameID) : -1, "Label", texture), c.found);
            EXPECT_EQ(texture, c.texture);
        }
        EXPECT_EQ(Messages(capture), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << "warned once";
    }
    RenderingCommandBufferState::Destroy(state);

    // The camera target given in place of the camera's.
    RenderTexture* const override = listed;
    // The last argument is a pointer to the texture pointer, so null means no override. When it is
    // given, type 2 resolves to that texture instead of to the back buffer.
    state = RenderingCommandBufferState::Create(Buffer(), nullptr, nullptr, &override);
    Texture* texture = nullptr;
    EXPECT_TRUE(state->GetAndCheckRT(2, -1, "Label", texture));
    EXPECT_EQ(texture, listed);
    RenderingCommandBufferState::Destroy(state);
}

// Type 3, which fails without a camera in the test above, now resolves through the current one.
// The expected values are asked from the camera itself, so the test checks that state and camera
// agree.
TEST_F(RenderingEventsTest, TheCamerasTexturesAreTheBuiltInTargetsWhileItIsCurrent)
{
    Camera* camera = MakeCamera();
    RenderTexture* target = MakeTarget(kGraphicsFormatRGBA8UNorm);
    camera->SetTargetTexture(target);
    GetRenderManager().SetCurrentCamera(camera);
    RenderingCommandBufferState* state = RenderingCommandBufferState::Create(Buffer(), nullptr, nullptr, nullptr);
    EXPECT_EQ(state->GetBuiltinTarget(2), camera->GetBuiltinRenderTexture(2));
    EXPECT_EQ(state->GetBuiltinTarget(3), camera->GetBuiltinRenderTexture(3));
    RenderingCommandBufferState::Destroy(state);
}

TEST_F(RenderingEventsTest, LookupsBeforeTheStateIsSetUpAreErrorsEveryTime)
{
    // Constructed directly instead of through Create, which leaves the state without the setup
    // that the lookups need.
    RenderingCommandBufferState state(Buffer(), nullptr);
    ScopedLogCapture capture;
    for (int32_t attempt = 0; attempt < 2; ++attempt)
    {
        Texture* texture = nullptr;
        EXPECT_FALSE(state.GetAndCheckRT(1, -1, "Label", texture));
        EXPECT_EQ(state.FindTempRTPair(Name("_Temp")), nullptr);
    }
    const std::vector<std::string> once = {"CommandBufferState Test buffer GetAndCheckRT called while command buffer is not setup for execution",
                                           "CommandBufferState Test buffer FindTempRTPair _Temp called while command buffer is not setup for execution"};
    std::vector<std::string> twice = once;
    // Both messages repeat on the second attempt, in the same order, so these errors bypass the
    // filter that limits the missing target warnings to one.
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Messages(capture), twice);
    EXPECT_EQ(capture.Entry(0).file, "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.cpp");
}

// Both buffers write the same float, so the value left at the end, 2, shows that the second ran
// last.
TEST_F(RenderingEventsTest, AnEventRunsItsBuffersInOrderInsideItsMarkerAndAnEmptyOneOpensNone)
{
    RenderingEvents events(kCameraEventCount);
    // Nothing has been added yet: an empty event must not open a marker section.
    events.Execute(kCameraEventBeforeSkybox, kRenderingEventMaskAll, m_Context, nullptr, GetCameraEventMarkers());
    EXPECT_TRUE(device().markers.empty());

    RenderingCommandBuffer* first = Setting("_Order", 1.0f);
    RenderingCommandBuffer* second = Setting("_Order", 2.0f);
    EXPECT_TRUE(events.AddCommandBuffer(kCameraEventBeforeSkybox, *first));
    EXPECT_TRUE(events.AddCommandBuffer(kCameraEventBeforeSkybox, *second));
    // The event count is one past the last valid event, so the buffer is refused and gains no
    // reference; the count of 2 below is the test's own and that of the one successful add.
    EXPECT_FALSE(events.AddCommandBuffer(kCameraEventCount, *first));
    EXPECT_EQ(first->GetRefCount(), 2) << "the list holds a reference";
    EXPECT_EQ(events.GetTotalCount(), 2u);
    events.Execute(kCameraEventBeforeSkybox, kRenderingEventMaskAll, m_Context, nullptr, GetCameraEventMarkers());
    EXPECT_EQ(device().markers, (std::vector<std::string>{"begin CommandBuffer.BeforeSkybox", "end CommandBuffer.BeforeSkybox"}));
    EXPECT_EQ(Global("_Order"), 2.0f) << "list order";

    // Removing one buffer and clearing the event each give back the list's reference, leaving the
    // test's own, which it releases at the end.
    events.RemoveCommandBuffer(kCameraEventBeforeSkybox, *second);
    EXPECT_EQ(second->GetRefCount(), 1);
    events.ClearEvent(kCameraEventBeforeSkybox);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_EQ(events.GetTotalCount(), 0u);
    first->Release();
    second->Release();
}

// A buffer runs when its mask and the mask of the current pass overlap. The cascade 0 buffer has
// bit 0x40, so it is skipped for the spot and cube face passes.
TEST_F(RenderingEventsTest, ALightBufferRunsForThePassesItsMaskNames)
{
    RenderingEvents events(kLightEventCount);
    RenderingCommandBuffer* cascade = Setting("_Cascade", 1.0f);
    RenderingCommandBuffer* every = Setting("_Every", 1.0f);
    events.AddCommandBuffer(kLightEventBeforeShadowMapPass, *cascade, ShadowPassMaskCascade(0));
    // Added without a mask, so the default applies, which lets it run in each of the three passes
    // tried here.
    events.AddCommandBuffer(kLightEventBeforeShadowMapPass, *every);
    struct Case
    {
        uint32_t mask;
        float cascade;
    } cases[] = {{kShadowPassMaskSpot, -1.0f}, {ShadowPassMaskCubeFace(5), -1.0f}, {ShadowPassMaskCascade(0), 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        // Without this the float from an earlier case would remain and hide a buffer that was
        // skipped.
        m_Context.properties.Clear();
        events.Execute(kLightEventBeforeShadowMapPass, c.mask, m_Context, nullptr, GetLightEventMarkers());
        EXPECT_EQ(Global("_Cascade"), c.cascade);
        EXPECT_EQ(Global("_Every"), 1.0f);
    }
    EXPECT_EQ(ShadowPassMaskCascade(0), 0x40u);
    EXPECT_EQ(device().markers.back(), "end CommandBuffer.BeforeShadowMapPass");
    cascade->Release();
    every->Release();
}

TEST_F(RenderingEventsTest, CopyingALightDeepCopiesItsBuffersAndSharesBlocksAndFences)
{
    CreateGPUFencePool();
    // The light data is reference counted, so the unique_ptr has to give up its reference through
    // Release instead of deleting the object.
    struct Releaser
    {
        void operator()(SharedLightData* record) const { record->Release(); }
    };
    std::unique_ptr<SharedLightData, Releaser> source(NewThreadShared<SharedLightData>(kMemRenderer, __FILE__, __LINE__));
    RenderingCommandBuffer* buffer = Setting("_Light", 3.0f);
    ShaderPropertySheet* block = ShaderPropertySheet::CreateShared(kMemShader);
    buffer->AddPropertyBlock(*block);
    GPUFence* fence = GetGPUFencePool()->CreateFence(0);
    buffer->AddFence(*fence);
    source->GetLightEvents().AddCommandBuffer(kLightEventAfterShadowMap, *buffer, 0x400);
    // From here on the source's event list holds the single reference, and the raw pointer stays
    // valid as long as that list keeps the buffer.
    buffer->Release();

    // The copy constructor makes new command buffers with the same stream, but the blocks and
    // fences they list are the same objects with one more reference each.
    std::unique_ptr<SharedLightData, Releaser> copy(NewThreadShared<SharedLightData>(kMemRenderer, __FILE__, __LINE__, *source));
    const dynamic_array<RenderingCommandBuffer*>& copied = copy->GetLightEvents().GetBuffers(kLightEventAfterShadowMap);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_NE(copied[0], buffer);
    EXPECT_EQ(copied[0]->GetStreamSize(), buffer->GetStreamSize());
    EXPECT_EQ(copied[0]->GetPropertyBlocks()[0], block);
    EXPECT_EQ(copied[0]->GetFences()[0], fence);
    // One reference each from its creation, the source's buffer and the copied buffer.
    EXPECT_EQ(block->GetReferenceCount(), 3);
    EXPECT_EQ(fence->GetRefCount(), 3) << "in flight, the buffer and its copy";
    copy->GetLightEvents().Execute(kLightEventAfterShadowMap, kShadowPassMaskSpot, m_Context, nullptr, GetLightEventMarkers());
    EXPECT_EQ(Global("_Light"), 3.0f) << "the mask came along";

    // Clearing the copy destroys its buffers and takes each shared count down from 3 to 2. The
    // source's buffer keeps its reference and its stream.
    copy->ClearLightEvents();
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_EQ(buffer->GetStreamSize(), 8u + 4u);
    EXPECT_EQ(block->GetReferenceCount(), 2);
    EXPECT_EQ(fence->GetRefCount(), 2);
    // Drops the test's own reference; the one left belongs to the source's buffer and goes with
    // it.
    block->Release();
}

// With a pool, a fence is inserted on the graphics queue and the other queue waits on it before
// the buffer runs. Those three calls come in front of the two mode changes that also happen
// without a pool.
TEST_F(RenderingEventsTest, ABufferForAnotherQueueWaitsOnAPoolFenceInsertedOnTheGraphicsQueue)
{
    RenderingEvents events(kCameraEventCount);
    RenderingCommandBuffer* compute = Setting("_Compute", 1.0f);
    compute->SetQueueType(0);
    compute->SetExecutionFlags(kCommandBufferExecutionAsyncCompute);
    events.AddCommandBuffer(kCameraEventAfterEverything, *compute);
    struct Case
    {
        bool pool;
        std::vector<std::string> lines;
    } cases[] = {
        {true,
         {"InsertGPUFence 0 2", "SetCommandBufferExecutionMode 0", "WaitOnGPUFence 1", "SetCommandBufferExecutionMode 0",
          "SetCommandBufferExecutionMode 3"}},
        // Without a pool the fence is left out.
        {false, {"SetCommandBufferExecutionMode 0", "SetCommandBufferExecutionMode 3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pool);
        if (c.pool)
            CreateGPUFencePool();
        else
            DestroyGPUFencePool();
        // Each case compares the full list of calls, so the calls of the previous case must be
        // gone.
        device().ClearLog();
        events.Execute(kCameraEventAfterEverything, kRenderingEventMaskAll, m_Context, nullptr, GetCameraEventMarkers());
        // The fence and queue calls, in log order.
        std::vector<std::string> ordered;
        for (const GfxDeviceCall& call : device().GetLoggedCalls())
        {
            const std::string line = call.line.c_str();
            // No prefix here is the start of another, so a line is added at most once and the log
            // order is kept.
            for (const char* prefix : {"InsertGPUFence", "SetCommandBufferExecutionMode", "WaitOnGPUFence"})
            {
                if (line.rfind(prefix, 0) == 0)
                    ordered.push_back(line);
            }
        }
        EXPECT_EQ(ordered, c.lines);
        // The pool exists just in this case. It is new, so a single fence taken shows as one fewer
        // free and one in flight.
        if (c.pool)
        {
            EXPECT_EQ(GetGPUFencePool()->GetFreeCount(0), kGPUFencesPerPoolList - 1) << "a fence of list 0";
            EXPECT_EQ(GetGPUFencePool()->GetInFlightCount(), 1);
        }
    }
    compute->Release();
}

// The event without buffers fires first and must leave the float unset and open no marker; the
// event that holds the buffer then runs it.
TEST_F(RenderingEventsTest, ACameraEventRunsTheCamerasBuffers)
{
    Camera* camera = MakeCamera();
    RenderingCommandBuffer* buffer = Setting("_Camera", 5.0f);
    camera->GetRenderEvents().AddCommandBuffer(kCameraEventBeforeForwardOpaque, *buffer);
    // The camera's event list holds its own reference, so the buffer lives on until the events
    // below are fired.
    buffer->Release();
    FireCameraEvent(*camera, kCameraEventAfterForwardOpaque, m_Context);
    EXPECT_EQ(Global("_Camera"), -1.0f);
    FireCameraEvent(*camera, kCameraEventBeforeForwardOpaque, m_Context);
    EXPECT_EQ(Global("_Camera"), 5.0f);
    EXPECT_EQ(device().markers, (std::vector<std::string>{"begin CommandBuffer.BeforeForwardOpaque", "end CommandBuffer.BeforeForwardOpaque"}));
    // The listener is told of both events, including the one with no buffers to run.
    EXPECT_EQ(Events(), (std::vector<int32_t>{kCameraEventAfterForwardOpaque, kCameraEventBeforeForwardOpaque})) << "the listener still hears";
}
} // namespace RenderingEventsTests
