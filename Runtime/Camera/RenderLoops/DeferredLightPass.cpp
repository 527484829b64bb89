#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"

void RenderDeferredLights(RenderLoopContext&, const DeferredShadowedLights&, RenderTexture*, RenderTexture* const (&)[kDeferredGBufferTargetCount],
                          const Vector4f&, const LayerStencilBits&, bool, RenderSurfaceBase*)
{
}
void RenderPrePassLights(RenderLoopContext&, const DeferredShadowedLights&, RenderTexture*, RenderTexture*, RenderTexture*, RenderTexture*&,
                         const Vector4f&, const LayerStencilBits&, bool, RenderSurfaceBase*)
{
}
void RenderDeferredLight(const DeferredShadowedLight&, DeferredLightPassState&) {}
void RenderPrePassLight(const DeferredShadowedLight&, DeferredLightPassState&) {}
uint32_t SetupStencilMarkPass(GfxDevice&, ShaderPassContext&, uint32_t, int32_t)
{
    return 0;
}
void RestoreColorWrites(GfxDevice&) {}
