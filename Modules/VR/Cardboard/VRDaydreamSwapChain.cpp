/*
 * Drives a GVR swap chain from the render thread. The two public render-thread entry points copy
 * the pending settings into m_Settings first and publish m_Results last, so the steps in between
 * work on private state without holding the lock. A frame lives from AcquireFrame to SubmitFrame,
 * and submitting must come first because AcquireFrame keeps a frame that is already held. Runtime
 * functions are fetched through Entry, which gives null without a loaded table, and a step whose
 * functions are missing is skipped.
 */
#include "Modules/VR/Cardboard/VRDaydreamSwapChain.h"
#include <GLES3/gl32.h>
#include <chrono>
#include <thread>
#include "Modules/VR/Cardboard/GvrEntries.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceServices.h"

namespace
{
constexpr int32_t kFeatureMultiview = 1;
constexpr int32_t kDepthStencilNone = 255;
constexpr auto kAcquireRetry = std::chrono::milliseconds(10);

using NativeBracket = void (*)();

// The device's native-rendering brackets: begin, end.
class NativeRenderingScope
{
public:
    // Keeps the pointer and not a copy of the table, so the table must outlive the scope; a null
    // table or a null entry makes that bracket do nothing.
    explicit NativeRenderingScope(const void* table) : m_Table(static_cast<const NativeBracket*>(table))
    {
        if (m_Table && m_Table[0])
            m_Table[0]();
    }
    ~NativeRenderingScope()
    {
        if (m_Table && m_Table[1])
            m_Table[1]();
    }
    NativeRenderingScope(const NativeRenderingScope&) = delete;
    NativeRenderingScope& operator=(const NativeRenderingScope&) = delete;

private:
    const NativeBracket* m_Table;
};
} // namespace

void DaydreamSwapChain::HandOver(const GvrRenderSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_HandOverLock);
    m_Pending = settings;
}

// Only the size mark is cleared; the other results stay, so calling this twice with no event in
// between returns the same size and fields of view.
GvrRenderResults DaydreamSwapChain::TakeResults()
{
    std::lock_guard<std::mutex> lock(m_HandOverLock);
    const GvrRenderResults results = m_Shared;
    m_Shared.sizeChanged = false;
    return results;
}

// m_Pending is left in place, so an event that arrives before the next hand-over works with the
// same settings again.
void DaydreamSwapChain::TakeSettings()
{
    std::lock_guard<std::mutex> lock(m_HandOverLock);
    m_Settings = m_Pending;
}

// A size change stays marked until the main thread has taken it.
void DaydreamSwapChain::Publish()
{
    std::lock_guard<std::mutex> lock(m_HandOverLock);
    const bool sizeChanged = m_Shared.sizeChanged || m_Results.sizeChanged;
    m_Shared = m_Results;
    m_Shared.sizeChanged = sizeChanged;
    // The mark now lives in m_Shared; left set here, it would be raised again by the next Publish
    // after the main thread had already taken it.
    m_Results.sizeChanged = false;
}

bool DaydreamSwapChain::IsGLES() const
{
    if (!IsGfxDeviceCreated())
        return false;
    const int32_t renderer = GetRealGfxDevice().GetRenderer();
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x;
}

void DaydreamSwapChain::OnRenderThreadEvent(int32_t event, uint64_t argument, const void* nativeTable)
{
    TakeSettings();
    // Returning here also skips Publish, so the main thread keeps the results it last saw.
    if (m_Settings.xrDisplay || !m_Settings.table)
        return;
    switch (event)
    {
        case kVRGfxEventFrameBegin:
            // Refilling the list brings back the recommended viewports, so the scale has to be
            // applied after it, not before.
            if (!m_Paused && (m_Settings.videoLayer || m_Settings.viewportScaleChanged))
            {
                UpdateEyeFieldsOfView();
                ApplyViewportScale();
            }
            break;
        case kVRGfxEventFrameSubmitted:
            if (!m_Paused)
            {
                NativeRenderingScope native(nativeTable);
                SubmitFrame();
                AcquireFrame();
                RefreshRenderSize();
            }
            break;
        case kVRGfxEventRenderingStarts:
        {
            NativeRenderingScope native(nativeTable);
            // Runs once per object: later rendering starts reuse the multiview answer, which
            // decides how CreateSwapChain lays out its buffers.
            if (IsGLES() && !m_GLInitialised)
            {
                if (auto initialize = Entry<gvr::ContextFn>(kGvrInitializeGL))
                    initialize(m_Settings.context);
                auto feature = Entry<gvr::FeatureFn>(kGvrIsFeatureSupported);
                m_Results.multiview = m_Settings.stereoPath && feature && feature(m_Settings.context, kFeatureMultiview);
                m_GLInitialised = true;
            }
            // The swap chain takes its size from m_Results, so the size is read first. The mark is
            // then dropped because the chain built next already has that size.
            RefreshRenderSize();
            m_Results.sizeChanged = false;
            // The default of -1, like 0, becomes 1 sample; 4 stays 4.
            CreateSwapChain(m_Settings.antiAliasing < 1 ? 1 : m_Settings.antiAliasing);
            break;
        }
        case kVRGfxEventRenderingStops:
        {
            NativeRenderingScope native(nativeTable);
            DestroySwapChain();
            break;
        }
        case kVRGfxEventPauseChanged:
        {
            NativeRenderingScope native(nativeTable);
            // Only the argument 1 pauses; other values resume. While paused, the frame events
            // neither submit nor acquire, but they still publish.
            m_Paused = argument == 1;
            if (m_Paused)
            {
                if (auto pause = Entry<gvr::ContextFn>(kGvrPauseTracking))
                    pause(m_Settings.context);
            }
            else
            {
                if (auto resume = Entry<gvr::ContextFn>(kGvrResumeTracking))
                    resume(m_Settings.context);
                RefreshRenderSize();
                if (auto resumed = Entry<gvr::ContextFn>(kGvrAfterResume))
                    resumed(m_Settings.context);
            }
            break;
        }
        default:
            break;
    }
    Publish();
}

// Eye 0 submits the held frame, unless xrDisplay is set, and acquires the next; eye 1 reuses that
// frame and acquires only when none is held. Returns 0, with nothing published, when the device is
// not OpenGL ES or there is no function table; otherwise 1.
uint64_t DaydreamSwapChain::GetEyeFramebuffer(uint32_t eye, uint32_t textureIndex, const VREyeSurfaceDescription* surface,
                                              uint64_t* outNativeTexture)
{
    TakeSettings();
    if (!IsGLES() || !m_Settings.table)
        return 0;
    if (eye == 0 || !m_Frame)
    {
        if (!m_Settings.xrDisplay)
            SubmitFrame();
        // The first texture of eye 0 marks a new set of eye surfaces: the chain is rebuilt at the
        // surface's size and sample count, while requests for later textures keep it.
        if (eye == 0 && textureIndex == 0 && surface)
        {
            m_Results.width = surface->width;
            m_Results.height = surface->height;
            CreateSwapChain(static_cast<int32_t>(surface->samples));
        }
        AcquireFrame();
    }
    auto framebufferOf = Entry<gvr::FramebufferFn>(kGvrGetFramebufferObject);
    auto bind = Entry<gvr::ObjectFn>(kGvrBindFrame);
    const uint32_t framebuffer = m_Frame && framebufferOf ? framebufferOf(m_Frame, static_cast<int32_t>(eye)) : 0;
    if (m_Frame && bind)
        bind(m_Frame);
    // The runtime bound its own framebuffer behind the device's back.
    GetRealGfxDevice().InvalidateState();
    if (GfxDeviceGLES* device = GetGLESDevice(); device && outNativeTexture)
        *outNativeTexture = static_cast<uint64_t>(
            QueryFramebufferAttachment(*device, framebuffer, GetCurrentEAGLContext(), GL_COLOR_ATTACHMENT0).objectName);
    if (eye == 0 && textureIndex < kRememberedFramebuffers)
        m_FramebufferIds[textureIndex] = framebuffer;
    Publish();
    return 1;
}

// Learns the size from the runtime and only reports a change; the swap chain itself keeps its old
// size until CreateSwapChain runs again. Since m_LastSize starts at 0, a size of 0 counts as
// unchanged.
void DaydreamSwapChain::RefreshRenderSize()
{
    auto maximum = Entry<gvr::PackedSizeFn>(kGvrGetMaximumSize);
    if (!maximum)
        return;
    const uint64_t size = maximum(m_Settings.context);
    if (size == m_LastSize)
        return;
    // Width sits in the low 32 bits and spans both eyes, height in the high 32: 2560 and 1440 give
    // 1280 by 1440 per eye.
    m_Results.width = static_cast<uint32_t>(size & 0xFFFFFFFFu) / 2;
    m_Results.height = static_cast<uint32_t>(size >> 32);
    m_Results.sizeChanged = true;
    EnsureViewports();
    UpdateEyeFieldsOfView();
    m_LastSize = size;
}

void DaydreamSwapChain::EnsureViewports()
{
    auto newList = Entry<gvr::NewObjectFn>(kGvrNewViewportList);
    auto newViewport = Entry<gvr::NewObjectFn>(kGvrNewViewport);
    if (!m_ViewportList && newList)
        m_ViewportList = newList(m_Settings.context);
    for (void*& viewport : m_Viewports)
        if (!viewport && newViewport)
            viewport = newViewport(m_Settings.context);
}

// Refills the list, then pulls each eye's entry into its own viewport object to read the field of
// view. Changes to that object count only once it is stored back into the list, which is what
// SubmitFrame passes on.
void DaydreamSwapChain::UpdateEyeFieldsOfView()
{
    auto fill = Entry<gvr::ContextListFn>(kGvrGetRecommendedViewports);
    auto item = Entry<gvr::ListItemFn>(kGvrGetViewportListItem);
    auto fov = Entry<gvr::ViewportRectFn>(kGvrGetViewportFieldOfView);
    if (!m_ViewportList || !fill || !item || !fov)
        return;
    fill(m_Settings.context, m_ViewportList);
    const bool layered = m_Results.multiview && IsGLES();
    auto setBuffer = Entry<gvr::ObjectValueFn>(kGvrSetSourceBuffer);
    auto setLayer = Entry<gvr::ObjectValueFn>(kGvrSetSourceLayer);
    auto store = Entry<gvr::ListItemFn>(kGvrSetViewportListItem);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        if (!m_Viewports[eye])
            continue;
        item(m_ViewportList, static_cast<uint64_t>(eye), m_Viewports[eye]);
        m_Results.eyeFov[eye] = fov(m_Viewports[eye]);
        m_Results.eyeFovKnown = true;
        if (!layered || !setBuffer || !setLayer || !store)
            continue;
        // Both eyes render into layers of the one buffer.
        setBuffer(m_Viewports[eye], 0);
        setLayer(m_Viewports[eye], eye);
        store(m_ViewportList, static_cast<uint64_t>(eye), m_Viewports[eye]);
    }
}

// Shrinks the part of the buffer each eye is sampled from: a scale of 0.8 gives a rectangle from 0
// to 0.8 on both axes, 64% of the area.
void DaydreamSwapChain::ApplyViewportScale()
{
    auto item = Entry<gvr::ListItemFn>(kGvrGetViewportListItem);
    auto reset = Entry<gvr::ObjectFn>(kGvrResetSourceRect);
    auto setRect = Entry<gvr::ObjectRectFn>(kGvrSetSourceRect);
    auto store = Entry<gvr::ListItemFn>(kGvrSetViewportListItem);
    if (!m_ViewportList || !item || !setRect || !store)
        return;
    const float scale = m_Settings.viewportScale;
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        if (!m_Viewports[eye])
            continue;
        item(m_ViewportList, static_cast<uint64_t>(eye), m_Viewports[eye]);
        if (reset)
            reset(m_Viewports[eye]);
        setRect(m_Viewports[eye], GvrRect{0.0f, scale, 0.0f, scale});
        store(m_ViewportList, static_cast<uint64_t>(eye), m_Viewports[eye]);
    }
}

void DaydreamSwapChain::CreateSwapChain(int32_t samples)
{
    if (!IsGLES())
        return;
    auto newSpec = Entry<gvr::NewObjectFn>(kGvrNewBufferSpec);
    auto destroySpec = Entry<gvr::DestroyObjectFn>(kGvrDestroyBufferSpec);
    auto create = Entry<gvr::CreateSwapChainFn>(kGvrCreateSwapChain);
    // Checked before DestroySwapChain, so the existing chain survives when these functions are
    // missing.
    if (!newSpec || !create)
        return;
    DestroySwapChain();
    m_Samples = samples;
    auto setSize = Entry<gvr::ObjectSizeFn>(kGvrSetBufferSize);
    auto setSamples = Entry<gvr::ObjectValueFn>(kGvrSetBufferSamples);
    auto setColor = Entry<gvr::ObjectValueFn>(kGvrSetColorFormat);
    auto setDepth = Entry<gvr::ObjectValueFn>(kGvrSetDepthStencilFormat);
    auto setLayers = Entry<gvr::ObjectValueFn>(kGvrSetBufferLayers);
    const int32_t count = m_Results.multiview ? 1 : 2;
    const uint64_t packed = static_cast<uint64_t>(m_Results.width) | (static_cast<uint64_t>(m_Results.height) << 32);
    void* specs[2] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        specs[i] = newSpec(m_Settings.context);
        if (setSize)
            setSize(specs[i], packed);
        if (setSamples)
            setSamples(specs[i], samples);
        if (setColor)
            setColor(specs[i], m_Settings.use32BitDisplayBuffer ? 0 : 1);
        if (setDepth)
            setDepth(specs[i], kDepthStencilNone);
        if (m_Results.multiview && setLayers)
            setLayers(specs[i], 2);
    }
    m_SwapChain = create(m_Settings.context, specs, count);
    // The specs are needed only for the create call; the null check skips the second slot, which
    // stays empty under multiview.
    if (destroySpec)
        for (void*& spec : specs)
            if (spec)
                destroySpec(&spec);
    EnsureViewports();
    UpdateEyeFieldsOfView();
    ApplyViewportScale();
}

// A held frame belongs to the chain, so it is submitted while the chain still exists. m_Frame is
// cleared here too, in case SubmitFrame had no function to call and left it set.
void DaydreamSwapChain::DestroySwapChain()
{
    if (!m_SwapChain)
        return;
    SubmitFrame();
    if (auto destroy = Entry<gvr::DestroyObjectFn>(kGvrDestroySwapChain))
        destroy(&m_SwapChain);
    m_SwapChain = nullptr;
    m_Frame = nullptr;
}

void DaydreamSwapChain::SubmitFrame()
{
    auto submit = Entry<gvr::SubmitFn>(kGvrSubmitFrame);
    if (!m_Frame || !submit)
        return;
    submit(&m_Frame, m_ViewportList, m_Settings.headPose);
    m_Frame = nullptr;
}

// Blocks until the swap chain has a frame ready, as the runtime paces the
// frames; without a swap chain there is nothing to wait for.
void DaydreamSwapChain::AcquireFrame()
{
    auto acquire = Entry<gvr::AcquireFn>(kGvrAcquireFrame);
    if (!m_SwapChain || !acquire)
        return;
    while (!m_Frame)
    {
        m_Frame = acquire(m_SwapChain);
        if (!m_Frame)
            std::this_thread::sleep_for(kAcquireRetry);
    }
    if (auto bind = Entry<gvr::ObjectFn>(kGvrBindFrame))
        bind(m_Frame);
    auto framebufferOf = Entry<gvr::FramebufferFn>(kGvrGetFramebufferObject);
    if (!framebufferOf)
        return;
    const uint32_t framebuffer = framebufferOf(m_Frame, 0);
    // With remembered ids 5, 7 and 9, framebuffer 7 gives index 1; an id that matches none leaves
    // the previous index.
    for (int32_t i = 0; i < kRememberedFramebuffers; ++i)
        if (m_FramebufferIds[i] == framebuffer)
        {
            m_Results.framebufferIndex = i;
            break;
        }
}
