/*
 * Draws a sky material around the camera and keeps the two static meshes it is drawn with.
 * RenderSkybox replaces the device's world matrix and, without stereo, its projection, loads the
 * sun into the light builtins, hands the material to DrawSkyboxFace or DrawSkyboxSphere by its
 * pass count, and then puts the matrices back. Both draw functions bind a pass with SetPass first,
 * because the channels it returns choose the vertex declaration. The meshes live in one file-wide
 * record tied to the current device, which the two buffer getters check before use. No lock guards
 * that record, so its users must not run at the same time.
 */
#include "Runtime/Camera/Skybox.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightUtilities.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxGeometry.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

namespace
{
ProfilerMarker gSkyboxMarker(kProfilerCategoryRender, "Camera.RenderSkybox");

// Position, colour, texture coordinate 0.
constexpr uint32_t kSkyboxChannelMask = 25;
constexpr int32_t kSkyboxFacePasses = 6;
// Compared with the result of SetPass: a draw function that gets this value issues no draw for
// that pass.
constexpr uint32_t kSkyboxNoPass = 0xFFFFFFFFu;
// The light modes the sphere draws: "ALWAYS", "VERTEX", "FORWARDBASE".
constexpr int32_t kSkyboxLightModes[3] = {kPassTypeAlways, kPassTypeVertex, kPassTypeForwardBase};
// Indexed by a pass's passType, so the order has to follow that enum.
const char* const kSkyboxLightModeNames[kPassTypeCount] = {
    "ALWAYS",       "VERTEX",          "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE",   "FORWARDADD",    "PREPASSBASE",    "PREPASSFINAL",
    "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META",         "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT"};

// The buffers belong to the device that made them; another device current
// means that one is gone, and they are made again.
struct SkyboxBuffers
{
    GfxDevice* owner = nullptr;
    GfxBuffer* cube = nullptr;
    GfxBuffer* sphere = nullptr;
    uint32_t sphereVertexCount = 0;
    // Comes from the mesh vertex format manager and not from the device, so a change of device
    // leaves it in place.
    VertexFormat* sphereFormat = nullptr;
};
SkyboxBuffers gSkyboxBuffers;

// Returns the current device after making sure the record belongs to it. The old pointers are
// dropped without DeleteBuffer, since their device is no longer the current one; clearing them is
// what makes the getters build new buffers.
GfxDevice* SkyboxDeviceForBuffers()
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    if (gSkyboxBuffers.owner != &device)
    {
        gSkyboxBuffers.cube = gSkyboxBuffers.sphere = nullptr;
        gSkyboxBuffers.sphereVertexCount = 0;
        gSkyboxBuffers.owner = &device;
    }
    return &device;
}

// Null when the device cannot create the buffer. The getters then store null and try again on
// their next call.
GfxBuffer* CreateSkyboxBuffer(GfxDevice& device, const void* data, uint64_t size, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = stride;
    desc.target = kGfxBufferTargetVertex;
    desc.usage = kGfxBufferUsageStatic;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer)
        device.UpdateBuffer(buffer, data, 0);
    return buffer;
}

// The index is written even when the result is null, and may then be -1 or out of range, so
// callers test the pointer first. They pass the same index on to SetPass, which keeps pass numbers
// tied to the subshader they were counted in.
const SubShader* SkyboxActiveSubShader(const Material& material, int32_t& index)
{
    const Shader* shader = material.GetShader();
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    index = form ? form->activeSubShader : -1;
    if (!form || index < 0 || index >= form->GetSubShaderCount())
        return nullptr;
    return &form->GetSubShader(index);
}

bool SkyboxPassEnabled(const Material& material, int32_t lightMode)
{
    // A light mode outside the name table counts as enabled. The range tests come first, so the
    // table is not read with such a value.
    return lightMode < 0 || lightMode >= kPassTypeCount || material.GetShaderPassEnabled(kSkyboxLightModeNames[lightMode]);
}

void DrawSkyboxVertices(GfxDevice& device, GfxBuffer* buffer, int32_t stride, VertexFormat* format, uint32_t channels, uint32_t first,
                        uint32_t count)
{
    if (!buffer || !format)
        return;
    // The second slot leaves room for AddDefaultVertexStream, which is given both the channels the
    // pass wants and those the format has.
    GfxBuffer* streams[2] = {buffer, nullptr};
    int32_t strides[2] = {stride, 0};
    int32_t streamCount = 1;
    // Vertices are numbered from the start of the buffer, not from first, so an added stream has
    // to reach first + count: cube face 5 draws vertices 30 to 35 and needs 36.
    AddDefaultVertexStream(device, streams, strides, streamCount, first + count, channels, format->GetAvailableChannels());
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    device.DrawBuffers(nullptr, 0, streams, strides, streamCount, &range, 1, format->GetVertexDeclaration(device, channels));
}

// The far plane pushed to infinity: a depth of 1 for every distance.
void MakeSkyboxProjectionInfinite(Matrix4x4f& projection, float nearPlane)
{
    const float epsilon = 0.0f;
    // For a point at distance d in front of the eye these terms give z = d - 2n and w = d, so z /
    // w = 1 - 2n / d. With n = 0.003 and d = 3000 that is 0.999998: it nears 1 but does not pass
    // it, so no distance is cut off by the far plane.
    projection.Get(2, 2) = epsilon - 1.0f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = nearPlane * (epsilon - 2.0f);
}
} // namespace

GfxBuffer* GetSkyboxCubeBuffer()
{
    GfxDevice* device = SkyboxDeviceForBuffers();
    if (!device)
        return nullptr;
    if (!gSkyboxBuffers.cube)
    {
        SkyboxCubeVertex vertices[kSkyboxCubeVertexCount];
        BuildSkyboxCubeVertices(vertices);
        gSkyboxBuffers.cube = CreateSkyboxBuffer(*device, vertices, sizeof(vertices), sizeof(SkyboxCubeVertex));
    }
    return gSkyboxBuffers.cube;
}

GfxBuffer* GetSkyboxSphereBuffer()
{
    GfxDevice* device = SkyboxDeviceForBuffers();
    if (!device)
        return nullptr;
    if (!gSkyboxBuffers.sphere)
    {
        dynamic_array<SkyboxSphereVertex> vertices(kMemTempAlloc);
        BuildSkyboxSphereVertices(vertices);
        gSkyboxBuffers.sphere = CreateSkyboxBuffer(*device, vertices.data(), vertices.size() * sizeof(SkyboxSphereVertex), sizeof(SkyboxSphereVertex));
        // The count is nonzero only alongside a buffer, so a failed creation leaves no stale count
        // behind.
        gSkyboxBuffers.sphereVertexCount = gSkyboxBuffers.sphere ? uint32_t(vertices.size()) : 0u;
    }
    return gSkyboxBuffers.sphere;
}

uint32_t GetSkyboxSphereVertexCount()
{
    // Asking for the count may create the buffer; the count is read after that call.
    return GetSkyboxSphereBuffer() ? gSkyboxBuffers.sphereVertexCount : 0u;
}

VertexFormat* GetSkyboxSphereVertexFormat()
{
    if (!gSkyboxBuffers.sphereFormat)
    {
        VertexChannelsInfo channels;
        // The second number is the byte offset within SkyboxSphereVertex: three floats end at 12,
        // the four colour bytes at 16, the last three floats at 28. A change to that struct has to
        // be repeated here.
        channels.channels[kShaderChannelPosition] = {0, 0, kChannelFormatFloat32, 3};
        channels.channels[kShaderChannelColor] = {0, 12, kChannelFormatUNorm8, 4};
        channels.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat32, 3};
        gSkyboxBuffers.sphereFormat = GetMeshVertexFormatManager().GetVertexFormat(channels);
    }
    return gSkyboxBuffers.sphereFormat;
}

void ReleaseSkyboxBuffers()
{
    gSkyboxBuffers.sphereFormat = nullptr;
    // A buffer goes back only to the device that made it. When another device is current, or none,
    // the pointers are just forgotten.
    if (IsGfxDeviceCreated() && gSkyboxBuffers.owner == &GetGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (gSkyboxBuffers.cube)
            device.DeleteBuffer(gSkyboxBuffers.cube);
        if (gSkyboxBuffers.sphere)
            device.DeleteBuffer(gSkyboxBuffers.sphere);
    }
    // The owner is cleared too, so a later getter call starts afresh and a second release finds
    // nothing to delete.
    gSkyboxBuffers = SkyboxBuffers();
}

void SetupSkyboxLighting(const Camera& /*camera*/, GfxDevice& device, ShaderPassContext& context)
{
    const RenderSettings* settings = GetRenderSettings();
    Light* sun = settings ? settings->GetSun() : nullptr;
    // These two values stand when there are no render settings, no sun, or a sun without a
    // transform.
    Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
    Vector4f direction(0.0f, 0.0f, -1.0f, 0.0f);
    GameObject* owner = sun ? sun->GetGameObjectPtr() : nullptr;
    Transform* transform = owner ? owner->GetTransformPtr() : nullptr;
    if (sun && transform)
    {
        const ColorRGBAf& final = sun->GetSharedData().finalColor;
        color = Vector4f(final.r, final.g, final.b, final.a);
        // The sun's local -Z axis in world space. The w of 0 marks a direction and not a position.
        const Vector3f d = transform->GetLocalToWorldMatrix().MultiplyVector3(Vector3f(0.0f, 0.0f, -1.0f));
        direction = Vector4f(d.x, d.y, d.z, 0.0f);
    }
    GfxBuiltinParams& params = device.GetBuiltinParamsForWrite();
    int32_t index = -1;
    if (GetBuiltinVectorIndex("_WorldSpaceLightPos0", index))
        params.vectors[index] = direction;
    if (GetBuiltinVectorIndex("_LightColor0", index))
        params.vectors[index] = color;
    // The bounds are inclusive, so this relies on the light keywords being consecutive values
    // between these two.
    for (int32_t keyword = kLightKeywordSpot; keyword <= kLightKeywordPointCookie; ++keyword)
        context.keywords.Disable(keyword);
    Vector4f sh[SphericalHarmonicsL2::kShaderVectorCount];
    GetDefaultSHShaderConstants(sh);
    // The vectors are written one after another from index, so the whole run has to fit in the
    // builtin array, not just its first element.
    if (GetBuiltinVectorIndex("quarn_SHAr", index) && index + SphericalHarmonicsL2::kShaderVectorCount <= kBuiltinVectorCount)
    {
        for (int32_t i = 0; i < SphericalHarmonicsL2::kShaderVectorCount; ++i)
            params.vectors[index + i] = sh[i];
    }
    params.dirty = true;
}

// The face number serves twice: as the pass to bind and as the place in the cube buffer. Face 4
// binds pass 4 and draws vertices 24 to 29. A number outside the subshader's passes draws nothing.
void DrawSkyboxFace(Material& material, int32_t face, ShaderPassContext& context)
{
    int32_t subShaderIndex = -1;
    const SubShader* subShader = SkyboxActiveSubShader(material, subShaderIndex);
    if (!subShader || face < 0 || face >= subShader->GetPassCount() || !IsGfxDeviceCreated())
        return;
    if (!SkyboxPassEnabled(material, subShader->GetPass(face)->state.passType))
        return;
    const uint32_t channels = material.SetPass(face, context, subShaderIndex);
    if (channels == kSkyboxNoPass)
        return;
    DrawSkyboxVertices(GetGfxDevice(), GetSkyboxCubeBuffer(), sizeof(SkyboxCubeVertex), gVertexFormatPositionColorUV.GetVertexFormat(),
                       channels, uint32_t(face) * 6u, 6u);
}

void DrawSkyboxSphere(Material& material, ShaderPassContext& context)
{
    int32_t subShaderIndex = -1;
    const SubShader* subShader = SkyboxActiveSubShader(material, subShaderIndex);
    if (!subShader || !IsGfxDeviceCreated())
        return;
    for (int32_t pass = 0; pass < subShader->GetPassCount(); ++pass)
    {
        const int32_t lightMode = subShader->GetPass(pass)->state.passType;
        const bool drawn = lightMode == kSkyboxLightModes[0] || lightMode == kSkyboxLightModes[1] || lightMode == kSkyboxLightModes[2];
        if (!drawn || !SkyboxPassEnabled(material, lightMode))
            continue;
        const uint32_t channels = material.SetPass(pass, context, subShaderIndex);
        if (channels == kSkyboxNoPass)
            continue;
        // Fetched in its own statement because this call may fill in sphereVertexCount, which is
        // read below. Function arguments have no fixed order of evaluation, so nesting the call
        // there could pass the old count.
        GfxBuffer* buffer = GetSkyboxSphereBuffer();
        DrawSkyboxVertices(GetGfxDevice(), buffer, sizeof(SkyboxSphereVertex), GetSkyboxSphereVertexFormat(), channels, 0u,
                           gSkyboxBuffers.sphereVertexCount);
    }
}

void RenderSkybox(Material* material, const Camera& camera, ShaderPassContext& context)
{
    if (!material || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    ProfilerBegin(gSkyboxMarker);
    device.BeginProfileEvent(&gSkyboxMarker);
    // Copies, not references, since the device's matrices are overwritten below. From here to the
    // end there is no early return, so the restore is always reached.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    Matrix4x4f translate;
    translate.SetTranslate(camera.GetPosition());
    Matrix4x4f scale;
    if (camera.GetStereoEnabled())
    {
        // A VR device's eye projections stay; the sphere fits inside its far plane.
        const float radius = camera.GetFar() * 0.99f * 0.57735026f;
        // A cube corner lies at the square root of 3 times the radius, and 0.57735026 is the
        // inverse of that root. With a far plane of 1000 the radius is about 571.6 and the corners
        // are 990 away, just inside it.
        scale.SetScale(Vector3f(radius, radius, radius));
    }
    else
    {
        // Well beyond the camera's own far plane, which is possible because the perspective
        // projection below has none.
        const float radius = camera.GetFar() * 10.0f;
        scale.SetScale(Vector3f(radius, radius, radius));
        const float nearPlane = camera.GetNear() * 0.01f;
        Matrix4x4f projection = Matrix4x4f::identity;
        if (!camera.GetOrthographic())
        {
            projection.SetPerspective(camera.GetFov(), camera.GetAspect(), nearPlane, camera.GetFar());
            // Only depth terms are overwritten, so the field of view and aspect set by
            // SetPerspective stay. It has to come after that call.
            MakeSkyboxProjectionInfinite(projection, nearPlane);
        }
        device.SetProjectionMatrix(projection);
        device.UpdateViewProjectionMatrix();
    }
    // The product is left in translate: vertices are scaled first and then moved to the camera, so
    // the sky stays centred on it.
    MultiplyMatrices4x4(translate, scale);
    device.SetWorldMatrix(translate);

    SetupSkyboxLighting(camera, device, context);
    int32_t subShaderIndex = -1;
    const SubShader* subShader = SkyboxActiveSubShader(*material, subShaderIndex);
    // The pass count alone decides. Without an active subshader the sphere path is taken, and it
    // returns without drawing.
    if (subShader && subShader->GetPassCount() == kSkyboxFacePasses)
    {
        for (int32_t face = 0; face < kSkyboxFacePasses; ++face)
            DrawSkyboxFace(*material, face, context);
    }
    else
    {
        DrawSkyboxSphere(*material, context);
    }

    // The view set-up resets the world matrix: it goes back last.
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
    device.UpdateViewProjectionMatrix();
    device.SetWorldMatrix(savedWorld);
    device.EndProfileEvent(&gSkyboxMarker);
    ProfilerEnd(gSkyboxMarker);
}
