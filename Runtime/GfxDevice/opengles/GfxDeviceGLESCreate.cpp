// The OpenGL ES device's creation and initialisation, its frames, its
// context hand-over between threads, the native plug-in brackets and its
// destruction.
#include <GLES3/gl32.h>
#include <cinttypes>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDeviceEvents.h"
#include "Runtime/GfxDevice/GfxResourceReload.h"
#include "Runtime/GfxDevice/opengles/ColorFormatCapsGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/ContextRecordsGLES.h"
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESRenderStates.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESShell.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/ShadowCapsGLES.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kGfxDeviceGLESCreateFile = "Runtime/GfxDevice/opengles/GfxDeviceCreateGLES";
const char* const kGfxDeviceGLESSourceFile = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
const char* const kPluginErrorLabel = "OPENGL NATIVE PLUG-IN ERROR";
constexpr size_t kGfxDeviceGLESAlignment = 64;

// Set early in Init, and set back to null when Init finds no usable context or when the device it
// points to is destroyed. A caller of GetInitializedGfxDeviceGLES must therefore expect null
// before creation and after destruction.
GfxDeviceGLES* gInitializedGfxDeviceGLES = nullptr;
} // namespace

GfxDeviceGLES* GetInitializedGfxDeviceGLES()
{
    return gInitializedGfxDeviceGLES;
}

// Without a device the presented count keeps the default of the statistics type, while the
// engine's frame number and delta time are still filled in.
GLESFrameStatistics GetGLESFrameStatistics()
{
    GLESFrameStatistics statistics;
    if (const GfxDeviceGLES* device = GetInitializedGfxDeviceGLES())
        statistics.presentedFrames = device->GetPresentedFrameCount();
    // Behind the render thread this runs there while the main thread steps
    // the clock: the time manager's published copy, never its fields.
    const PublishedFrameTiming timing = GetPublishedFrameTiming();
    statistics.engineFrame = timing.frameCount;
    statistics.frameTime = timing.deltaTime;
    return statistics;
}

// Returns null when no context of the chosen level can be made. The object is built by placement
// new in memory from the engine's allocator, so it has to be taken down the same way: destructor
// by hand, then FreeMemory with the same label.
GfxDevice* CreateGfxDeviceGLES(int32_t deviceType)
{
    const int32_t level = ChooseContextLevelGLES(deviceType, GetGfxDeviceGLESShell().getSelectedRenderingAPI());
    void* memory = AllocateMemory(sizeof(GfxDeviceGLES), kGfxDeviceGLESAlignment, kMemGfxDevice, 0, kGfxDeviceGLESCreateFile, __LINE__);
    GfxDeviceGLES* device = new (memory) GfxDeviceGLES();
    if (device->Init(level))
        return device;
    // The destructor also runs on a device whose Init failed. m_Initialized is still false then,
    // so the steps that need a working context are skipped.
    device->~GfxDeviceGLES();
    FreeMemory(device, kMemGfxDevice);
    return nullptr;
}

// The order matters: the master context must exist before the function table is loaded, the table
// before the capabilities are probed, and the default framebuffer must be known before
// InvalidateState reads its name. Returns false without setting m_Initialized if there is no
// context.
bool GfxDeviceGLES::Init(int32_t level)
{
    const GfxDeviceGLESShell& shell = GetGfxDeviceGLESShell();
    // The shell takes a major version: the ES 2.0 level asks for 2, any other level for 3.
    if (level == kGLESLevelNone || !shell.createMasterContext(level == kGLESLevelES20 ? 2 : 3))
        return false;
    // The texture, buffer and framebuffer code of the device reach it through this.
    gInitializedGfxDeviceGLES = this;
    m_Renderer = GetRendererTypeForContextLevel(level);

    m_Api.Init(level);
    const GLESContextHandle context = m_Api.GetCurrentContext();
    // The shell may report success and still leave this thread without a live context, so the
    // handle is checked again before GL is used for the probes below.
    if (context == 0 || context == kGLESDeadContext || level == kGLESLevelNone)
    {
        SubmitLogEntry(MakeLogEntry("OPENGL LOG: No current OpenGL context to create the device on", kLogModeError,
                                    kGfxDeviceGLESSourceFile, __LINE__));
        // Withdraws the pointer published above, so that nobody reaches a device that is about to
        // be destroyed.
        gInitializedGfxDeviceGLES = nullptr;
        return false;
    }
    m_ContextLevel = level;
    m_Renderer = GetRendererTypeForContextLevel(level);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.renderer = m_Renderer;
    caps.shaderCaps = GetContextLevelInfo(level).shaderFeatures;
    // Both probes get the caps object whose renderer and shader features were just set, and they
    // need the loaded function table in m_Api.
    ProbeShadowCapsGLES(m_Api, caps);
    ProbeColorFormatCapsGLES(m_Api, caps);
    SetPersistentGeometryBuffers(m_Api.capsGLES && m_Api.capsGLES->hasBufferStorage);

    // The context's record and its back buffer, which the shell registers.
    m_CurrentContext = shell.getCurrentContext();
    RefreshDefaultFramebuffer();

    // Must stay null-terminated: the length of -1 passed below tells GL to find the end of the
    // string itself.
    const char* message = "OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n";
    // Loaded only where the context has debug output.
    if (m_Api.gl.glDebugMessageInsert)
        m_Api.gl.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1, message);
    // The handle is pointer-sized: printed whole.
    const ContextLevelInfoGLES info = GetContextLevelInfo(level);
    ConsolePrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %" PRId64 "\n",
                  IsGLESLevelES(level) ? " ES " : " ", info.major, info.minor, GetContextLevelName(level), static_cast<int64_t>(context));

    ApplyDefaultState();
    InvalidateState();

    // From here on the destructor does the full teardown: plug-in shutdown event, buffer pool
    // reference, contexts and master context. Any new failure return has to come before this line
    // or leave an object that can be torn down fully.
    m_Initialized = true;
    // Balanced by ReleaseDeviceReference in the destructor, which is guarded by m_Initialized.
    DataBuffersGLES::AddDeviceReference();
    m_Flags.globalDepthBias = m_Flags.globalSlopeDepthBias = 0.0f;
    m_Flags.userBackfaceMode = false;
    m_Flags.stateDirty = true;
    m_StereoSupport.Initialize(this, this);
    CreateDefaultVertexBuffers();
    // Sent last, so plug-ins that answer the event find the default state applied and the default
    // vertex buffers created.
    PluginsIssueDeviceEvent(this, m_Renderer, kGfxDeviceEventInitialize);
    return true;
}

// Runs from dependents to what they depend on: plug-ins first, then resources and program state,
// then the buffer pool, then the context records, and the master context last, because deleting GL
// names needs a current context.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_Initialized)
    {
        // The device may be destroyed on a thread that does not have the context current, and both
        // the plug-ins' shutdown code and the deletions below issue GL calls.
        GetGfxDeviceGLESShell().makeMasterContextCurrent();
        PluginsIssueDeviceEvent(this, m_Renderer, kGfxDeviceEventShutdown);
    }
    ReleaseSharedResources();
    // Before the pool: the constant buffers and counters give their storage back.
    ReleaseProgramState();
    ReleaseComputeBuffers();
    if (m_Initialized)
        DataBuffersGLES::ReleaseDeviceReference();
    if (m_FrameTimingManager)
    {
        // Built in allocator memory, so it is destroyed by hand and freed with its label; the
        // render state cache and the context map below follow the same pattern.
        m_FrameTimingManager->~FrameTimingManager();
        FreeMemory(m_FrameTimingManager, kMemGfxDevice);
        m_FrameTimingManager = nullptr;
    }
    if (m_RenderStates)
    {
        m_RenderStates->~GLESRenderStateCache();
        FreeMemory(m_RenderStates, kMemGfxDevice);
        m_RenderStates = nullptr;
    }
    if (m_Initialized)
    {
        // The frame buffer managers and their blit programs go with it.
        DestroyAllContexts(*m_Contexts);
        DestroyBlitProgram(m_Api, m_BackbufferBlit);
    }
    // Done for a failed device too, since the map exists whether or not Init succeeded; only the
    // GL objects recorded in it depend on m_Initialized.
    m_Contexts->~ContextMapGLES();
    FreeMemory(m_Contexts, kMemGfxDevice);
    m_Contexts = nullptr;
    if (m_Initialized)
        GetGfxDeviceGLESShell().releaseMasterContext();
    // The comparison keeps a device that never became the published one from clearing another
    // device's pointer.
    if (gInitializedGfxDeviceGLES == this)
        gInitializedGfxDeviceGLES = nullptr;
}

// Forgets what the device believes GL is set to, so the next state changes are sent and not
// skipped as redundant. Needed whenever something else may have touched the context, such as a
// plug-in or a context loss.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    if (m_RenderStates)
    {
        m_RenderStates->currentBlend = nullptr;
        m_RenderStates->currentDepth = nullptr;
        m_RenderStates->currentStencil = nullptr;
        // Neither -1 here nor the -1 for the front face below is a value that real state would
        // hold, so a later comparison cannot match by accident.
        m_RenderStates->currentStencilRef = -1;
        m_RenderStates->currentRaster = nullptr;
        m_RenderStates->frontFace = -1;
    }
    // Without loaded entry points there is no GL state to reset, so only the cached records above
    // are cleared.
    if (!m_Api.gl.glGetIntegerv)
        return;
    m_State.Invalidate(GetCurrentDefaultFramebuffer(*m_Contexts).name, GetCurrentVertexArray(*m_Contexts).name);
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->InvalidateState();
    // The reset leaves GL's clockwise default.
    if (m_RenderStates)
        m_RenderStates->frontFace = GL_CW;
    // Comes after the reset and after the record was set to GL_CW, because it works from that
    // record and must not see the -1 from above.
    SendFrontFace();
    UpdateSRGBWrite();
}

// The device defers binding its render target until a draw, but a plug-in issues raw GL calls, so
// the target has to be bound before it takes over.
void GfxDeviceGLES::BeforePluginRender()
{
    PrepareRenderTargetForDraw();
    m_Api.CheckError(kPluginErrorLabel, kGfxDeviceGLESSourceFile, __LINE__);
}

void GfxDeviceGLES::AfterPluginRender()
{
    m_Api.CheckError(kPluginErrorLabel, kGfxDeviceGLESSourceFile, __LINE__);
    // A plug-in may leave any GL state changed, so nothing cached from before its call can be
    // relied on.
    InvalidateState();
}

void GfxDeviceGLES::BeginFrame()
{
    m_Flags.insideFrame = true;
    m_Flags.stateDirty = true;
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->BeginFrame();
}

void GfxDeviceGLES::EndFrame()
{
    // The back buffer's depth and stencil are not needed past the frame.
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->DiscardDefaultDepth(true);
    // Tells the buffer pool that a frame has ended; it must happen once per frame, after the
    // frame's draws have recorded their buffer use.
    DataBuffersGLES::Get().AdvanceFrame();
    m_FlushedBeforeUpload = false;
    m_Flags.insideFrame = false;
    m_Flags.stateDirty = true;
}

// On contexts with the clearBackBufferBeforePresent capability the back buffer's colour is cleared
// to opaque black first; depth and stencil are left alone.
void GfxDeviceGLES::PresentFrame()
{
    FrameBufferGLES* frameBuffer = GetFrameBuffer();
    if (frameBuffer && m_Api.capsGLES->clearBackBufferBeforePresent)
    {
        frameBuffer->BindDefaultFramebuffer();
        ClearWithStateOverride(true, false, false, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    }
    GetGfxDeviceGLESShell().presentFrame();
    ++m_PresentedFrames;
    // Fences are polled after the swap, and the pool may be absent.
    if (GPUFencePool* fences = GetGPUFencePool())
        fences->Update(*this);
}

bool GfxDeviceGLES::IsValidState()
{
    return GetGfxDeviceGLESShell().isContextValid();
}

// Answers true in both cases. The whole rebuild happens only after a lost context; otherwise the
// cached state is merely forgotten.
bool GfxDeviceGLES::HandleInvalidState()
{
    if (GetGfxDeviceGLESShell().checkContextLost())
    {
        // The lost context took every GL name with it: the context records
        // are made anew, without deleting names that no longer exist.
        DataBuffersGLES::Get().InvalidateAll();
        m_Barriers.Reset();
        RequestGpuResourceReload(7);
        // The map is rebuilt in the same memory, so m_Contexts keeps its address.
        // DestroyAllContexts is left out on purpose of the lost names: deleting them in the new
        // context could hit unrelated objects with the same numbers.
        m_Contexts->~ContextMapGLES();
        new (m_Contexts) ContextMapGLES(*this);
        m_PendingMipSurfaces.clear();
        // Must follow the rebuild, because the new map knows no default framebuffer yet and
        // InvalidateState reads its name from there.
        RefreshDefaultFramebuffer();
        InvalidateState();
    }
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FlushCommands()
{
    m_Api.Submit(0);
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(1);
}

void GfxDeviceGLES::AcquireContext()
{
    GetGfxDeviceGLESShell().makeMasterContextCurrent();
}

// Queued commands are submitted while the context is still current, since they cannot be flushed
// from this thread once it has been given up. An invalid context is only detached.
void GfxDeviceGLES::ReleaseContext()
{
    if (IsValidState())
        m_Api.Submit(0);
    GetGfxDeviceGLESShell().clearCurrentContext();
}
