// The render states of the deferred light pass: the marking of a light
// volume's inside in stencil bit 4 (both faces, inverted where the depth
// test fails), the lighting draw's stencil test over the G-buffer bits, its
// culling and depth test, and colour writes put back.
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPassInternal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

namespace
{
constexpr uint8_t kStencilAllBits = 0xFF;
// The bake category whose lights also require the not-lightmapped bit in the stencil.
constexpr int32_t kStencilBakeSubtractive = 1;

void SetRaster(GfxDevice& device, int32_t cullMode)
{
    RasterStateDesc desc;
    desc.cullMode = cullMode;
    desc.depthClip = 1;
    device.SetRasterState(device.CreateRasterState(desc));
}

// Depth is tested but not written, so the scene's depth stays intact for the lights that follow.
void SetDepth(GfxDevice& device, uint8_t compare)
{
    DepthStateDesc desc;
    desc.depthWrite = 0;
    desc.depthFunc = compare;
    device.SetDepthState(device.CreateDepthState(desc));
}
} // namespace

// Front and back faces get the same test and operations, so one draw can treat both alike. The
// result is always enabled; a caller that wants no test clears the flag.
StencilStateDesc MakeLightPassStencil(uint8_t readMask, uint8_t writeMask, uint8_t compare, uint8_t pass, uint8_t fail, uint8_t depthFail)
{
    StencilStateDesc desc;
    desc.stencilEnable = 1;
    desc.readMask = readMask;
    desc.writeMask = writeMask;
    desc.stencilFuncFront = desc.stencilFuncBack = compare;
    desc.stencilPassOpFront = desc.stencilPassOpBack = pass;
    desc.stencilFailOpFront = desc.stencilFailOpBack = fail;
    desc.stencilZFailOpFront = desc.stencilZFailOpBack = depthFail;
    return desc;
}

// Sets the states for drawing a light volume's mesh and returns the vertex channels for that draw.
// A surface inside the volume fails the back face only, so the mark flips once and stays set. One
// behind the volume passes both faces, and one in front fails both and flips twice, so neither is
// marked.
uint32_t SetupStencilMarkPass(GfxDevice& device, ShaderPassContext& passContext, uint32_t layerBits, int32_t baseReference)
{
    // Without the stencil material the draw is given all channel bits.
    uint32_t channels = 0xFFFFFFFFu;
    if (Material* material = Material::GetStencilWriteMaterial())
    {
        const Shader* shader = material->GetShader();
        channels = material->SetPass(0, passContext, shader ? shader->GetActiveSubShaderIndex() : 0);
    }
    BlendStateDesc blend;
    // Only the stencil may change here; RestoreColorWrites must follow the volume draw.
    blend.renderTarget[0].writeMask = 0;
    blend.renderTarget[0].srcBlend = kBlendOne;
    blend.renderTarget[0].dstBlend = kBlendZero;
    blend.renderTarget[0].srcBlendAlpha = kBlendOne;
    blend.renderTarget[0].dstBlendAlpha = kBlendZero;
    device.SetBlendState(device.CreateBlendState(blend));
    // Both faces have to be drawn, as the mark depends on how many of them fail the depth test.
    SetRaster(device, kCullOff);
    SetDepth(device, kFuncLessEqual);
    // With layer bits, a pixel whose whole stencil byte equals those bits plus the base is not
    // marked: bits 4 and base 128 skip the value 132. Without them every pixel takes part.
    const uint8_t compare = layerBits != 0 ? kFuncNotEqual : kFuncAlways;
    const StencilStateDesc stencil =
        MakeLightPassStencil(kStencilAllBits, kStencilLightVolumeMark, compare, kStencilOpKeep, kStencilOpKeep, kStencilOpInvert);
    device.SetStencilState(device.CreateStencilState(stencil), int32_t(layerBits) | baseReference);
    return channels;
}

// Turns every target back to full writes with a plain overwrite, undoing the zero mask of the mark
// pass.
void RestoreColorWrites(GfxDevice& device)
{
    BlendStateDesc blend;
    for (BlendTargetDesc& target : blend.renderTarget)
    {
        target.writeMask = kColorWriteAll;
        target.srcBlend = target.srcBlendAlpha = kBlendOne;
        target.dstBlend = target.dstBlendAlpha = kBlendZero;
    }
    blend.separateMRTBlend = 1;
    device.SetBlendState(device.CreateBlendState(blend));
}

void SetDeferredLightStencil(GfxDevice& device, uint32_t layerBits, int32_t bakeCategory, bool marking)
{
    const int32_t reference = bakeCategory == kStencilBakeSubtractive ? kStencilDeferredPixel | kStencilNotLightmapped : kStencilDeferredPixel;
    // The layer bits are read but left out of the reference, so a pixel with any of them set fails
    // the equal test. With layer bits 2, a pixel that has bit 1 set is not lit.
    uint8_t readMask = uint8_t(layerBits | uint32_t(reference));
    if (!marking)
    {
        const StencilStateDesc desc = MakeLightPassStencil(readMask, kStencilAllBits, kFuncEqual, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep);
        device.SetStencilState(device.CreateStencilState(desc), reference);
        return;
    }
    // The mark is cleared wherever the draw reaches, lit or not, for the next light.
    readMask |= kStencilLightVolumeMark;
    const StencilStateDesc desc = MakeLightPassStencil(readMask, kStencilLightVolumeMark, kFuncEqual, kStencilOpZero, kStencilOpZero, kStencilOpZero);
    // The mark is not part of the reference, so adding it works like setting the bit.
    device.SetStencilState(device.CreateStencilState(desc), reference + kStencilLightVolumeMark);
}

// From inside, the front faces may lie behind the camera, so back faces are drawn where they are
// farther than the scene. From outside, front faces are drawn where they are nearer than the scene
// or level with it.
void SetDeferredLightRasterAndDepth(GfxDevice& device, bool insideVolume)
{
    SetRaster(device, insideVolume ? kCullFront : kCullBack);
    SetDepth(device, insideVolume ? kFuncGreater : kFuncLessEqual);
}

const CachedStencilState* CreateDisabledDeferredStencil(GfxDevice& device)
{
    StencilStateDesc desc = MakeLightPassStencil(kStencilAllBits, kStencilAllBits, kFuncAlways, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep);
    // MakeLightPassStencil turns the test on, so it is turned off again here.
    desc.stencilEnable = 0;
    return device.CreateStencilState(desc);
}
