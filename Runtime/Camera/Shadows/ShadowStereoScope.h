#pragma once
// Single-pass stereo switched off for drawing a shadow map or reading one
// into a mask (one view, not two eyes): the device's mode goes to 0 and the
// mode's keyword off in the pass context; both come back when the scope ends.
#include <cstdint>

class GfxDevice;
struct ShaderPassContext;

class ShadowStereoScope
{
public:
    ShadowStereoScope(GfxDevice& device, ShaderPassContext& context);
    ~ShadowStereoScope();
    ShadowStereoScope(const ShadowStereoScope&) = delete;
    ShadowStereoScope& operator=(const ShadowStereoScope&) = delete;

private:
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    int32_t m_Mode;
};
