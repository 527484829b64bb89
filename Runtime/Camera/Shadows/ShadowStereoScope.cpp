/*
 * Remembers the stereo mode found at construction so that the destructor can put it back; mode 0
 * makes both do nothing.
 */
#include "Runtime/Camera/Shadows/ShadowStereoScope.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
// The single-pass stereo modes' keywords: side by side, instancing, multiview.
constexpr int32_t kStereoModeKeywords[] = {kCameraKeywordSinglePassStereo, kCameraKeywordStereoInstancing, kCameraKeywordStereoMultiview};

// Modes count from 1 and the keyword table from 0, so mode 2 uses entry 1, the instancing keyword.
// Other nonzero modes switch the device without touching a keyword.
bool HasModeKeyword(int32_t mode)
{
    return mode >= 1 && mode <= 3;
}
} // namespace

ShadowStereoScope::ShadowStereoScope(GfxDevice& device, ShaderPassContext& context)
    : m_Device(device), m_Context(context), m_Mode(device.GetStereoSupport().GetSinglePassStereoMode())
{
    if (m_Mode == 0)
        return;
    m_Device.SetSinglePassStereo(0);
    if (HasModeKeyword(m_Mode))
        m_Context.keywords.Disable(kStereoModeKeywords[m_Mode - 1]);
}

ShadowStereoScope::~ShadowStereoScope()
{
    if (m_Mode == 0)
        return;
    m_Device.SetSinglePassStereo(m_Mode);
    if (HasModeKeyword(m_Mode))
        m_Context.keywords.Enable(kStereoModeKeywords[m_Mode - 1]);
}
