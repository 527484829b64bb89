#pragma once
// The stereo state of one blit: single-pass stereo switched on for a
// destination that holds both eyes (stereo usage 2, or 3 when the VR device
// renders single pass), off for plain textures, with the blit's orthographic
// matrices loaded for one or both eyes. Everything it changes (the device's
// stereo mode, constants, target eye and projection flip, and the pass
// context's stereo keywords) is put back when it ends.
#include <cstdint>

class GfxDevice;
class RenderTexture;
class Texture;
struct ShaderPassContext;

class BlitStereoScope
{
public:
    BlitStereoScope(GfxDevice& device, ShaderPassContext& context, const Texture* source, const RenderTexture* destination);
    ~BlitStereoScope();
    BlitStereoScope(const BlitStereoScope&) = delete;
    BlitStereoScope& operator=(const BlitStereoScope&) = delete;

    // The stereo mode the scope turned on (0 none).
    int32_t GetStereoMode() const { return m_StereoMode; }
    bool IsStereo() const { return m_StereoMode != 0; }

private:
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    int32_t m_StereoMode = 0;
    int32_t m_SavedMode = 0;
    int32_t m_SavedEyeMask = 3;
    bool m_SavedInvert = false;
    // The three stereo keyword bits as found.
    bool m_SavedKeywords[3] = {};
};

// The pass-context keyword of a single-pass stereo mode (1-3), else -1.
int32_t GetStereoModeKeyword(int32_t mode);
