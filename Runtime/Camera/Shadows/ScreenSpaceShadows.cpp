// A directional light's shadow map resolved into a screen-sized mask: a
// full-screen quad drawn with the graphics settings' screen-space shadow
// shader, each pixel's world position rebuilt from the camera depth texture
// and a far-plane ray, its cascade picked and its shadow map sample taken.
// Receivers then read the mask at their screen position.
#include <cmath>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraState.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowLightEvents.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// Profiles the whole mask pass: the marked scope opened with it in RenderScreenSpaceShadows lasts
// until that function returns, so the clear, both light events and the quad are counted under it.
ProfilerMarker gCollectShadowsMarker(0, "Shadows.CollectShadows", 8);

const char kScreenSpaceShadowsDisabled[] = "Screenspace cascaded shadow map support is disabled in graphics settings";
constexpr int32_t kLogOnceMode = 512;
// The message's own identifier for LogStringOnce.
constexpr int32_t kScreenSpaceShadowsDisabledMessageID = 0x5353534D;
constexpr int32_t kMaskColorFormat = 8;
constexpr uint32_t kClearColor = 1;
constexpr int32_t kKeywordStereoCubemap = 63;

// Held by reference: a material destroyed elsewhere is made again.
PPtr<Material> gScreenSpaceShadowMaterial;

// Run as the clean-up callback of the static entry at the end of the file. It only empties the
// reference and destroys no material.
void ForgetScreenSpaceShadowMaterial(void*)
{
    gScreenSpaceShadowMaterial = PPtr<Material>();
}

// Resolves the stored reference, lets the shader settings make a material if one is needed, and
// stores the result again so the next call finds it. Without settings nothing is made and the
// result may be null, which the caller has to check.
Material* ScreenSpaceShadowMaterial(const GraphicsSettings* settings)
{
    Material* material = gScreenSpaceShadowMaterial.Resolve();
    if (settings)
        settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).CreateMaterialIfNeeded(material, 1);
    gScreenSpaceShadowMaterial = material;
    return material;
}

// The pass the tag value names in the active sub-shader, -1 when none does.
int32_t FindFilterPass(const Shader& shader, const char* value)
{
    // A shader without a parsed form, or with an active index outside the form's sub-shaders,
    // gives -1 here, before GetSubShader is called with that index.
    const RuntimeShader* form = shader.GetParsedForm();
    const int32_t active = shader.GetActiveSubShaderIndex();
    if (!form || active < 0 || active >= form->GetSubShaderCount())
        return -1;
    const SubShader& subShader = form->GetSubShader(active);
    const ShaderTagID tag = ShaderTags::TagNameToId("ShadowmapFilter");
    const ShaderTagID wanted = ShaderTags::TagNameToId(value);
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
    {
        const Pass* pass = subShader.GetPass(i);
        // The first pass with the wanted value wins, so pass order matters if two passes carry the
        // same one.
        if (pass && pass->tags.Find(tag) == wanted)
            return i;
    }
    return -1;
}

// An explicitly set perspective projection: the ray interpolation of an
// implicit one would not match it, the shader inverts it per pixel.
bool UsesInverseProjection(const Camera& camera)
{
    if (camera.GetProjectionMatrixMode() != kProjectionExplicit)
        return false;
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    // The bottom row tells the projections apart. An orthographic matrix ends in (0, 0, 0, 1) and
    // gives false; a usual perspective one ends in (0, 0, -1, 0), so its third element alone gives
    // true.
    return projection.Get(3, 0) != 0.0f || projection.Get(3, 1) != 0.0f || projection.Get(3, 2) != 0.0f || projection.Get(3, 3) != 1.0f;
}

// Both the casters' and the receivers' shadow keywords off but the single-cascade one.
void ClearMaskKeywords(ShaderKeywordSet& keywords)
{
    // Relies on the keyword constants being consecutive from kShadowKeywordDepth to
    // kShadowKeywordSplitSpheres; a keyword inserted between them is switched off here too.
    for (int32_t keyword = kShadowKeywordDepth; keyword <= kShadowKeywordSplitSpheres; ++keyword)
        keywords.Disable(keyword);
}

void SetSplitSpheresKeyword(ShaderKeywordSet& keywords, bool on)
{
    if (on)
        keywords.Enable(kShadowKeywordSplitSpheres);
    else
        keywords.Disable(kShadowKeywordSplitSpheres);
}

// With stereo enabled the map is left unreleased, so it stays with the caller. A null map or a
// missing pool makes this a no-op.
void ReleaseShadowMapUnlessStereo(const Camera& camera, RenderTexture* shadowMap)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (shadowMap && pool && !camera.GetStereoEnabled())
        pool->ReleaseTempBuffer(shadowMap);
}

// The quad's corners on the camera's far plane, in view space.
void FarPlaneRays(const Camera& camera, Vector3f rays[4])
{
    static const float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    const float farDistance = camera.GetFar();
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    // ViewportToWorldPoint answers in world space, so each corner is taken back through the
    // camera's view matrix. Corner order has to match the table in DrawMaskQuad, which pairs
    // rays[i] with its own corner i.
    for (int32_t i = 0; i < 4; ++i)
        rays[i] = worldToCamera.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(kCorners[i][0], kCorners[i][1], farDistance)));
}

// Coordinate set 0 carries the screen position and set 1 the far-plane ray, so interpolation over
// the quad gives each pixel its own ray.
void DrawMaskQuad(GfxDevice& device, uint32_t channels, const Vector3f rays[4])
{
    static const float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    device.ImmediateBegin(kPrimitiveQuads, channels == 0xFFFFFFFFu ? 0u : channels);
    for (int32_t i = 0; i < 4; ++i)
    {
        device.ImmediateTexCoord(0, kCorners[i][0], kCorners[i][1], 0.0f);
        device.ImmediateTexCoord(1, rays[i].x, rays[i].y, rays[i].z);
        // The corners run from 0 to 1 to fit the full-screen orthographic matrix loaded before the
        // draw, and the depth of 0.1 lies inside the -1 to 100 range given to it.
        device.ImmediateVertex(kCorners[i][0], kCorners[i][1], 0.1f);
    }
    device.ImmediateEnd();
}

} // namespace

// Every condition has to hold. A soft light at a quality shadows value of 1, for instance, still
// gets the hard filter, as does any light when the shadow distance is 0.
bool ScreenSpaceSoftFilterApplies(int32_t shadowType, int32_t qualityShadows, float qualityShadowDistance)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return shadowType == kShadowTypeSoft && qualityShadows > 1 && qualityShadowDistance > 0.0f && !caps.noSoftShadows &&
           caps.hasShadowSoftFilter;
}

// Turns the two choices into a pass index through the ShadowmapFilter tag. Hard shadows with an
// ordinary projection use pass 0 without a search.
int32_t SelectScreenSpaceShadowPass(const Shader& shader, bool soft, bool inverseProjection)
{
    int32_t pass = 0;
    if (soft && inverseProjection)
    {
        pass = FindFilterPass(shader, "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS");
        // When the shader has no combined pass, the soft filter is kept and the inverse projection
        // given up.
        if (pass < 0)
            pass = FindFilterPass(shader, "PCF_SOFT");
    }
    else if (soft)
        pass = FindFilterPass(shader, "PCF_SOFT");
    else if (inverseProjection)
        pass = FindFilterPass(shader, "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    // A failed search returns -1, which is no usable pass index, so it becomes pass 0, the same
    // pass hard shadows use.
    return pass < 0 ? 0 : pass;
}

// Returns the mask as a temporary buffer that is not released here, or null when it can't be made.
// Outside stereo the shadow map goes back to the pool on every path, so the caller must not
// release it again or count on its contents afterwards. The context's keywords come back set for
// receivers when a mask is returned.
RenderTexture* RenderScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap, int32_t shadowType,
                                        bool splitSpheres, ShaderPassContext& context, uint32_t targetFlags)
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    Material* material = ScreenSpaceShadowMaterial(settings);
    const bool enabled = settings && settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode != 0;
    Shader* shader = material ? material->GetShader() : nullptr;
    RenderBufferManager* pool = GetRenderBufferManager();
    // This exit comes before any keyword is changed, so only the shadow map has to be given back.
    if (!enabled || !shader || !pool)
    {
        LogStringOnce(kScreenSpaceShadowsDisabled, kLogOnceMode, kScreenSpaceShadowsDisabledMessageID);
        ReleaseShadowMapUnlessStereo(camera, shadowMap);
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gCollectShadowsMarker);
    ShaderKeywordSet& keywords = context.keywords;
    const bool spheres = splitSpheres && shadowType != 0;
    ClearMaskKeywords(keywords);
    // The mask shader samples the shadow map itself, so the depth keyword is on for the draw; it
    // is exchanged for the screen keyword once the mask is finished.
    keywords.Enable(kShadowKeywordDepth);
    SetSplitSpheresKeyword(keywords, spheres);

    // Both eyes: the eye texture's size for the camera's viewport (both slices
    // of an array eye texture); otherwise the camera's own size.
    uint32_t flags = camera.GetAllowDynamicResolution() ? kTempBufferDynamicScale : 0u;
    int32_t width = -1, height = -1, slices = 1;
    RenderTextureDesc eye;
    if (const IVRDevice* vr = GetIVRDevice(); vr && camera.GetStereoEnabled() && vr->GetEyeTextureDescriptor(eye))
    {
        const Rectf& viewport = camera.GetNormalizedViewportRect();
        // Adding 0.5 before the floor rounds to the nearest texel: an eye 1001 wide with a
        // viewport width of 0.5 gives 500.5, then 501.
        width = int32_t(std::floor(float(eye.width) * viewport.width + 0.5f));
        height = int32_t(std::floor(float(eye.height) * viewport.height + 0.5f));
        if (eye.dimension == 5)
        {
            slices = 2;
            flags |= kTempBufferArray;
        }
    }
    RenderTexture* mask = pool->GetTempBuffer(width, height, slices, 0, kMaskColorFormat, flags, 1, 0);
    // The mask keywords are already on at this point, so this exit clears them as well as giving
    // back the shadow map.
    if (!mask)
    {
        ReleaseShadowMapUnlessStereo(camera, shadowMap);
        ClearShadowKeywords(context);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(mask, 0, -1, 0, targetFlags);
    ClearWithStereoSupport(kClearColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0, context);
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);

    // The textures are put on the material before SetPass, which is what applies the material for
    // the draw.
    material->SetTexture(PropertyIDFromName("_ShadowMapTexture"), shadowMap);
    if (keywords.IsEnabled(kKeywordStereoCubemap))
        material->SetTexture(PropertyIDFromName("_ODSWorldTexture"), camera.GetODSWorldTexture());
    // Buffers at this event run with the mask already made active and cleared, and before SetPass,
    // so the quad's pass is set up after whatever state they change.
    FireLightEvent(light, kLightEventBeforeScreenspaceMask, kShadowPassMaskAll, context);

    const QualityLevel* quality = GetQualitySettings() ? &GetQualitySettings()->GetCurrent() : nullptr;
    // Missing quality settings count as no soft filtering, so the mask is still drawn, with a hard
    // pass.
    const bool soft = quality && ScreenSpaceSoftFilterApplies(shadowType, quality->shadows, quality->shadowDistance);
    const int32_t pass = SelectScreenSpaceShadowPass(*shader, soft, UsesInverseProjection(camera));
    const uint32_t channels = material->SetPass(pass, context, shader->GetActiveSubShaderIndex());
    Vector3f rays[4];
    FarPlaneRays(camera, rays);
    DrawMaskQuad(device, channels, rays);

    // The map can go back to the pool only now, because the quad just drawn samples it.
    ReleaseShadowMapUnlessStereo(camera, shadowMap);
    if (shadowType == kShadowTypeSoft)
        keywords.Enable(kShadowKeywordSoft);
    else
        keywords.Disable(kShadowKeywordSoft);
    if (spheres)
        keywords.Enable(kShadowKeywordSplitSpheres);
    else
        ClearMaskKeywords(keywords);
    // From here the keywords describe receivers: they read the finished mask by screen position,
    // so the depth and cube variants go off and the screen one goes on. This precedes the event
    // below, whose buffers therefore run with the receivers' keywords.
    keywords.Disable(kShadowKeywordDepth);
    keywords.Disable(kShadowKeywordCube);
    keywords.Enable(kShadowKeywordScreen);
    FireLightEvent(light, kLightEventAfterScreenspaceMask, kShadowPassMaskAll, context);
    return mask;
}

// Registers only a clean-up function, with no initialiser; the material is made on first use
// instead.
static StaticInitCleanupEntry gScreenSpaceShadowsStaticInit(nullptr, &ForgetScreenSpaceShadowMaterial, 0);
