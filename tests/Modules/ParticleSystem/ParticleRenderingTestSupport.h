/*
 * Puts a recording device in place of the current and the real one for the length of a test, so
 * that tests can check what particle rendering hands to the graphics layer without drawing.
 * Scheduled job groups and draw-time calls are copied into two lists in the order they arrive;
 * scheduling is also forwarded to the null device, so the jobs take their usual path. A global
 * pointer can make the first job of each group wait until the test releases it. The scope object
 * swaps devices and caps and undoes that in a fixed order. The fixture owns that scope and ends
 * the geometry job frame around each test.
 */
#pragma once
// Particle rendering on a recording null device: the device keeps the items
// of every geometry-job group scheduled on it (and can answer with a result
// word), a world of particle systems with renderers, and the views their
// geometry is prepared for.
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>
#include "Modules/ParticleSystem/ParticleGeometryBufferPool.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RendererCallbackContext.h"
#include "tests/Modules/ParticleSystem/ParticleSystemTestSupport.h"

namespace ParticleRenderingTestSupport
{
// One group of geometry jobs as the device was handed it.
struct ScheduledGroup
{
    // A copy of the caller's array, so a test can still read the items after the job data they
    // came from has gone.
    std::vector<GeometryJobItem> items;
    GeometryBufferHandle vertices;
    GeometryBufferHandle indices;
    GeometryJobFence fence = kNoGeometryJobFence;
};

// Holds the first job of the groups scheduled while it is set back until
// released, and tells when that job has ended.
struct LateJob
{
    // Guards released. The finished flag is atomic instead, so a test can poll it without taking
    // the lock.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::atomic<bool> finished{false};
    // One slot for all groups: each scheduling call overwrites it, so groups that are in flight
    // together have to use the same job function.
    JobForEachFunc job = nullptr;

    // The flag changes under the lock, so a job that has just tested it and is about to sleep
    // cannot miss the wake-up. All waiters are woken because each group scheduled meanwhile has
    // its own first job waiting.
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Call this only after the released jobs have ended. A job that was notified but has not yet
    // rechecked the flag would find it false again and go on waiting.
    void Rearm()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = false;
        finished.store(false);
    }
};
// Null means jobs run undelayed. Once set, it has to stay set until the jobs scheduled under it
// have ended, because they read it again while running.
inline LateJob* gLateJob = nullptr;

// Stands in for the real item job with the same user data. Only index 0 waits; the other items run
// straight through, which lets a test see a group that is partly done.
inline void RunLateJob(void* userData, uint32_t index)
{
    if (index == 0)
    {
        std::unique_lock<std::mutex> lock(gLateJob->mutex);
        // The predicate covers a release that came before the wait began, as well as spurious
        // wake-ups.
        gLateJob->changed.wait(lock, [] { return gLateJob->released; });
    }
    // The lock went out of scope with the block above, so the real job runs without holding it.
    // For index 0 the finished flag is set afterwards, so seeing it true means the item's work is
    // done.
    gLateJob->job(userData, index);
    if (index == 0)
        gLateJob->finished.store(true);
}

class ParticleRecordingDevice : public GfxDeviceNull
{
public:
    // Records the group, then lets the null device schedule it. The return value is the test's
    // chosen result and not the one from the null device, so a test can play any answer while the
    // jobs still go through.
    int32_t ScheduleDynamicVBOGeometryJobs(GeometryJobFence fence, JobForEachFunc itemJob, JobFunc combine,
                                           GeometryJobFenceCallback fenceCallback, void* userData, uint32_t itemCount,
                                           const GeometryBufferHandle& vertexChunk, const GeometryBufferHandle& indexChunk) override
    {
        if (gLateJob)
        {
            // The real function is stored before the jobs are forwarded, since a worker may start
            // on one at once.
            gLateJob->job = itemJob;
            itemJob = &RunLateJob;
        }
        ScheduledGroup group;
        // Relies on the user data being a GeometryJobItems, whichever item job is passed in.
        const GeometryJobItem* items = static_cast<GeometryJobItems*>(userData)->items;
        group.items.assign(items, items + itemCount);
        group.vertices = vertexChunk;
        group.indices = indexChunk;
        group.fence = fence;
        groups.push_back(group);
        GfxDeviceNull::ScheduleDynamicVBOGeometryJobs(fence, itemJob, combine, fenceCallback, userData, itemCount, vertexChunk, indexChunk);
        return result;
    }
    // The first fence is 1, so the counter also tells how many were inserted.
    uint32_t InsertCPUFence() override { return ++cpuFences; }

    // What the draws hand the device, in order.
    struct Event
    {
        enum Kind
        {
            kStencil,
            kProperties,
            kDynamicDraw,
            kDraw,
        } kind = kDraw;
        // Each kind fills its own fields and leaves the rest at these defaults: the stencil pair
        // for kStencil, the instance value and texture flag for kProperties, and the buffers,
        // sizes and ranges for the two draws.
        const CachedStencilState* stencil = nullptr;
        int32_t reference = 0;
        // Properties: the base instance value (-1 none) and whether a sprite texture came.
        float baseInstance = -1.0f;
        bool mainTexture = false;
        GfxBuffer* vertices = nullptr;
        GfxBuffer* indices = nullptr;
        // Filled by dynamic draws only; a plain draw leaves it 0.
        uint32_t stride = 0;
        uint32_t indexSize = 0;
        std::vector<DrawBuffersRange> ranges;
    };
    void SetStencilState(const CachedStencilState* state, int32_t stencilRef) override
    {
        Event event;
        event.kind = Event::kStencil;
        event.stencil = state;
        event.reference = stencilRef;
        events.push_back(event);
        GfxDeviceNull::SetStencilState(state, stencilRef);
    }
    void SetInstanceProperties(const ShaderPropertySheet& sheet) override
    {
        Event event;
        event.kind = Event::kProperties;
        // A sheet without the property yields null and leaves the -1, so an absent base instance
        // can be told from a base of 0.
        if (const float* base = sheet.FindFloat(ShaderPropertyID{GetBaseInstanceIDProperty()}))
            event.baseInstance = *base;
        event.mainTexture = sheet.GetTextureDimension(PropertyIDFromName("_MainTex")) != 0;
        events.push_back(event);
        GfxDeviceNull::SetInstanceProperties(sheet);
    }
    // Unlike the state calls, this does not go on to the null device. The fence is therefore put
    // back here, and the ranges are copied because the caller's array need only last for the call.
    void DrawDynamicBuffers(const DynamicVBOChunkHandle& vertexChunk, uint32_t stride, const DynamicVBOChunkHandle& indexChunk, uint32_t indexSize,
                            GeometryJobFence& fence, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration*) override
    {
        PutGeometryJobFence(fence);
        Event event;
        event.kind = Event::kDynamicDraw;
        event.vertices = vertexChunk.buffer;
        event.indices = indexChunk.buffer;
        event.stride = stride;
        event.indexSize = indexSize;
        event.ranges.assign(ranges, ranges + rangeCount);
        events.push_back(event);
    }
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* streams, const int32_t*, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration*) override
    {
        Event event;
        event.kind = Event::kDraw;
        // Only the first stream is kept; a draw with no streams records null instead of reading
        // the array.
        event.vertices = streamCount > 0 ? streams[0] : nullptr;
        event.indices = indices;
        event.indexSize = indexSize;
        event.ranges.assign(ranges, ranges + rangeCount);
        events.push_back(event);
    }
    // Returns copies in recorded order, so the result stays valid when later draws make the event
    // list grow.
    std::vector<Event> EventsOf(Event::Kind kind) const
    {
        std::vector<Event> found;
        for (const Event& event : events)
            if (event.kind == kind)
                found.push_back(event);
        return found;
    }

    std::vector<Event> events;
    std::vector<ScheduledGroup> groups;
    int32_t result = 0;
    uint32_t cpuFences = 0;
};

// The recording device as the current and the real device for the scope,
// with the null device's caps; the particle buffer pool and the frame's
// buffers go before it does.
class ScopedParticleRecordingDevice
{
public:
    // The initialisers save both devices and the caps before the body changes them. The caps are
    // held by value, because filling in the null device's caps overwrites the global ones. Without
    // an earlier device both pointers are null, and null is what gets restored.
    ScopedParticleRecordingDevice()
        : m_PreviousDevice(IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr),
          m_PreviousRealDevice(IsGfxDeviceCreated() ? &GetRealGfxDevice() : nullptr), m_PreviousCaps(GetGraphicsCaps())
    {
        FillNullDeviceCaps();
        // Storage comes from the engine's allocator and the object is built in place, so the
        // destructor has to run the device's destructor by hand and free the block under the same
        // label.
        void* memory = AllocateMemory(sizeof(ParticleRecordingDevice), alignof(ParticleRecordingDevice), kMemGfxDevice, 0, __FILE__, __LINE__);
        m_Device = new (memory) ParticleRecordingDevice();
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
    }
    // Everything that may hold buffers of this device is let go while it is still current. Only
    // then are the earlier devices put back, and the recording device is destroyed last, when
    // neither global points at it any more.
    ~ScopedParticleRecordingDevice()
    {
        GetGeometryJobTasks().EndFrame(*m_Device);
        ParticleGeometryBufferPool::Get().Shutdown();
        RenderTexture::ReleaseEveryRenderTexture();
        CleanupDynamicBuffers();
        ReleaseSkyboxBuffers();
        SetGfxDevice(m_PreviousDevice);
        SetRealGfxDevice(m_PreviousRealDevice);
        m_Device->~ParticleRecordingDevice();
        FreeMemory(m_Device, kMemGfxDevice);
        GetGraphicsCaps() = m_PreviousCaps;
    }
    // Copying is barred because two scopes would each destroy the same device and restore the
    // globals twice.
    ScopedParticleRecordingDevice(const ScopedParticleRecordingDevice&) = delete;
    ScopedParticleRecordingDevice& operator=(const ScopedParticleRecordingDevice&) = delete;

    ParticleRecordingDevice& Device() { return *m_Device; }

private:
    ParticleRecordingDevice* m_Device;
    GfxDevice* m_PreviousDevice;
    GfxDevice* m_PreviousRealDevice;
    GraphicsCaps m_PreviousCaps;
};

class ParticleRenderingTest : public ParticleSystemTestSupport::ParticleWorldTest
{
protected:
    void SetUp() override
    {
        ParticleWorldTest::SetUp();
        // Ends the frame once the world is up, so geometry tasks left from before do not run into
        // the test.
        GetGeometryJobTasks().EndFrame(m_Device.Device());
    }
    void TearDown() override
    {
        // Geometry tasks and the shared fences are finished before the base class takes the world
        // down, so no job still works on particles of a system that is being destroyed.
        GetGeometryJobTasks().EndFrame(m_Device.Device());
        Manager().SyncSharedFences();
        ParticleWorldTest::TearDown();
    }

    ParticleRecordingDevice& device() { return m_Device.Device(); }

    // A system on its own game object with a renderer beside it.
    ParticleSystemRenderer* SystemWithRenderer(ParticleSystem*& system)
    {
        system = NewSystem();
        auto* renderer = NewRegisteredObject<ParticleSystemRenderer>();
        system->GetGameObject().AddComponentInternal(renderer);
        return renderer;
    }
    ParticleSystemRenderer* RendererWithParticles(uint32_t count, ParticleSystem** systemOut = nullptr)
    {
        ParticleSystem* system = nullptr;
        ParticleSystemRenderer* renderer = SystemWithRenderer(system);
        SetStillParticles(*system, count);
        if (systemOut)
            *systemOut = system;
        return renderer;
    }

    // count live particles at rest along x, size 1, white, young.
    static void SetStillParticles(ParticleSystem& system, uint32_t count)
    {
        ParticleSystemParticles& p = system.GetParticles();
        p.Resize(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = a == 0 ? static_cast<float>(i) : 0.0f;
                p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
            }
            p.rotation[2][i] = 0.0f;
            p.startSize[0][i] = 1.0f;
            p.color[i] = 0xFFFFFFFFu;
            p.agePercent[i] = 10.0f;
            // An inverse of 1 is a one-second life, so 10 percent means 0.1 s lived and 0.9 s
            // left.
            p.invStartLifetime[i] = 1.0f;
            // Seeds start at 1, so they are distinct and none is zero.
            p.randomSeed[i] = i + 1;
        }
    }

    // A view 10 units behind particles at z = 0: the default renderer's size
    // limit (a depth's worth) stays clear of their sizes, where in the view's
    // own plane it would collapse them.
    static RendererCallbackContext InFrontOfTheView()
    {
        RendererCallbackContext context;
        // The particles at z = 0 land at z = -10 in view space.
        context.worldToCamera.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
        return context;
    }

    // One view's preparation through the kind's callback.
    static void PrepareView(std::vector<BaseRenderer*> renderers, const RendererCallbackContext& context = RendererCallbackContext())
    {
        // The callback takes a mutable pointer and a count, which is why the list is taken by
        // value: a test can pass a braced list, and changes to the array stay in the copy.
        GlobalCallbacks::Get().prepareRenderNodes[kRendererParticleSystem].Invoke(renderers.data(), static_cast<int32_t>(renderers.size()),
                                                                                  context);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the recording device
    // is current for the whole life of the test's world.
    ScopedParticleRecordingDevice m_Device;
};
} // namespace ParticleRenderingTestSupport
