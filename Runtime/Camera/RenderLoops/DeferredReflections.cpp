// Reflections of the deferred shading path: the default reflection as a
// full-screen quad, each probe as a box (or a quad when the box holds the
// whole view), blended into a buffer that is then added to the emission.
#include "Runtime/Camera/RenderLoops/DeferredReflections.h"
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialSavedProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
ProfilerMarker gReflectionsMarker(0, "RenderDeferred.Reflections", 8);
ProfilerMarker gDefaultReflectionMarker(0, "RenderDeferred.DefaultReflection", 8);
ProfilerMarker gProbeQuadMarker(0, "RenderDeferred.ReflProbeQuad", 8);
ProfilerMarker gToEmissiveMarker(0, "RenderDeferred.ReflectionsToEmissive", 8);

constexpr int32_t kReflectionsTextureKind = 14;
constexpr int32_t kReflectionsPass = 0;
constexpr int32_t kToEmissivePass = 1;
constexpr int32_t kKeywordLightProbeSH = 16;
constexpr uint32_t kReflectionsClearColor = 1;
// In front of the near plane by a little, so the quad is never clipped by it.
constexpr float kQuadNearScale = 1.001f;
// Pulls the far limit in a little: with a far plane at 1000, a box reaching 999 already counts as
// crossing it.
constexpr float kFarLimitScale = 0.999f;
// Keeps the blend distance given to the shader above zero for probes that have none.
constexpr float kMinimumBlendDistance = 0.001f;
// Deferred pixels carry bit 7; a box marks bit 4 over its pixels.
constexpr int32_t kStencilDeferred = 128;
// 128 for a deferred pixel plus 16 for the box's mark.
constexpr int32_t kStencilDeferredMarked = 144;
const char kReflectionsName[] = "Deferred Reflections";
const char kProbeBoxMeshName[] = "Cube.fbx";

// Blend factors of the material's "_SrcBlend"/"_DstBlend".
constexpr float kReflectionBlendZero = 0.0f;
constexpr float kReflectionBlendOne = 1.0f;
constexpr float kReflectionBlendDstColor = 2.0f;
constexpr float kReflectionBlendSrcAlpha = 5.0f;
constexpr float kReflectionBlendOneMinusSrcAlpha = 10.0f;

PPtr<Material> gReflectionsMaterial;
// 0 means the mesh has not been looked up, or was not found the last time.
int32_t gProbeBoxMeshID = 0;

void ForgetReflectionsResources(void*)
{
    gReflectionsMaterial = PPtr<Material>();
    gProbeBoxMeshID = 0;
}

// Only the instance ID is kept and it is resolved on each call, so a destroyed mesh gives null
// rather than a stale pointer. A failed lookup leaves 0 and is tried again next time. The type
// check is needed because SetReflectionProbeBoxMeshID accepts any ID.
Mesh* GetProbeBoxMesh()
{
    if (gProbeBoxMeshID == 0)
    {
        const Object* mesh = GetBuiltinResourceManager().GetResource(Mesh::GetClassType(), kProbeBoxMeshName);
        gProbeBoxMeshID = mesh ? mesh->GetInstanceID() : 0;
    }
    Object* object = gProbeBoxMeshID != 0 ? Object::IDToPointer(gProbeBoxMeshID) : nullptr;
    return object && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

// Built once for each reflections pass and shared by the default quad and all probe draws.
struct ReflectionStates
{
    const CachedRasterState* cullFront = nullptr;
    const CachedDepthState* depthGreater = nullptr;
    const CachedDepthState* depthAlways = nullptr;
    const CachedStencilState* plain = nullptr;
    const CachedStencilState* marked = nullptr;
};

// One operation serves pass, stencil fail and depth fail, so a mark is cleared whatever the
// outcome of the tests.
const CachedStencilState* CreateReflectionStencil(GfxDevice& device, uint8_t readMask, uint8_t writeMask, uint8_t op)
{
    StencilStateDesc desc;
    desc.stencilEnable = 1;
    desc.readMask = readMask;
    desc.writeMask = writeMask;
    desc.stencilFuncFront = desc.stencilFuncBack = kFuncEqual;
    desc.stencilPassOpFront = desc.stencilPassOpBack = op;
    desc.stencilFailOpFront = desc.stencilFailOpBack = op;
    desc.stencilZFailOpFront = desc.stencilZFailOpBack = op;
    return device.CreateStencilState(desc);
}

ReflectionStates CreateReflectionStates(GfxDevice& device)
{
    ReflectionStates states;
    RasterStateDesc raster;
    raster.cullMode = kCullFront;
    raster.depthClip = 1;
    states.cullFront = device.CreateRasterState(raster);
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = kFuncGreater;
    states.depthGreater = device.CreateDepthState(depth);
    depth.depthFunc = kFuncAlways;
    states.depthAlways = device.CreateDepthState(depth);
    // Reads bit 7 only, so a deferred pixel passes whatever its layer or lightmap bits are: 192 &
    // 0x80 is 128.
    states.plain = CreateReflectionStencil(device, 0x80, 0xFF, kStencilOpKeep);
    // Only inside the marked box, and the mark cleared on the way.
    states.marked = CreateReflectionStencil(device, 0x90, 0x10, kStencilOpZero);
    return states;
}

// An index outside the array is ignored, so a value without a slot is skipped instead of writing
// past the end.
void SetBuiltinVector(GfxBuiltinParams& builtins, int32_t index, const Vector4f& value)
{
    if (index < 0 || index >= kBuiltinVectorCount)
        return;
    builtins.vectors[index] = value;
    builtins.dirty = true;
}

void SetBuiltinCube(GfxBuiltinParams& builtins, int32_t slot, int32_t textureID)
{
    if (slot < 0 || slot >= kBuiltinTextureSlotCount)
        return;
    builtins.textureSlots[slot][0] = textureID;
    builtins.textureSlots[slot][1] = kTexDimCube;
    builtins.dirty = true;
}

// Probe 0's cube, decoding values and box, probe 1's position (its w the blend distance).
void SetProbeValues(GfxDevice& device, int32_t textureID, const Vector4f& hdrDecode, const Vector4f& boxMin, const Vector4f& boxMax,
                    const Vector4f& position, const Vector4f& secondPosition)
{
    // Takes effect for draws that follow, so it must run before each probe's draw; every probe
    // overwrites the values of the one before.
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    SetBuiltinCube(builtins, indices.specCube0Texture, textureID);
    SetBuiltinVector(builtins, indices.firstSpecCube, hdrDecode);
    // The maximum goes into the slot before the minimum, the reverse of the parameter order.
    SetBuiltinVector(builtins, indices.firstSpecCube + 1, boxMax);
    SetBuiltinVector(builtins, indices.firstSpecCube + 2, boxMin);
    SetBuiltinVector(builtins, indices.firstSpecCube + 3, position);
    // Slots 4 to 6 are left as they were; of the second probe only this vector is written.
    SetBuiltinVector(builtins, indices.firstSpecCube + 7, secondPosition);
}

// Writes the ambient vectors into consecutive slots and turns the keyword on. Nothing here turns
// it off again, so it stays on in the pass context.
void SetAmbientSH(GfxDevice& device, const LightingSnapshot& lighting, ShaderPassContext& passContext)
{
    GfxBuiltinParams& builtins = device.GetBuiltinParamsForWrite();
    const int32_t first = GetBuiltinValueIndices().firstSH;
    for (int32_t i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
        SetBuiltinVector(builtins, first + i, lighting.ambientSH[i]);
    passContext.keywords.Enable(kKeywordLightProbeSH);
}

// Goes into the pass context's properties, so it has to be set before the SetPass call that is
// handed this context.
void SetLightAsQuad(ShaderPassContext& passContext, bool quad)
{
    passContext.properties.SetFloat(PropertyIDFromName("_LightAsQuad"), quad ? 1.0f : 0.0f);
}

// Written to the shared material, where it stays until the next call. The default reflection, the
// probes and the final blend each set their own factors before drawing.
void SetBlend(Material& material, float source, float destination)
{
    material.SetFloat(PropertyIDFromName("_SrcBlend"), source);
    material.SetFloat(PropertyIDFromName("_DstBlend"), destination);
}

// The camera looks along its negative z axis, so the third column is negated: an identity matrix
// gives (0, 0, -1). A matrix with almost no length there gives a zero vector instead of a division
// by nearly zero.
Vector3f CameraViewDirection(const Camera& camera)
{
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f forward(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    const float length = Magnitude(forward);
    return length > 1e-5f ? forward / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Absolute values keep a box with a negative size comparable with the others. A null probe has
// size zero.
Vector3f ProbeHalfSize(const ReflectionProbe* probe)
{
    if (!probe)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f& size = probe->GetBoxSize();
    return Vector3f(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f;
}

// The full-screen quad under a 0..1 orthographic projection to the camera's far plane.
void DrawReflectionQuad(GfxDevice& device, const Camera& camera, Material& material, int32_t pass, ShaderPassContext& passContext,
                        const CachedDepthState* depthState, const CachedStencilState* stencil, int32_t stencilRef)
{
    // Taken before the orthographic projection replaces the device's matrices.
    const DeviceMVPMatricesState saved(device);
    LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetFar());
    const uint32_t channels = material.SetPass(pass, passContext, material.GetShader() ? material.GetShader()->GetActiveSubShaderIndex() : 0);
    // Applied after SetPass so that the caller's states are the last ones set. Null leaves the
    // depth or stencil state as it stands after SetPass.
    if (depthState)
        device.SetDepthState(depthState);
    if (stencil)
        device.SetStencilState(stencil, stencilRef);
    // With a near plane at 0.3 the quad lies at 0.3003.
    DrawFullScreenQuad(device, camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNear() * kQuadNearScale);
}

// What a probe's draw reads of it, from the frame's published records.
struct ProbeDrawData
{
    int32_t textureID = 0;
    Vector4f hdrDecode{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f position{0.0f, 0.0f, 0.0f};
};

// The probe's index points into two parallel arrays, and both lengths are checked because they are
// stored separately. On failure the output is left untouched and the probe is skipped.
bool FindProbeDrawData(const SharedRendererScene& scene, const ReflectionProbe& probe, ProbeDrawData& out)
{
    const ReflectionProbeData& data = scene.reflectionProbeData;
    const int32_t index = probe.GetProbeIndex();
    if (index < 0 || uint32_t(index) >= data.published.size() || uint32_t(index) >= data.records.size())
        return false;
    out.textureID = data.published[uint32_t(index)].textureID;
    out.hdrDecode = data.published[uint32_t(index)].hdrDecode;
    out.position = data.records[uint32_t(index)].position;
    return true;
}

// The scale is the full size of the box, twice its extents: 3 becomes 6. The box stays aligned to
// the world axes, as no rotation is set.
Matrix4x4f ProbeBoxMatrix(const Vector3f& center, const Vector3f& grownExtents)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(center);
    matrix.Get(0, 0) = 2.0f * grownExtents.x;
    matrix.Get(1, 1) = 2.0f * grownExtents.y;
    matrix.Get(2, 2) = 2.0f * grownExtents.z;
    return matrix;
}

// The placement picks one of four draws. A box clear of both planes is marked in the stencil and
// then lit. One crossing both becomes a full-screen quad. One crossing only the near plane draws
// its back faces, and one crossing only the far plane draws as the pass sets it up, without a
// mark.
void DrawProbe(GfxDevice& device, const Camera& camera, const Vector3f& cameraPosition, const Vector3f& viewDirection, Material& material,
               Mesh* box, const ReflectionStates& states, const ReflectionProbe& probe, const ProbeDrawData& data, ShaderPassContext& passContext)
{
    const Vector3f center = probe.GetWorldCenter();
    const Vector3f extents = probe.GetExtents();
    const float blend = probe.GetBlendDistance();
    // The shader gets the box without its blend margin, while the mesh below is grown by it, so
    // pixels in the margin are drawn too. The w of the position says whether box projection is on.
    SetProbeValues(device, data.textureID, data.hdrDecode, Vector4f(center - extents, 1.0f), Vector4f(center + extents, 1.0f),
                   Vector4f(data.position, probe.GetBoxProjection() ? 1.0f : 0.0f),
                   Vector4f(0.0f, 0.0f, 0.0f, std::max(blend, kMinimumBlendDistance)));
    const ReflectionProbeBoxPlacement placement =
        PlaceReflectionProbeBox(center, extents, blend, cameraPosition, viewDirection, camera.GetNear(), camera.GetFar());
    const Matrix4x4f boxMatrix = ProbeBoxMatrix(center, extents + Vector3f(blend, blend, blend));
    const bool fullScreen = placement.crossesNear && placement.crossesFar;
    const bool marked = !placement.crossesNear && !placement.crossesFar;
    SetLightAsQuad(passContext, fullScreen);
    if (marked && box)
    {
        // No layer bits are passed, so every pixel takes part in the marking.
        const uint32_t channels = SetupStencilMarkPass(device, passContext, 0, kStencilDeferred);
        DrawMeshWithMatrix(channels, *box, -1, boxMatrix);
        // The mark pass turned colour writes off, and the lighting draw needs them.
        RestoreColorWrites(device);
    }
    if (fullScreen)
    {
        RenderLoopMarkedScope scope(device, gProbeQuadMarker);
        const bool flipped = device.GetRenderFlags().invertProjectionMatrix;
        // A flipped projection reverses the winding, so culling could drop the quad. The forced
        // mode is put back to -1 right after the draw, or it would hold for later draws too.
        if (flipped)
            device.SetForceCullMode(kCullOff);
        DrawReflectionQuad(device, camera, material, kReflectionsPass, passContext, states.depthAlways, states.plain, kStencilDeferred);
        if (flipped)
            device.SetForceCullMode(-1);
        return;
    }
    // Without the mesh only full-screen probes can be drawn.
    if (!box)
        return;
    // Must come before the raster, depth and stencil states below, which are meant to be the last
    // ones set.
    const uint32_t channels = material.SetPass(kReflectionsPass, passContext, material.GetShader() ? material.GetShader()->GetActiveSubShaderIndex() : 0);
    if (placement.crossesNear)
    {
        // The camera is inside the box: its back faces, where they lie behind the scene.
        device.SetRasterState(states.cullFront);
        device.SetDepthState(states.depthGreater);
    }
    // The mark is only tested where one was made; a box that crosses a plane was not marked and
    // would fail this test everywhere.
    if (marked)
        device.SetStencilState(states.marked, kStencilDeferredMarked);
    else
        device.SetStencilState(states.plain, kStencilDeferred);
    DrawMeshWithMatrix(channels, *box, -1, boxMatrix);
}
} // namespace

// The next request then starts from an empty pointer.
void ForgetDeferredReflectionsMaterial()
{
    gReflectionsMaterial = PPtr<Material>();
}

// Passing 0 makes the next draw look up the built-in cube again; any other ID is used in its
// place.
void SetReflectionProbeBoxMeshID(int32_t instanceID)
{
    gProbeBoxMeshID = instanceID;
}

Material* GetDeferredReflectionsMaterial()
{
    return GetBuiltinShaderMaterial(kBuiltinShaderDeferredReflections, gReflectionsMaterial, 1);
}

// Later probes blend over earlier ones, so the more important go last. At equal importance the
// larger go first and the smaller end on top: boxes of side 10 and 2 have squared half sizes 75
// and 3, so the 10 is drawn first. A null probe counts as importance 1 with no size.
bool ReflectionProbeLess(const ReflectionProbe* a, const ReflectionProbe* b)
{
    const int32_t importanceA = a ? a->GetImportance() : 1;
    const int32_t importanceB = b ? b->GetImportance() : 1;
    if (importanceA != importanceB)
        return importanceA < importanceB;
    return SqrMagnitude(ProbeHalfSize(a)) > SqrMagnitude(ProbeHalfSize(b));
}

void SortReflectionProbes(ReflectionProbe** probes, uint64_t count)
{
    if (!probes || count < 2)
        return;
    IntroSortForwardEntries(probes, probes + count, &ReflectionProbeLess);
}

// Tests the sphere around the grown box, so it may report a crossing the box itself does not make,
// but does not miss one. Extents (1, 2, 2) without blending give radius 3. At 10 units ahead it
// spans 7 to 13 and crosses neither a near plane of 0.3 nor a far one of 1000; at 3 units it
// starts at 0 and crosses the near plane.
ReflectionProbeBoxPlacement PlaceReflectionProbeBox(const Vector3f& center, const Vector3f& extents, float blendDistance, const Vector3f& cameraPosition,
                                                    const Vector3f& viewDirection, float nearPlane, float farPlane)
{
    const Vector3f grown = extents + Vector3f(blendDistance, blendDistance, blendDistance);
    const float radius = Magnitude(grown);
    // Distance along the view direction, not straight to the camera. With a zero direction it is
    // 0, so for the usual positive near plane the box counts as crossing it.
    const float z = Dot(center - cameraPosition, viewDirection);
    ReflectionProbeBoxPlacement placement;
    placement.crossesFar = farPlane * kFarLimitScale <= z + radius;
    placement.crossesNear = nearPlane * kQuadNearScale >= z - radius;
    return placement;
}

// Clears a buffer, lays down the default reflection and blends the sorted probes over it. Returns
// null when the material, camera state, scene or buffer is not there, which
// RenderReflectionsToEmissive accepts as nothing to add.
RenderTexture* RenderDeferredReflections(DeferredRenderLoop& loop, RenderTexture* cameraTarget, RenderSurfaceBase* depth, ShaderPassContext& passContext)
{
    Material* material = GetDeferredReflectionsMaterial();
    CameraStackRenderingState* stack = GetRenderManager().GetCurrentCameraState();
    if (!material || !stack || !loop.context || !loop.context->camera || !loop.context->scene)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gReflectionsMarker);
    Camera& camera = *loop.context->camera;
    // The buffer follows the camera's HDR setting and the sRGB state of its target.
    const uint32_t format =
        DeferredTargetFormat(uint32_t(Camera::GetDefaultColorFormat(IsDeferredCameraHDR(camera))), DeferredTargetIsSRGB(cameraTarget));
    RenderTexture* reflections = MakeDeferredStackTexture(*stack, kReflectionsTextureKind, int32_t(format), kReflectionsName);
    if (!reflections)
        return nullptr;
    RenderSurfaceBase* color = reflections->GetColorSurface();
    RenderTexture::SetActiveMRT(1, &color, depth, reflections, 0, -1, 0, 0);
    const ColorRGBAf clear(0.0f, 0.0f, 0.0f, 0.0f);
    // Colour only: the depth and stencil bound here are the scene's, and the draws below test
    // against both.
    device.Clear(kReflectionsClearColor, &clear, 1.0f, 0);
    device.SetUserBackfaceMode(false);
    // Set before the event, so the event's commands run with the ambient values and the cleared
    // target in place.
    SetAmbientSH(device, loop.lighting, passContext);
    FireCameraEvent(camera, kCameraEventBeforeReflections, passContext);

    const Vector3f viewDirection = CameraViewDirection(camera);
    const Vector3f& cameraPosition = loop.context->sorting.cameraPosition;
    const ReflectionStates states = CreateReflectionStates(device);
    device.SetStencilState(states.plain, 0);
    Mesh* box = GetProbeBoxMesh();

    bool fallback = false;
    Texture* defaultTexture = GetReflectionProbes().GetDefaultReflectionTexture(fallback);
    // The default reflection has no bounds, so its box is infinite and its position's w of 0
    // leaves box projection off.
    const float infinity = std::numeric_limits<float>::infinity();
    // Without a default texture a black cube takes its place.
    SetProbeValues(device, defaultTexture ? int32_t(defaultTexture->GetTextureID()) : int32_t(GetBuiltinBlackCubeTextureID()),
                   loop.defaultReflection.entries[0].hdrDecode, Vector4f(-infinity, -infinity, -infinity, 1.0f), Vector4f(infinity, infinity, infinity, 1.0f),
                   Vector4f(0.0f, 0.0f, 0.0f, 0.0f), Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
    SetLightAsQuad(passContext, true);
    // The first layer overwrites the buffer; nothing below it needs keeping.
    SetBlend(*material, kReflectionBlendOne, kReflectionBlendZero);
    // A fallback texture is not drawn, so the buffer stays black and transparent there until
    // probes cover it.
    if (!fallback)
    {
        RenderLoopMarkedScope scope(device, gDefaultReflectionMarker);
        DrawReflectionQuad(device, camera, *material, kReflectionsPass, passContext, states.depthAlways, states.plain, kStencilDeferred);
    }

    dynamic_array<ReflectionProbe*> probes(kMemTempAlloc);
    // A copy, so that sorting does not reorder the manager's own list.
    probes = GetReflectionProbes().GetProbes();
    SortReflectionProbes(probes.data(), probes.size());
    // Each probe covers what is below by its alpha: 0.4 at alpha 0.25 over 0.8 gives 0.1 + 0.6 =
    // 0.7. This is why the drawing order matters.
    SetBlend(*material, kReflectionBlendSrcAlpha, kReflectionBlendOneMinusSrcAlpha);
    for (const ReflectionProbe* probe : probes)
    {
        ProbeDrawData data;
        // A probe the frame holds no record of has no cube to blend in.
        if (!probe || !FindProbeDrawData(*loop.context->scene, *probe, data))
            continue;
        // The view direction and states are worked out once above and are the same for all probes.
        DrawProbe(device, camera, cameraPosition, viewDirection, *material, box, states, *probe, data, passContext);
    }
    device.SetStencilState(states.plain, 0);
    FireCameraEvent(camera, kCameraEventAfterReflections, passContext);
    return reflections;
}

// Draws the reflection buffer over the emission target with the material's second pass. It does
// nothing when the material has no such pass or when there are no reflections.
void RenderReflectionsToEmissive(DeferredRenderLoop& loop, RenderTexture* reflections, RenderTexture* emissionTarget, RenderSurfaceBase* depth,
                                 ShaderPassContext& passContext)
{
    Material* material = GetDeferredReflectionsMaterial();
    if (!material || !reflections || !loop.context || !loop.context->camera || material->GetPassCount() <= 1)
        return;
    GfxDevice& device = GetGfxDevice();
    RenderLoopMarkedScope marked(device, gToEmissiveMarker);
    Camera& camera = *loop.context->camera;
    // An HDR target adds the reflections to what it holds. Otherwise the drawn value is multiplied
    // with the stored one: 0.5 over 0.5 leaves 0.25. The blend left by the probes must be replaced
    // in both cases.
    if (IsDeferredCameraHDR(camera))
        SetBlend(*material, kReflectionBlendOne, kReflectionBlendOne);
    else
        SetBlend(*material, kReflectionBlendDstColor, kReflectionBlendZero);
    SetSheetTexture(passContext.properties, PropertyIDFromName("_CameraReflectionsTexture"), reflections);
    SetLightAsQuad(passContext, true);
    // A null emission target means the back buffer.
    RenderSurfaceBase* color = emissionTarget ? emissionTarget->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderTexture::SetActiveMRT(1, &color, depth, emissionTarget, 0, -1, 0, 0);
    // No states are passed, so the draw uses the depth and stencil states in place after SetPass.
    DrawReflectionQuad(device, camera, *material, kToEmissivePass, passContext, nullptr, nullptr, 0);
}

// Registers only a cleanup, which drops the material pointer and mesh ID so that neither is
// carried past it.
static StaticInitCleanupEntry gDeferredReflectionsStaticInit(nullptr, &ForgetReflectionsResources, 0);
