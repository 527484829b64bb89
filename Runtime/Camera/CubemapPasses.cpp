/*
 * Draws into cubemap render textures one face at a time, either blending two cubes into a third or
 * building a blurred mip chain by passing mips back and forth between two cubes. Both passes go
 * through DrawCubemapFace, which applies the material anew for each face, so material properties
 * must be set before the draw they are meant for. The materials are made on first use, remembered
 * by id and shared by later calls until CleanupCubemapPassMaterials destroys them. Once drawing
 * has begun, a pass ends by clearing the active render target.
 */
#include "Runtime/Camera/CubemapPasses.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

// Faces run +X, -X, +Y, -Y, +Z, -Z, with four corners each. The directions are not normalised:
// each component is 1 or -1.
const float kCubemapFaceCornerDirections[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

namespace
{
constexpr uint32_t kCubePassMaterialHideFlags = 61;
constexpr int32_t kCubePointFilter = 0;
constexpr int32_t kCubeTrilinearFilter = 2;
// The first face depth just below 1, lowered by one step per draw so that
// no two faces of one pass share a depth.
constexpr float kFirstConvolveDepth = 0.99998474f;
// Small enough for long chains: sixty draws, such as ten mips of six faces, lower the depth by
// only about 0.0009.
constexpr float kConvolveDepthStep = 1.0f / 65536.0f;

enum CubePassMaterial : int32_t
{
    kCubeBlendMaterial = 0,
    kCubeCopyMaterial = 1,
    kCubeBlurMaterial = 2,
    kCubePassMaterialCount = 3,
};

const char* const kCubePassShaderNames[kCubePassMaterialCount] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"};
// By id: the object model may destroy the materials before this code is told.
int32_t gCubePassMaterialIDs[kCubePassMaterialCount] = {0, 0, 0};

// A material destroyed elsewhere no longer resolves from its id and is simply made again. Returns
// null if neither lookup finds the shader, so callers must check.
Material* GetCubePassMaterial(int32_t which)
{
    if (Material* material = PPtr<Material>::FromInstanceID(gCubePassMaterialIDs[which]).Resolve())
        return material;
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper ? mapper->FindShader(kCubePassShaderNames[which]) : nullptr;
    // The sources ship among the built-in resources, which the mapper lists only once they load.
    if (!shader)
        shader = FindBuiltinShaderByName(kCubePassShaderNames[which]);
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kCubePassMaterialHideFlags);
    gCubePassMaterialIDs[which] = material ? material->GetInstanceID() : 0;
    return material;
}

ShaderPassContext& CubePassContext()
{
    static ShaderPassContext fallback;
    ShaderPassContext* global = GetShaderPassContext();
    return global ? *global : fallback;
}

// Full-screen 0..1 orthographic drawing, the device's matrices put back on exit.
class CubePassMatrixScope
{
public:
    // The member initialiser saves the matrices before the constructor body replaces them; the
    // other way round, the full-screen matrix would be what gets restored.
    explicit CubePassMatrixScope(GfxDevice& device) : m_Saved(device) { LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f); }

private:
    DeviceMVPMatricesState m_Saved;
};

// Counts halvings of the width down to 1: 128 gives 8 mips, and a width of 0 gives none.
int32_t CubeMipCount(const RenderTexture& texture)
{
    int32_t count = 0;
    for (int32_t size = texture.GetDataWidth(); size > 0; size >>= 1)
        ++count;
    return count;
}

// One draw of every face in the mask, each at the next depth.
void DrawCubeFaces(GfxDevice& device, Material& material, RenderTexture* destination, int32_t mip, uint32_t faceMask, float& depth)
{
    for (int32_t face = 0; face < 6; ++face)
    {
        if ((faceMask & (1u << face)) == 0)
            continue;
        DrawCubemapFace(device, material, 0, destination, mip, face, depth);
        // The depth is a reference, so the lowering carries over to later calls within the same
        // convolution.
        depth -= kConvolveDepthStep;
    }
}

// The same mip number is read from one cube and written in the other.
void CopyCubeMip(GfxDevice& device, Material& copy, RenderTexture* from, RenderTexture* to, int32_t mip, uint32_t faceMask, float& depth)
{
    copy.SetTexture(PropertyIDFromName("_MainTex"), from);
    copy.SetFloat(PropertyIDFromName("_Level"), static_cast<float>(mip));
    DrawCubeFaces(device, copy, to, mip, faceMask, depth);
}

// The blurred level for mip v of the final pass: a cone growing with v.
float FinalBlurLevel(int32_t v, int32_t baseSize, bool isOneByOne)
{
    if (isOneByOne)
        return 7.0f;
    const float base = static_cast<float>(v) / 6.0f;
    const float size = 2.0f * static_cast<float>(baseSize) * std::pow(base, 1.9f);
    int32_t k = 0;
    // Finds the largest power of two not above size, up to 256. Below 1 nothing matches and k
    // stays 0.
    for (int32_t candidate = 0; candidate <= 8; ++candidate)
    {
        if (std::ldexp(1.0f, candidate) <= size)
            k = candidate;
    }
    const float power = std::ldexp(1.0f, k);
    return static_cast<float>(k - 1) + (size - power) / power;
}
} // namespace

// The quad spans 0 to 1 in x and y, so it fills the face only while a CubePassMatrixScope, or the
// same orthographic matrix, is in effect.
void DrawCubemapFace(GfxDevice& device, Material& material, int32_t pass, RenderTexture* destination, int32_t mip, int32_t face, float depth)
{
    RenderTexture::SetActive(destination, mip, face, 0, 0);
    const uint32_t channels = material.SetPass(pass, CubePassContext(), 0);
    device.ImmediateBegin(kPrimitiveQuads, channels == 0xFFFFFFFFu ? 0u : channels);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Pairs each quad corner with a direction, walking the table backwards. On face 0, corner (0,
    // 0) gets (1, 1, 1) and corner (0, 1) gets (1, -1, 1), so the direction's y falls as the
    // quad's y rises.
    const int32_t directions[4] = {0, 3, 2, 1};
    for (int32_t i = 0; i < 4; ++i)
    {
        const float* direction = kCubemapFaceCornerDirections[face][directions[i]];
        device.ImmediateTexCoordAll(direction[0], direction[1], direction[2]);
        device.ImmediateVertex(corners[i][0], corners[i][1], depth);
    }
    device.ImmediateEnd();
}

bool BlendCubemap(Texture* a, Texture* b, RenderTexture* destination, float factor)
{
    Material* material = GetCubePassMaterial(kCubeBlendMaterial);
    if (!material || !destination || !IsGfxDeviceCreated())
        return false;
    // NaN would pass a plain clamp.
    const float value = factor > 0.0f ? (factor < 1.0f ? factor : 1.0f) : 0.0f;
    material->SetTexture(PropertyIDFromName("_TexA"), a);
    material->SetTexture(PropertyIDFromName("_TexB"), b);
    material->SetFloat(PropertyIDFromName("_value"), value);
    GfxDevice& device = GetGfxDevice();
    {
        const CubePassMatrixScope matrices(device);
        const RenderTextureDesc& desc = destination->GetRenderTextureDesc();
        // Levels are drawn one by one only for a mip chain that is not generated automatically; in
        // the other cases the loop stops after level 0.
        const bool everyMip = desc.HasFlag(kRenderTextureMipMap) && !desc.HasFlag(kRenderTextureAutoGenerateMips);
        for (int32_t level = 0; (destination->GetDataWidth() >> level) > 0; ++level)
        {
            material->SetFloat(PropertyIDFromName("_Level"), static_cast<float>(level));
            for (int32_t face = 0; face < 6; ++face)
                DrawCubemapFace(device, *material, 0, destination, level, face, 1.0f);
            if (!everyMip)
                break;
        }
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    return true;
}

// Returns -1 if a cube, the device or a material is missing. Otherwise a result of 1 needs both a
// chain that got down to 1x1 and face 5 in the mask, and the result is 0 without them.
int32_t ConvolveCubemap(RenderTexture* source, RenderTexture* destination, int32_t copyMode, uint32_t faceMask, int32_t firstMip,
                        int32_t lastMip, bool finalBlur)
{
    if (!source || !destination || !IsGfxDeviceCreated())
        return -1;
    Material* copy = GetCubePassMaterial(kCubeCopyMaterial);
    Material* blur = GetCubePassMaterial(kCubeBlurMaterial);
    if (!copy || !blur)
        return -1;
    // Both cubes are point filtered while the mips are made. The source becomes trilinear again
    // only at the end, when the result is nonzero.
    source->SetFilterMode(kCubePointFilter);
    destination->SetFilterMode(kCubePointFilter);
    GfxDevice& device = GetGfxDevice();
    // A frame is opened only if none is running, and only the call that opened it closes it.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();

    int32_t result = 0;
    {
        const CubePassMatrixScope matrices(device);
        float depth = kFirstConvolveDepth;
        const int32_t width = source->GetDataWidth();
        const int32_t mipCount = CubeMipCount(*source);
        // A negative lastMip means down to the smallest mip, and one that is too large is cut
        // back: a width of 128 has 8 mips, so last is at most 7.
        const int32_t last = lastMip < 0 ? mipCount - 1 : std::min(lastMip, mipCount - 1);
        int32_t reached = 0;
        // Step 1: each mip blurred from the one above, alternating between the cubes.
        if (width >= 2)
        {
            for (int32_t i = 1; i <= last; ++i)
            {
                // Odd mips go from source to destination and even ones from destination to source.
                // Mip 2 thus reads mip 1 from the cube it was just written to, and with two
                // distinct cubes none is read and written in the same draw.
                const bool odd = (i & 1) != 0;
                if (i >= firstMip)
                {
                    // The size of one texel of the mip being read, on a face that spans -1 to 1.
                    // With a width of 128, i = 1 gives 1/64, and i = 3 gives 4/64 because mip 2 is
                    // 32 wide.
                    blur->SetFloat(PropertyIDFromName("_Texel"), std::ldexp(1.0f, i - 1) / (static_cast<float>(width) * 0.5f));
                    blur->SetFloat(PropertyIDFromName("_Scale"), 1.0f);
                    blur->SetFloat(PropertyIDFromName("_Radius"), 3.0f);
                    blur->SetFloat(PropertyIDFromName("_Level"), static_cast<float>(i - 1));
                    blur->SetTexture(PropertyIDFromName("_MainTex"), odd ? source : destination);
                    DrawCubeFaces(device, *blur, odd ? destination : source, i, faceMask, depth);
                }
                else if (i == firstMip - 1 && source != destination && odd && (copyMode & 1) == 0)
                {
                    // When the work starts part way, the first blur needs the mip before it. With
                    // firstMip = 4, mip 4 reads mip 3 from the destination, so mip 3 is copied
                    // there first unless bit 0 of copyMode turns this off.
                    CopyCubeMip(device, *copy, source, destination, firstMip - 1, 0x3F, depth);
                }
                reached = i;
            }
        }
        const bool reachedOneByOne = width >= 2 && (width >> reached) == 1;
        if (reachedOneByOne && finalBlur)
        {
            // Step 2: the whole chain gathered in the destination, then
            // every mip of the source drawn from it at a growing blur level.
            for (int32_t v = 0; v <= reached; ++v)
            {
                // Odd mips from firstMip on were already written to the destination in step 1, so
                // only the others are copied from the source.
                if (v < firstMip || (v & 1) == 0)
                    CopyCubeMip(device, *copy, source, destination, v, 0x3F, depth);
            }
            // FinalBlurLevel returns fractional levels, which need filtering between mips.
            destination->SetFilterMode(kCubeTrilinearFilter);
            copy->SetTexture(PropertyIDFromName("_MainTex"), destination);
            // Starts at 1, so the source's mip 0 stays as it was. From here all six faces are
            // drawn, whatever the mask says.
            for (int32_t v = 1; v <= reached; ++v)
            {
                copy->SetFloat(PropertyIDFromName("_Level"), FinalBlurLevel(v, width, (width >> v) == 1));
                DrawCubeFaces(device, *copy, source, v, 0x3F, depth);
            }
            result = static_cast<int32_t>((faceMask >> 5) & 1u);
        }
        else if (source != destination && width >= 2)
        {
            // Step 3: the odd mips come back from the destination.
            int32_t copiedLast = 0;
            // The | 1 gives the first odd mip at or after firstMip: 4 becomes 5, and 5 stays 5.
            // The even mips were written to the source itself in step 1.
            for (int32_t i = firstMip | 1; i <= last; i += 2)
            {
                CopyCubeMip(device, *copy, destination, source, i, faceMask, depth);
                copiedLast = i;
            }
            result = copiedLast > 0 && (width >> copiedLast) == 1 ? static_cast<int32_t>((faceMask >> 5) & 1u) : 0;
        }
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    if (result != 0)
        source->SetFilterMode(kCubeTrilinearFilter);
    if (beganFrame)
        device.EndFrame();
    return result;
}

// Only looks the material up and does not create it, so it returns null until BlendCubemap has
// made one.
Material* GetCubemapBlendMaterial()
{
    return PPtr<Material>::FromInstanceID(gCubePassMaterialIDs[kCubeBlendMaterial]).Resolve();
}

// Ids are zeroed even where the material is already gone, so the next pass makes a new one.
void CleanupCubemapPassMaterials()
{
    for (int32_t& id : gCubePassMaterialIDs)
    {
        if (Material* material = PPtr<Material>::FromInstanceID(id).Resolve())
            DestroySingleObject(material);
        id = 0;
    }
}
