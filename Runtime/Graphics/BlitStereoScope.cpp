/*
 * Switches the device and the pass context to the stereo mode one blit needs, then undoes it on
 * destruction. The constructor records the old state before touching it, chooses a mode from the
 * stereo usage of source and destination, and loads the orthographic matrices last. The destructor
 * relies on the chosen mode to know whether stereo constants were saved.
 */
#include "Runtime/Graphics/BlitStereoScope.h"
#include "Runtime/Graphics/DeviceMatrixUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
// Indexed by mode - 1: mode 2 is keyword 29. The numbers have a gap, so they cannot be computed
// from the mode.
constexpr int32_t kBlitStereoKeywords[3] = {27, 29, 30};
constexpr float kBlitNear = -1.0f;
constexpr float kBlitFar = 100.0f;

int32_t BlitStereoUsage(const Texture* texture)
{
    return texture ? texture->GetXRUsage() : 0;
}
} // namespace

int32_t GetStereoModeKeyword(int32_t mode)
{
    return mode >= 1 && mode <= 3 ? kBlitStereoKeywords[mode - 1] : -1;
}

BlitStereoScope::BlitStereoScope(GfxDevice& device, ShaderPassContext& context, const Texture* source, const RenderTexture* destination)
    : m_Device(device), m_Context(context), m_SavedMode(device.GetRenderFlags().singlePassStereoMode),
      m_SavedEyeMask(device.GetStereoActiveEyeMask()), m_SavedInvert(device.GetRenderFlags().invertProjectionMatrix)
{
    // All three are recorded, since the branches below may clear one keyword and set another.
    for (int32_t i = 0; i < 3; ++i)
        m_SavedKeywords[i] = context.keywords.IsEnabled(kBlitStereoKeywords[i]);
    const int32_t sourceUsage = BlitStereoUsage(source);
    const int32_t destinationUsage = BlitStereoUsage(destination);
    const IVRDevice* vr = GetIVRDevice();
    const bool useStereo = destinationUsage == 3 && vr && vr->GetStereoRenderingMode() == 1;
    // Neither texture is stereo, so single-pass stereo goes off even if the device had it on.
    if (sourceUsage == 0 && destinationUsage == 0)
    {
        device.SetSinglePassStereo(0);
        context.keywords.Disable(GetStereoModeKeyword(m_SavedMode));
    }
    else if (destination && (destinationUsage == 2 || useStereo))
    {
        // Saved before the per-eye matrices below overwrite them; the destructor restores them
        // only when m_StereoMode is not 0.
        device.GetStereoSupport().SaveConstants();
        // More than one slice selects mode 2, a single slice mode 1.
        m_StereoMode = destination->GetRenderTextureDesc().volumeDepth > 1 ? 2 : 1;
        device.SetSinglePassStereo(m_StereoMode);
        // Disable comes first: when the old and new modes are equal, the other order would leave
        // their shared keyword off.
        context.keywords.Disable(GetStereoModeKeyword(m_SavedMode));
        context.keywords.Enable(GetStereoModeKeyword(m_StereoMode));
    }
    else if (m_SavedMode != 0)
    {
        device.SetSinglePassStereo(0);
    }
    // The device's own eye textures are drawn into unflipped.
    if (m_StereoMode != 0 && vr && destination && (destination == vr->GetEyeTextureForEye(0) || destination == vr->GetEyeTextureForEye(1)))
        device.SetInvertProjectionMatrix(false);

    LoadFullScreenOrthoMatrix(device, kBlitNear, kBlitFar);
    if (m_StereoMode != 0)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        // Read back after loading, so both eyes get the same projection as the plain path.
        const Matrix4x4f ortho = device.GetProjectionMatrix();
        device.SetWorldMatrix(identity);
        for (int32_t eye = 0; eye < kStereoEyeCount; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
            device.SetStereoMatrix(eye, kStereoMatrixView, identity);
        }
    }
}

BlitStereoScope::~BlitStereoScope()
{
    if (m_StereoMode != 0)
    {
        m_Device.SetInvertProjectionMatrix(m_SavedInvert);
        m_Device.GetStereoSupport().RestoreConstants();
        m_Device.SetStereoActiveEyeMask(m_SavedEyeMask);
    }
    // Asks the device rather than m_StereoMode, because the plain branches may have changed the
    // mode too.
    if (m_Device.GetRenderFlags().singlePassStereoMode != m_SavedMode)
        m_Device.SetSinglePassStereo(m_SavedMode);
    // Every stereo keyword as found, also the one a plain blit switched off.
    for (int32_t i = 0; i < 3; ++i)
    {
        if (m_SavedKeywords[i])
            m_Context.keywords.Enable(kBlitStereoKeywords[i]);
        else
            m_Context.keywords.Disable(kBlitStereoKeywords[i]);
    }
}
