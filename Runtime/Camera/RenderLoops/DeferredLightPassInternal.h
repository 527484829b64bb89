#pragma once
// What the units of the deferred light pass share: a light's shadow set-up
// and the render states of its draw.
#include <cstdint>

class GfxDevice;
class RenderTexture;
struct CachedStencilState;
struct DeferredLightPassState;
struct DeferredShadowedLight;
struct StencilStateDesc;

// The shadow texture a light's draw samples, and whether the pass gives it
// back to the temporary pool once the light is drawn.
struct DeferredLightShadow
{
    RenderTexture* texture = nullptr;
    bool releaseAfterDraw = false;
};

// The light's shadow map (cached, or rendered now and for directional lights
// turned into a screen-space mask), its values and keywords, and its record
// kept in the camera's cache where later passes need it; the keywords off
// and nothing bound when the light draws unshadowed. The camera's matrices
// are put back afterwards; the legacy path also binds its light buffer again.
DeferredLightShadow SetupDeferredLightShadows(const DeferredShadowedLight& entry, DeferredLightPassState& pass, bool legacy);
void ReleaseDeferredLightShadow(DeferredLightShadow& shadow);

// The light's stencil test: deferred pixels (and not-lightmapped ones for
// subtractive lights), none of the excluded layers' bits; with marking also
// the volume mark, which the draw clears.
void SetDeferredLightStencil(GfxDevice& device, uint32_t layerBits, int32_t bakeCategory, bool marking);
// Back faces culled with LessEqual, or front faces with Greater for a
// volume the near plane cuts; depth never written.
void SetDeferredLightRasterAndDepth(GfxDevice& device, bool insideVolume);
// An enabled stencil test, the same on both faces.
StencilStateDesc MakeLightPassStencil(uint8_t readMask, uint8_t writeMask, uint8_t compare, uint8_t pass, uint8_t fail, uint8_t depthFail);
// The stencil test off (read and write masks 0xFF, Always, Keep).
const CachedStencilState* CreateDisabledDeferredStencil(GfxDevice& device);
