// The OpenGL ES device's render states: blend, depth, stencil and raster
// objects, sRGB writes, front-face winding, forced culling, viewport and
// scissor. Each setter compares with what GL has and sends only changes.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLESRenderStates.h"
#include <GLES3/gl32.h>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/ContextRecordsGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
const char* const kRenderStatesFile = "Runtime/GfxDevice/opengles/GfxDeviceGLESRenderStates";
// Engine blend operations from here on are the advanced equations.
constexpr uint8_t kFirstAdvancedBlendOp = 21;

// Returns the one object for a description, making it on first request. Equal descriptions thus
// give the same pointer, which lets the setters detect an unchanged state by comparing pointers.
// The array holds pointers, so objects stay in place as it grows.
template <class Object, class Desc>
const Object* FindOrAdd(dynamic_array<Object*>& objects, const Desc& desc, void (*fill)(Object&))
{
    for (const Object* object : objects)
        if (SameStateDesc(object->desc, desc))
            return object;
    void* memory = AllocateMemory(sizeof(Object), alignof(Object), kMemGfxDevice, 0, kRenderStatesFile, __LINE__);
    Object* object = new (memory) Object();
    // The description is set before fill runs, because the fill functions derive the GL values
    // from it.
    object->desc = desc;
    fill(*object);
    objects.push_back(object);
    return object;
}

// Ends the life of every object in the pool, so pointers handed out earlier, including the current
// and default states, must not be used afterwards.
template <class Object>
void FreeAll(dynamic_array<Object*>& objects)
{
    for (Object* object : objects)
    {
        object->~Object();
        FreeMemory(object, kMemGfxDevice);
    }
    objects.clear();
}

// Source times one plus destination times zero is just the source, so a target with exactly these
// settings can be drawn with blending off.
bool TargetBlends(const BlendTargetDesc& target)
{
    return !(target.srcBlend == kBlendOne && target.dstBlend == kBlendZero && target.srcBlendAlpha == kBlendOne &&
             target.dstBlendAlpha == kBlendZero && target.blendOp == kBlendOpAdd && target.blendOpAlpha == kBlendOpAdd);
}

void FillBlend(GLESBlendObject& object)
{
    object.gl = TranslateBlendState(object.desc);
    // Without separate blending, target 0 speaks for all targets and the other descriptions are
    // not looked at.
    const int32_t targets = object.desc.separateMRTBlend ? kBlendStateTargetCount : 1;
    for (int32_t i = 0; i < targets; ++i)
    {
        const BlendTargetDesc& target = object.desc.renderTarget[i];
        // One blending target makes the whole object a blending one, because the capability is
        // switched for all targets together.
        object.blending = object.blending || TargetBlends(target);
        object.advanced = object.advanced || target.blendOp >= kFirstAdvancedBlendOp;
    }
}

void FillDepth(GLESDepthObject& object)
{
    object.func = TranslateGLES::GetCompareFunction(object.desc.depthFunc);
}

void FillStencil(GLESStencilObject& object)
{
    object.gl = TranslateStencilState(object.desc);
}

// Raster descriptions are sent without translation, but FindOrAdd needs a function to call.
void FillRaster(GLESRasterObject&) {}

// The write mask holds red, green, blue and alpha in bits 8, 4, 2 and 1, so a mask of 9 writes red
// and alpha.
GLboolean Channel(uint8_t mask, uint8_t bit)
{
    return (mask & bit) ? GL_TRUE : GL_FALSE;
}

bool SameFactors(const GLESBlendState::Target& a, const GLESBlendState::Target& b)
{
    return a.srcColor == b.srcColor && a.dstColor == b.dstColor && a.srcAlpha == b.srcAlpha && a.dstAlpha == b.dstAlpha;
}

bool SameOperations(const GLESBlendState::Target& a, const GLESBlendState::Target& b)
{
    return a.colorOp == b.colorOp && a.alphaOp == b.alphaOp;
}
} // namespace

GLESRenderStateCache::GLESRenderStateCache() : blends(kMemGfxDevice), depths(kMemGfxDevice), stencils(kMemGfxDevice), rasters(kMemGfxDevice)
{
    // Nothing written: every target's write mask 0, no depth test or writes.
    BlendStateDesc blend;
    for (BlendTargetDesc& target : blend.renderTarget)
        target = BlendTargetDesc{0, kBlendOne, kBlendZero, kBlendOne, kBlendZero, kBlendOpAdd, kBlendOpAdd};
    // The defaults come from the same pools as other states, so the destructor frees them with the
    // rest and they need no release of their own.
    defaultBlend = Blend(blend);
    DepthStateDesc depth;
    depth.depthFunc = kFuncAlways;
    defaultDepth = Depth(depth);
}

GLESRenderStateCache::~GLESRenderStateCache()
{
    FreeAll(blends);
    FreeAll(depths);
    FreeAll(stencils);
    FreeAll(rasters);
}

const GLESBlendObject* GLESRenderStateCache::Blend(const BlendStateDesc& desc)
{
    return FindOrAdd(blends, desc, &FillBlend);
}

const GLESDepthObject* GLESRenderStateCache::Depth(const DepthStateDesc& desc)
{
    return FindOrAdd(depths, desc, &FillDepth);
}

const GLESStencilObject* GLESRenderStateCache::Stencil(const StencilStateDesc& desc)
{
    return FindOrAdd(stencils, desc, &FillStencil);
}

const GLESRasterObject* GLESRenderStateCache::Raster(const RasterStateDesc& desc)
{
    return FindOrAdd(rasters, desc, &FillRaster);
}

// This and the three functions below return objects owned by the cache. Callers must not free
// them, and asking again with an equal description gives the same pointer.
const CachedBlendState* GfxDeviceGLES::CreateBlendState(const BlendStateDesc& desc)
{
    return m_RenderStates->Blend(desc);
}

const CachedDepthState* GfxDeviceGLES::CreateDepthState(const DepthStateDesc& desc)
{
    return m_RenderStates->Depth(desc);
}

const CachedStencilState* GfxDeviceGLES::CreateStencilState(const StencilStateDesc& desc)
{
    return m_RenderStates->Stencil(desc);
}

const CachedRasterState* GfxDeviceGLES::CreateRasterState(const RasterStateDesc& desc)
{
    return m_RenderStates->Raster(desc);
}

// Brings GL and the records back to a known start. Forgetting the current states first makes the
// setters send everything instead of comparing with values GL may no longer have. The raster state
// is only forgotten here and is sent in full by the next SetRasterState.
void GfxDeviceGLES::ApplyDefaultState()
{
    m_State.Reset(GetCurrentDefaultFramebuffer(*m_Contexts).name, GetCurrentVertexArray(*m_Contexts).name);
    GLESRenderStateCache& states = *m_RenderStates;
    states.currentBlend = nullptr;
    states.currentDepth = nullptr;
    states.currentRaster = nullptr;
    ApplyBlendState(states.defaultBlend);
    SetDepthState(states.defaultDepth);
}

void GfxDeviceGLES::SetBlendState(const CachedBlendState* state)
{
    const GLESBlendObject* object = static_cast<const GLESBlendObject*>(state);
    const RenderSurfaceBase* color = GetActiveRenderColorSurface(0);
    if (object && color && color->colorSurface && (color->flags & kSurfaceNoStorage))
    {
        // A target without colour storage takes no colour writes, whatever was asked.
        BlendStateDesc silent = object->desc;
        for (BlendTargetDesc& target : silent.renderTarget)
            target.writeMask = 0;
        // The silenced variant goes through the cache too, so setting the same state again finds
        // the same object and sends nothing.
        object = m_RenderStates->Blend(silent);
    }
    // A state that writes nothing to target 0 behaves as the default one.
    else if (!object || object->desc.renderTarget[0].writeMask == 0)
        object = m_RenderStates->defaultBlend;
    ApplyBlendState(object);
}

// Sends the differences between the current blend state and next, which must not be null;
// SetBlendState puts the default in place of a null state.
void GfxDeviceGLES::ApplyBlendState(const GLESBlendObject* next)
{
    GLESRenderStateCache& states = *m_RenderStates;
    const GLESBlendObject* previous = states.currentBlend;
    if (previous == next)
        return;
    const GLEntryPoints& gl = m_Api.gl;
    // A state that does not blend may have been applied without sending its factors and equations.
    // Going from blending A to opaque B to blending C, GL can still hold A's factors, so C must
    // not be compared with B and is sent whole.
    const bool previousBlending = previous && previous->blending;
    // Comparisons only hold against a known state that was blending.
    const bool compare = previousBlending && next->blending;
    auto sendEquation = [&](int32_t index, const GLESBlendState::Target& target, bool indexed) {
        if (next->advanced)
        {
            // An advanced equation covers colour and alpha together, so there is no separate form.
            // Without support, the equation GL already has is kept.
            if (!m_Api.capsGLES->hasBlendAdvanced)
                return;
            if (indexed)
                gl.glBlendEquationi(static_cast<GLuint>(index), target.colorOp);
            else
                gl.glBlendEquation(target.colorOp);
            return;
        }
        // The single-operation call is used when both operations agree and its entry point was
        // loaded; otherwise the separate form is sent.
        const bool single = target.colorOp == target.alphaOp && (indexed ? gl.glBlendEquationi != nullptr : gl.glBlendEquation != nullptr);
        if (indexed)
        {
            if (single)
                gl.glBlendEquationi(static_cast<GLuint>(index), target.colorOp);
            else
                gl.glBlendEquationSeparatei(static_cast<GLuint>(index), target.colorOp, target.alphaOp);
        }
        else if (single)
            gl.glBlendEquation(target.colorOp);
        else
            gl.glBlendEquationSeparate(target.colorOp, target.alphaOp);
    };

    // Per-target state needs the indexed entry points. Without them, target 0's settings are used
    // for all targets below.
    if (next->desc.separateMRTBlend && gl.glColorMaski && gl.glBlendFuncSeparatei)
    {
        // On this path blending stays enabled even if no target needs it; factors of one and zero
        // then pass the source through unchanged.
        if (!previousBlending)
            m_Api.Enable(kGLESCapBlend);
        // Only targets in use are sent, and no more than the state's arrays describe.
        const int32_t count = GetActiveRenderTargetCount();
        for (int32_t i = 0; i < count && i < kBlendStateTargetCount; ++i)
        {
            const uint8_t mask = next->desc.renderTarget[i].writeMask;
            const GLESBlendState::Target& target = next->gl.targets[i];
            if (!previous || previous->desc.renderTarget[i].writeMask != mask)
                gl.glColorMaski(static_cast<GLuint>(i), Channel(mask, 8), Channel(mask, 4), Channel(mask, 2), Channel(mask, 1));
            if (!compare || !SameFactors(previous->gl.targets[i], target))
                gl.glBlendFuncSeparatei(static_cast<GLuint>(i), target.srcColor, target.dstColor, target.srcAlpha, target.dstAlpha);
            if (!compare || !SameOperations(previous->gl.targets[i], target))
                sendEquation(i, target, true);
        }
    }
    else
    {
        // The calls without an index set the mask, factors and equations of all targets at once.
        const uint8_t mask = next->desc.renderTarget[0].writeMask;
        const GLESBlendState::Target& target = next->gl.targets[0];
        if (!previous || previous->desc.renderTarget[0].writeMask != mask)
            gl.glColorMask(Channel(mask, 8), Channel(mask, 4), Channel(mask, 2), Channel(mask, 1));
        // Factors and equations have no effect while blending is off, so they are sent only for a
        // blending state.
        if (next->blending)
        {
            if (!previousBlending)
                m_Api.Enable(kGLESCapBlend);
            if (!compare || !SameFactors(previous->gl.targets[0], target))
                gl.glBlendFuncSeparate(target.srcColor, target.dstColor, target.srcAlpha, target.dstAlpha);
            if (!compare || !SameOperations(previous->gl.targets[0], target))
                sendEquation(0, target, false);
        }
        else
            m_Api.Disable(kGLESCapBlend);
    }
    if (next->gl.alphaToCoverage)
        m_Api.Enable(kGLESCapSampleAlphaToCoverage);
    else
        m_Api.Disable(kGLESCapSampleAlphaToCoverage);
    states.currentBlend = next;
}

// Null selects the default state. The function and the write mask are compared separately, so two
// states that differ only in depth writes cost one GL call.
void GfxDeviceGLES::SetDepthState(const CachedDepthState* state)
{
    GLESRenderStateCache& states = *m_RenderStates;
    const GLESDepthObject* next = state ? static_cast<const GLESDepthObject*>(state) : states.defaultDepth;
    const GLESDepthObject* previous = states.currentDepth;
    if (previous == next)
        return;
    if (!previous || previous->func != next->func)
        m_Api.gl.glDepthFunc(next->func);
    if (!previous || previous->desc.depthWrite != next->desc.depthWrite)
        m_Api.gl.glDepthMask(next->desc.depthWrite ? GL_TRUE : GL_FALSE);
    states.currentDepth = next;
}

void GfxDeviceGLES::SetStencilState(const CachedStencilState* state, int32_t stencilRef)
{
    GLESRenderStateCache& states = *m_RenderStates;
    const GLESStencilObject* next = static_cast<const GLESStencilObject*>(state);
    // Unlike blend and depth, a null stencil state keeps the one in force. The reference value is
    // not part of the object, so the same state with another reference must still be sent.
    if (!next || (next == states.currentStencil && stencilRef == states.currentStencilRef))
        return;
    m_Api.SetStencilState(&next->gl, stencilRef);
    states.currentStencil = next;
    states.currentStencilRef = stencilRef;
    m_StencilRef = stencilRef;
}

// Applies the requested state after adding the global depth bias and then the forced culling, each
// as a further pooled object.
void GfxDeviceGLES::SetRasterState(const CachedRasterState* state)
{
    GLESRenderStateCache& states = *m_RenderStates;
    const GLESRasterObject* object = static_cast<const GLESRasterObject*>(state);
    if (!object)
        return;
    // The state is remembered before the adjustments, so that SetForceCullMode can run this again
    // from the original. With a requested bias of 1 and a global bias of 2, each run gives 3;
    // starting from the adjusted state would give 5 the second time.
    states.requestedRaster = object;
    if (m_Flags.globalDepthBias != 0.0f || m_Flags.globalSlopeDepthBias != 0.0f)
    {
        // Pooled objects are shared by description, so the change is made to a copy; editing the
        // object would alter it for every holder.
        RasterStateDesc biased = object->desc;
        // The constant bias is a whole number, so the global one loses its fraction: 1.75 adds 1.
        // The slope bias below keeps its fraction.
        biased.depthBias += static_cast<int32_t>(m_Flags.globalDepthBias);
        biased.slopeScaledDepthBias += m_Flags.globalSlopeDepthBias;
        object = states.Raster(biased);
    }
    // A forced mode of -1 leaves the state's own cull mode in place.
    if (m_Flags.forceCullMode != -1)
    {
        RasterStateDesc culled = object->desc;
        culled.cullMode = m_Flags.forceCullMode;
        object = states.Raster(culled);
    }
    ApplyRasterState(object);
}

void GfxDeviceGLES::ApplyRasterState(const GLESRasterObject* next)
{
    GLESRenderStateCache& states = *m_RenderStates;
    const GLESRasterObject* previous = states.currentRaster;
    if (previous == next)
        return;
    const RasterStateDesc& desc = next->desc;
    if (!previous || previous->desc.cullMode != desc.cullMode)
        m_Api.SetCullMode(desc.cullMode);
    // Clamping is the reverse of clipping, so the capability is enabled when depthClip is off.
    // Without support the setting is left unsent.
    if (m_Api.capsGLES->hasDepthClamp && (!previous || previous->desc.depthClip != desc.depthClip))
    {
        if (desc.depthClip)
            m_Api.Disable(kGLESCapDepthClamp);
        else
            m_Api.Enable(kGLESCapDepthClamp);
    }
    if (!previous || previous->desc.depthBias != desc.depthBias || previous->desc.slopeScaledDepthBias != desc.slopeScaledDepthBias)
    {
        // GL takes the slope factor first and the constant units second. The offset is switched
        // off only when both are zero.
        m_Api.gl.glPolygonOffset(desc.slopeScaledDepthBias, static_cast<float>(desc.depthBias));
        if (desc.depthBias != 0 || desc.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(kGLESCapPolygonOffsetFill);
        else
            m_Api.Disable(kGLESCapPolygonOffsetFill);
    }
    states.currentRaster = next;
}

void GfxDeviceGLES::SetForceCullMode(int32_t cullMode)
{
    if (m_Flags.forceCullMode == cullMode)
        return;
    m_Flags.forceCullMode = cullMode;
    m_Flags.stateDirty = true;
    // The new mode takes effect at once on the last requested state. If none has been requested
    // yet, the flag waits for the first SetRasterState.
    if (m_RenderStates->requestedRaster)
        SetRasterState(m_RenderStates->requestedRaster);
}

void GfxDeviceGLES::SetWireframe(bool wireframe)
{
    // The request is remembered even where GL has no polygon mode.
    m_Wireframe = wireframe;
    if (m_Api.capsGLES->hasPolygonMode)
        m_Api.SetPolygonMode(wireframe);
}

// The winding is clockwise when both flags are equal and counter-clockwise when just one is set,
// so an odd negative scale under a flipped mode ends at the same winding as neither.
void GfxDeviceGLES::SendFrontFace()
{
    // Flipping and an odd negative scale cancel out.
    const int32_t face = m_Flags.userBackfaceMode == m_OddNegativeScale ? GL_CW : GL_CCW;
    if (m_RenderStates->frontFace == face)
        return;
    m_Api.gl.glFrontFace(static_cast<GLenum>(face));
    m_RenderStates->frontFace = face;
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enabled)
{
    if (m_Flags.userBackfaceMode == enabled)
        return;
    m_Flags.userBackfaceMode = enabled;
    m_Flags.stateDirty = true;
    SendFrontFace();
}

void GfxDeviceGLES::SetOddNegativeScale(bool odd)
{
    if (m_OddNegativeScale == odd)
        return;
    m_OddNegativeScale = odd;
    SendFrontFace();
}

void GfxDeviceGLES::SetSRGBWrite(bool enabled)
{
    // The request is kept apart from m_SRGBWriteEnabled, which records what GL was last told, so
    // the effective setting can be worked out again without losing the request.
    m_SRGBWriteRequested = enabled;
    UpdateSRGBWrite();
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    // Reports the request where the feature is supported, not the capability's present state,
    // which may differ for the current target.
    return GetGraphicsCaps().hasSRGBReadWrite && m_Api.capsGLES->hasSRGBWriteControl && m_SRGBWriteRequested;
}

void GfxDeviceGLES::UpdateSRGBWrite()
{
    if (!GetGraphicsCaps().hasSRGBReadWrite || !m_Api.capsGLES->hasSRGBWriteControl)
        return;
    // Where writes follow the target, a linear target takes none.
    const bool wanted = m_SRGBWriteRequested && (!m_Api.capsGLES->sRGBWriteFollowsTarget || m_SRGBRenderTargetCount < 1);
    if (wanted == m_SRGBWriteEnabled)
        return;
    if (wanted)
        m_Api.Enable(kGLESCapFramebufferSRGB);
    else
        m_Api.Disable(kGLESCapFramebufferSRGB);
    m_SRGBWriteEnabled = wanted;
}

void GfxDeviceGLES::BlendBarrier()
{
    // Advanced blending reads the target, so without the coherent variant overlapping draws need a
    // barrier between them. With it, GL keeps the order itself and the call is spared.
    if (m_Api.capsGLES->hasBlendAdvanced && !m_Api.capsGLES->hasBlendAdvancedCoherent && m_Api.gl.glBlendBarrier)
        m_Api.gl.glBlendBarrier();
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    // The rectangle is recorded before the stereo check, so m_Viewport is current even when
    // nothing is sent from here.
    m_Viewport = rect;
    // In the first stereo mode the stereo support sets each eye's viewport.
    if (m_StereoSupport.GetSinglePassStereoMode() == 1)
        return;
    // The frame buffer manager takes the rectangle when there is one; the direct GL call serves
    // only a device without it.
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->SetViewport(rect);
    else if (m_Api.gl.glViewport)
        m_Api.gl.glViewport(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // The flag mirrors the GL capability, so a run of rectangles enables the test only once, while
    // each rectangle is passed on.
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kGLESCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    if (FrameBufferGLES* frameBuffer = GetFrameBuffer())
        frameBuffer->SetScissor(rect);
    else if (m_Api.gl.glScissor)
        m_Api.gl.glScissor(rect.x, rect.y, rect.width, rect.height);
}

// Turns off the test alone; the last rectangle stays in m_Scissor, and SetScissorRect enables the
// test again.
void GfxDeviceGLES::DisableScissor()
{
    if (!m_ScissorEnabled)
        return;
    m_Api.Disable(kGLESCapScissorTest);
    m_ScissorEnabled = false;
}
