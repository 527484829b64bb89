/*
 * Clears the current target within the viewport, with a device clear where that reaches the right
 * area and eyes, and otherwise by drawing a quad. ClearWithStereoSupport chooses from the
 * viewport's coverage, the stereo state and the device caps, and passes the rest on to
 * ClearWithShader. The quad needs its own matrices, stencil switch and fill mode, so device and
 * context state is changed around the draw. Nothing is stored here between calls.
 */
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
constexpr int32_t kClearShaderPassCount = 8;
constexpr uint32_t kClearPassMask = 7;
constexpr int32_t kClearStereoInstancing = 2;
constexpr int32_t kClearBothEyes = 3;
// Mirrors the 100 passed to LoadFullScreenOrthoMatrix in ClearWithShader, so the two have to
// change together.
constexpr float kClearQuadDepth = -100.0f;

// The passes of the clear shader's active sub-shader, or null when it cannot clear.
const SubShader* ClearShaderSubShader(Shader*& shader)
{
    shader = GetClearShader();
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    if (!form || form->activeSubShader < 0 || form->activeSubShader >= form->GetSubShaderCount())
        return nullptr;
    const SubShader& subShader = form->GetSubShader(form->activeSubShader);
    // The exact count matters because ClearWithShader uses the masked clear flags, 0 to 7,
    // directly as the pass index.
    return subShader.GetPassCount() == kClearShaderPassCount ? &subShader : nullptr;
}

// A 1024 wide target is 128 wide at mip 3, while a width of 5 shifts to 0 there and is raised to
// 1. The early return also keeps the shift count in the range the language defines.
int32_t ClearMipSize(int32_t size, int32_t mip)
{
    if (mip < 0 || mip >= 31)
        return 1;
    const int32_t shifted = size >> mip;
    return shifted < 1 ? 1 : shifted;
}

// Puts the scissor back as it was before a clear narrowed it.
class ClearScissorScope
{
public:
    ClearScissorScope(GfxDevice& device, bool active) : m_Device(device), m_Active(active)
    {
        if (!m_Active)
            return;
        // The old state has to be read before the new rectangle is set. The destructor needs the
        // enabled flag too, as a scissor that was off must be switched off again, not given a
        // rectangle.
        m_WasEnabled = device.IsScissorEnabled();
        m_Saved = device.GetScissorRect();
        device.SetScissorRect(device.GetViewport());
    }
    ~ClearScissorScope()
    {
        if (!m_Active)
            return;
        if (m_WasEnabled)
            m_Device.SetScissorRect(m_Saved);
        else
            m_Device.DisableScissor();
    }
    ClearScissorScope(const ClearScissorScope&) = delete;
    ClearScissorScope& operator=(const ClearScissorScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Active;
    bool m_WasEnabled = false;
    RectInt m_Saved;
};
} // namespace

bool ViewportCoversTarget()
{
    if (const IVRDevice* vr = GetIVRDevice())
    {
        bool covers = false;
        // The VR device may settle the question itself; when it declines, the viewport is compared
        // as usual.
        if (vr->DecidesClearCoverage(covers))
            return covers;
    }
    GfxDevice& device = GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    const int32_t mip = device.GetRenderFlags().activeMipLevel;
    return viewport.x == 0 && viewport.y == 0 && viewport.width == ClearMipSize(device.GetCurrentTargetWidth(), mip) &&
           viewport.height == ClearMipSize(device.GetCurrentTargetHeight(), mip);
}

void ClearWithStereoSupport(uint32_t clearFlags, const ColorRGBAf& color, float depth, int32_t stencil, ShaderPassContext& context)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool covers = ViewportCoversTarget();
    // With a single-pass stereo mode on, an active mask of 1 or 2 means one eye, and such a clear
    // goes to the shader path.
    const bool eyesCleared = device.GetStereoSupport().GetSinglePassStereoMode() == 0 || device.GetStereoActiveEyeMask() == kClearBothEyes;
    // A partial viewport still gets a device clear when clearsViewportOnly is set; without it the
    // quad is drawn. requiresShaderClears overrules both.
    if ((covers || caps.clearsViewportOnly) && eyesCleared && !caps.requiresShaderClears)
    {
        // A device that clears whole targets is held to the viewport by the scissor.
        ClearScissorScope scissor(device, !covers);
        device.Clear(clearFlags, &color, depth, stencil);
        return;
    }
    ClearWithShader(clearFlags, color, context);
}

void ClearWithShader(uint32_t clearFlags, const ColorRGBAf& color, ShaderPassContext& context)
{
    Shader* shader = nullptr;
    const SubShader* subShader = ClearShaderSubShader(shader);
    if (!subShader)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState savedMatrices(device);
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    StereoStateScope stereo(device);
    if (device.GetStereoSupport().GetSinglePassStereoMode() == kClearStereoInstancing)
    {
        // Both eyes see the same full-target quad.
        for (int32_t eye = 0; eye < kStereoEyeCount; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f::identity);
            device.SetStereoMatrix(eye, kStereoMatrixProjection, Matrix4x4f::identity);
        }
    }

    const bool stencilWasEnabled = context.stencilStateEnabled;
    // The context belongs to the caller, so the switch is turned on just for Apply and then put
    // back.
    context.stencilStateEnabled = true;
    // Colour and stencil, 1 and 4, select pass 5; bits above the lowest three are dropped.
    const int32_t passIndex = static_cast<int32_t>(clearFlags & kClearPassMask);
    ShaderOwner owner;
    owner.name = shader->GetName();
    owner.instanceID = shader->GetInstanceID();
    const uint32_t channels = subShader->GetPass(passIndex)->Apply(0, shader->GetDefaultProperties(), context, &owner, nullptr, nullptr, nullptr);
    context.stencilStateEnabled = stencilWasEnabled;

    const bool wireframe = device.GetWireframe();
    // In wireframe only the quad's edges would be drawn, leaving its inside uncleared.
    device.SetWireframe(false);
    device.ImmediateBegin(kPrimitiveQuads, channels == 0xFFFFFFFFu ? 0u : channels);
    device.ImmediateColor(color.r, color.g, color.b, color.a);
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (const auto& corner : corners)
        device.ImmediateVertex(corner[0], corner[1], kClearQuadDepth);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
}
