/*
 * Keeps, for each camera or light event, a list of command buffers and runs them when the renderer
 * reaches that event. Each event has two parallel arrays, buffers and masks, which must change
 * together; each buffer entry owns one reference, taken on adding and given back on removal or
 * clearing. RunCameraEvent and RunLightEvent lead to Execute, which opens a profiler section,
 * skips entries whose mask does not match and hands the rest to the buffer execution. Buffers for
 * another queue first wait on a fence for the graphics queue.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
// Execute picks a marker by event number, so the entries must stay in the order of the camera
// event values; one inserted out of place would shift the names of all that follow.
ProfilerMarker gCameraEventMarkers[kCameraEventCount] = {
    {kProfilerCategoryRender, "CommandBuffer.BeforeDepthTexture"},
    {kProfilerCategoryRender, "CommandBuffer.AfterDepthTexture"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeDepthNormalsTexture"},
    {kProfilerCategoryRender, "CommandBuffer.AfterDepthNormalsTexture"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeGBuffer"},
    {kProfilerCategoryRender, "CommandBuffer.AfterGBuffer"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeLighting"},
    {kProfilerCategoryRender, "CommandBuffer.AfterLighting"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeFinalPass"},
    {kProfilerCategoryRender, "CommandBuffer.AfterFinalPass"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeForwardOpaque"},
    {kProfilerCategoryRender, "CommandBuffer.AfterForwardOpaque"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeImageEffectsOpaque"},
    {kProfilerCategoryRender, "CommandBuffer.AfterImageEffectsOpaque"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeSkybox"},
    {kProfilerCategoryRender, "CommandBuffer.AfterSkybox"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeForwardAlpha"},
    {kProfilerCategoryRender, "CommandBuffer.AfterForwardAlpha"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeImageEffects"},
    {kProfilerCategoryRender, "CommandBuffer.AfterImageEffects"},
    {kProfilerCategoryRender, "CommandBuffer.AfterEverything"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeReflections"},
    {kProfilerCategoryRender, "CommandBuffer.AfterReflections"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeHaloAndLensFlares"},
    {kProfilerCategoryRender, "CommandBuffer.AfterHaloAndLensFlares"},
};

// Indexed by light event in the same way as the camera table, so its order is fixed as well.
ProfilerMarker gLightEventMarkers[kLightEventCount] = {
    {kProfilerCategoryRender, "CommandBuffer.BeforeShadowMap"},
    {kProfilerCategoryRender, "CommandBuffer.AfterShadowMap"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeScreenspaceMask"},
    {kProfilerCategoryRender, "CommandBuffer.AfterScreenspaceMask"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeShadowMapPass"},
    {kProfilerCategoryRender, "CommandBuffer.AfterShadowMapPass"},
};

// Closes the marker section on every way out.
class MarkerSection
{
public:
    // Begins the section at once. The marker may be null when Execute is given no table, and the
    // same pointer is passed to both calls so that they pair up.
    MarkerSection(GfxDevice& device, const ProfilerMarker* marker) : m_Device(device), m_Marker(marker) { m_Device.BeginProfileEvent(m_Marker); }
    ~MarkerSection() { m_Device.EndProfileEvent(m_Marker); }
    // A copy would end the same section a second time, so copying is ruled out.
    MarkerSection(const MarkerSection&) = delete;
    MarkerSection& operator=(const MarkerSection&) = delete;

private:
    GfxDevice& m_Device;
    const ProfilerMarker* m_Marker;
};

// The buffer's queue waits for the graphics queue to reach this point.
void WaitForGraphicsQueue(GfxDevice& device, uint32_t queueType)
{
    GPUFencePool* pool = GetGPUFencePool();
    if (!pool)
        return;
    GPUFence* fence = pool->CreateFence(0);
    if (!fence)
        return;
    // The pool's in-flight reference keeps the fence until the GPU passes it.
    device.InsertGPUFence(fence, 0, 2);
    // The order matters: the fence is inserted while the device still records for the graphics
    // queue, then the mode is switched, then the wait is recorded for the other queue. Switching
    // first would make that queue wait for a fence of its own.
    device.SetCommandBufferExecutionMode(int32_t(queueType));
    device.WaitOnGPUFence(fence, 1);
}
} // namespace

// Gives the first of kCameraEventCount markers, to be indexed by event. The table is static, so
// the pointer stays good while the program runs.
const ProfilerMarker* GetCameraEventMarkers()
{
    return gCameraEventMarkers;
}

const ProfilerMarker* GetLightEventMarkers()
{
    return gLightEventMarkers;
}

// A negative count is taken as 0, which makes every event out of range. All lists are created
// here, one per event, so the other methods can index m_Events after a range check alone.
RenderingEvents::RenderingEvents(int32_t eventCount, MemLabelId label)
    : m_Label(label), m_EventCount(eventCount < 0 ? 0 : eventCount), m_Events(label)
{
    m_Events.reserve(uint64_t(m_EventCount), true);
    for (int32_t i = 0; i < m_EventCount; ++i)
        m_Events.emplace_back(label);
}

RenderingEvents::~RenderingEvents()
{
    // Gives back the references the lists still hold.
    ClearAll();
}

const dynamic_array<RenderingCommandBuffer*>& RenderingEvents::GetBuffers(int32_t event) const
{
    // One shared empty list answers for events out of range, so the method can return a reference
    // in every case. For a valid event the reference is to the live list, which later additions
    // and removals change.
    static const dynamic_array<RenderingCommandBuffer*> kNone(kMemRenderer);
    return InRange(event) ? m_Events[uint64_t(event)].buffers : kNone;
}

uint64_t RenderingEvents::GetCommandBufferCount(int32_t event) const
{
    return InRange(event) ? m_Events[uint64_t(event)].buffers.size() : 0;
}

uint64_t RenderingEvents::GetTotalCount() const
{
    uint64_t total = 0;
    for (const RenderingEventList& list : m_Events)
        total += list.buffers.size();
    return total;
}

bool RenderingEvents::AddCommandBuffer(int32_t event, RenderingCommandBuffer& buffer, uint32_t mask)
{
    if (!InRange(event))
        return false;
    // Each entry takes its own reference, so a buffer added twice is held twice and also runs
    // twice. An event out of range returns before this and takes none.
    buffer.Retain();
    m_Events[uint64_t(event)].buffers.push_back(&buffer);
    m_Events[uint64_t(event)].masks.push_back(mask);
    return true;
}

void RenderingEvents::RemoveCommandBuffer(int32_t event, const RenderingCommandBuffer& buffer)
{
    if (!InRange(event))
        return;
    dynamic_array<RenderingCommandBuffer*>& buffers = m_Events[uint64_t(event)].buffers;
    dynamic_array<uint32_t>& masks = m_Events[uint64_t(event)].masks;
    // Compacts both arrays in place and drops every entry for this buffer. Removing A from A, B, A
    // releases the first, moves B with its mask to slot 0, releases the last and leaves a size of
    // 1.
    uint64_t kept = 0;
    for (uint64_t i = 0; i < buffers.size(); ++i)
    {
        // The buffer is compared by address only, so the loop does not read it after its last
        // reference has gone.
        if (buffers[i] == &buffer)
        {
            buffers[i]->Release();
            continue;
        }
        buffers[kept] = buffers[i];
        masks[kept] = masks[i];
        ++kept;
    }
    buffers.resize(kept);
    masks.resize(kept);
}

void RenderingEvents::ClearEvent(int32_t event)
{
    if (!InRange(event))
        return;
    dynamic_array<RenderingCommandBuffer*>& buffers = m_Events[uint64_t(event)].buffers;
    // The references are released before the array is emptied, since the pointers are lost after
    // that.
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
    buffers.clear();
    m_Events[uint64_t(event)].masks.clear_dealloc();
}

void RenderingEvents::ClearAll()
{
    for (int32_t event = 0; event < m_EventCount; ++event)
        ClearEvent(event);
}

void RenderingEvents::CopyFrom(const RenderingEvents& other)
{
    // Copying onto itself must stop here, because ClearAll would release the very buffers that are
    // to be copied.
    if (&other == this)
        return;
    ClearAll();
    // Only events that both sides have are copied. If the other has fewer, the remaining lists
    // here stay empty after ClearAll.
    const int32_t count = m_EventCount < other.m_EventCount ? m_EventCount : other.m_EventCount;
    for (int32_t event = 0; event < count; ++event)
    {
        const dynamic_array<RenderingCommandBuffer*>& buffers = other.m_Events[uint64_t(event)].buffers;
        const dynamic_array<uint32_t>& masks = other.m_Events[uint64_t(event)].masks;
        for (uint64_t i = 0; i < buffers.size(); ++i)
        {
            // The buffers are duplicated rather than shared, so the two sets hold separate
            // objects.
            RenderingCommandBuffer* copy = RenderingCommandBuffer::CreateCopy(buffers[i]->GetLabel(), *buffers[i]);
            // A failed copy skips the mask as well as the buffer, which keeps the two arrays in
            // step.
            if (!copy)
                continue;
            // The copy's own reference becomes the list's.
            m_Events[uint64_t(event)].buffers.push_back(copy);
            m_Events[uint64_t(event)].masks.push_back(masks[i]);
        }
    }
}

void RenderingEvents::Execute(int32_t event, uint32_t runMask, ShaderPassContext& context, RenderNodeQueue* queue,
                              const ProfilerMarker* markers) const
{
    // An event with no buffers leaves before the device is fetched, so no empty profiler section
    // is opened.
    if (!InRange(event) || m_Events[uint64_t(event)].buffers.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    MarkerSection section(device, markers ? &markers[event] : nullptr);
    const dynamic_array<RenderingCommandBuffer*>& buffers = m_Events[uint64_t(event)].buffers;
    const dynamic_array<uint32_t>& masks = m_Events[uint64_t(event)].masks;
    for (uint64_t i = 0; i < buffers.size(); ++i)
    {
        // An entry runs if it shares at least one bit with runMask: a mask of 5 runs for 4 or 1
        // but not for 2, and a mask of 0 does not run at all.
        if ((masks[i] & runMask) == 0)
            continue;
        const RenderingCommandBuffer& buffer = *buffers[i];
        // The wait is set up before the buffer runs, so its work on the other queue can rely on
        // graphics work issued earlier.
        if (buffer.GetQueueType() != kRenderingCommandGraphicsQueue)
            WaitForGraphicsQueue(device, buffer.GetQueueType());
        ExecuteCommandBufferWithState(buffer, context, queue, false, nullptr, buffer.GetQueueType(), nullptr);
    }
}

void RunCameraEvent(const Camera& camera, int32_t event, ShaderPassContext& context)
{
    const RenderingEvents& events = camera.GetRenderEvents();
    if (events.GetCommandBufferCount(event) == 0)
        return;
    // Outside the render loop's context the buffers' renderer entries get a
    // queue of the execution's own.
    const RenderLoopContext* loop = camera.GetRenderLoop().context;
    // Camera events pass the full mask, so entries are not picked by pass as they can be for
    // lights.
    events.Execute(event, kRenderingEventMaskAll, context, loop ? loop->secondNodes : nullptr, GetCameraEventMarkers());
}

// Runs a light's buffers for one event. The caller chooses the mask and supplies the queue, and
// Execute itself copes with an empty or out-of-range event.
void RunLightEvent(const SharedLightData& light, int32_t event, uint32_t mask, ShaderPassContext& context, RenderNodeQueue* queue)
{
    light.GetLightEvents().Execute(event, mask, context, queue, GetLightEventMarkers());
}
