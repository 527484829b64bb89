// The deferred light pass on a recording null device: each light's shape
// (quad or volume), the stencil marking of a volume's inside and the
// lighting draw's stencil, culling and depth test; the layers a light
// leaves unlit; the light's matrix; its shadows, hard where the quality
// allows no soft ones, and which rendered maps the camera keeps; and the
// legacy path's light buffer when no light was drawn; HDR lighting (light
// buffers cleared to 0, lights added up) only for a float camera target.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <vector>
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPass.h"
#include "Runtime/Camera/RenderLoops/DeferredLightPassInternal.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Camera/Shadows/ShadowMapRendering.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxRenderStates.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Runtime/Camera/Shadows/ShadowMapJobTest.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace DeferredLightPassTests
{
// Every draw with the states it was made under.
class LightPassDevice : public GfxDeviceNull
{
public:
    // A snapshot of the states in force when DrawBuffers was called. A value of -1 in the last
    // three fields means that a null state, or none yet, was set.
    struct Draw
    {
        bool quad = false;
        StencilStateDesc stencil;
        int32_t reference = 0;
        int32_t cull = -1;
        int32_t depthFunc = -1;
        int32_t forcedCull = -1;
    };
    // A null state is recorded as a default StencilStateDesc, so the snapshot can be compared
    // field by field without a null check. As in the other overrides, the base call still follows.
    void SetStencilState(const CachedStencilState* state, int32_t reference) override
    {
        m_Stencil = state ? state->desc : StencilStateDesc();
        m_Reference = reference;
        GfxDeviceNull::SetStencilState(state, reference);
    }
    // The pointer is read at once and only the cull mode is copied, so the record does not depend
    // on how long the cached state lives.
    void SetRasterState(const CachedRasterState* state) override
    {
        m_Cull = state ? state->desc.cullMode : -1;
        GfxDeviceNull::SetRasterState(state);
    }
    void SetDepthState(const CachedDepthState* state) override
    {
        m_DepthFunc = state ? state->desc.depthFunc : -1;
        GfxDeviceNull::SetDepthState(state);
    }
    void SetForceCullMode(int32_t mode) override
    {
        m_ForcedCull = mode;
        GfxDeviceNull::SetForceCullMode(mode);
    }
    void ImmediateBegin(GfxPrimitiveType type, uint32_t channels) override
    {
        m_InQuad = true;
        GfxDeviceNull::ImmediateBegin(type, channels);
    }
    void ImmediateEnd() override
    {
        // The base call comes before the flag is dropped: a DrawBuffers call made while the
        // primitive is being finished must still be recorded as a quad.
        GfxDeviceNull::ImmediateEnd();
        m_InQuad = false;
    }
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* streams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        // The values follow the order of Draw's members. Four of them are int32_t, so reordering
        // the struct without this line would swap them with no compile error.
        draws.push_back({m_InQuad, m_Stencil, m_Reference, m_Cull, m_DepthFunc, m_ForcedCull});
        GfxDeviceNull::DrawBuffers(indices, indexSize, streams, strides, streamCount, ranges, rangeCount, declaration);
    }
    void Clear(uint32_t flags, const ColorRGBAf* color, float depth, int32_t stencil) override
    {
        // A clear of depth or stencil alone passes no colour and is left out, so clears.front() is
        // the first colour clear.
        if (color)
            clears.push_back(*color);
        GfxDeviceNull::Clear(flags, color, depth, stencil);
    }

    std::vector<Draw> draws;
    std::vector<ColorRGBAf> clears;

private:
    // The current states carry over from draw to draw, as on a real device. Emptying draws between
    // cases does not reset them, so a state that a light fails to set shows up with the value the
    // light before it left.
    StencilStateDesc m_Stencil;
    int32_t m_Reference = 0;
    int32_t m_Cull = -1;
    int32_t m_DepthFunc = -1;
    int32_t m_ForcedCull = -1;
    bool m_InQuad = false;
};

// A volume mesh of one triangle.
Mesh* MakeVolumeMesh()
{
    // The light pass is told its volume meshes by instance ID, so the mesh has to be a registered
    // object that such an ID can lead back to.
    Mesh* mesh = NewRegisteredObject<Mesh>();
    const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_TRUE(mesh->SetVertices(corners, 3));
    const int32_t indices[3] = {0, 1, 2};
    EXPECT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, true, 0));
    return mesh;
}

// Compares the whole stencil description, front and back faces alike. The reference is a separate
// argument because it is handed to the device beside the state and is not part of it. The casts to
// int make byte-sized values print as numbers when a check fails.
void ExpectStencil(const LightPassDevice::Draw& draw, const StencilStateDesc& want, int32_t reference)
{
    const StencilStateDesc& got = draw.stencil;
    EXPECT_EQ(got.stencilEnable, want.stencilEnable);
    EXPECT_EQ(int(got.readMask), int(want.readMask));
    EXPECT_EQ(int(got.writeMask), int(want.writeMask));
    // A braced list in a range-for needs one element type, so the functions and operations can
    // share this loop only because their pairs all have the same type.
    for (const auto& [g, w] : {std::pair{got.stencilFuncFront, want.stencilFuncFront}, std::pair{got.stencilFuncBack, want.stencilFuncBack},
                               std::pair{got.stencilPassOpFront, want.stencilPassOpFront}, std::pair{got.stencilPassOpBack, want.stencilPassOpBack},
                               std::pair{got.stencilFailOpFront, want.stencilFailOpFront}, std::pair{got.stencilFailOpBack, want.stencilFailOpBack},
                               std::pair{got.stencilZFailOpFront, want.stencilZFailOpFront}, std::pair{got.stencilZFailOpBack, want.stencilZFailOpBack}})
        EXPECT_EQ(int(g), int(w));
    EXPECT_EQ(draw.reference, reference);
}

// Puts the light pass on a recording device with a camera, scene, shadow map cache and lighting
// material. A test takes a light from MakeVisible or AddLight, wraps it in a
// DeferredShadowedLight, takes a state from MakePass and calls RenderDeferredLight. The results
// are then read from the recorder's draws, the material's properties, the pass context's keywords
// or the cache.
class DeferredLightPassTest : public ShadowMapJobTest
{
protected:
    // The order matters. The base fixture supplies the camera and quality settings used here, and
    // the recorder becomes the current device before the scene, context, material and mesh are
    // made, so that what they ask of the device goes to the recorder.
    void SetUp() override
    {
        ShadowMapJobTest::SetUp();
        CreateShaderPassContext();
        m_Recorder = new LightPassDevice();
        SetRealGfxDevice(m_Recorder);
        SetGfxDevice(m_Recorder);
        GraphicsCaps& caps = GetGraphicsCaps();
        // The pass may only take its shadow paths when the device claims to support them, so the
        // null device is given the depth texture and shadow capabilities, and the next line sets
        // every usage bit of the shadow format.
        caps.hasDepthTexture = caps.hasNativeShadowMap = caps.hasShadows = true;
        caps.formatUsages[kGraphicsFormatShadowAuto] = ~0u;
        // Level 2 lets soft shadows stay soft. The quality test lowers it to 1, where they turn
        // hard, and to 0, where lights draw unshadowed.
        Quality().shadows = 2;
        Quality().shadowDistance = 40.0f;
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 32.0f));
        m_Stack = std::make_unique<CameraStackRenderingState>();
        m_Stack->SetupForSingleCamera(*m_Camera);
        m_Scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
        // Creates the context that the next lines and MakePass reach through the render loop, so
        // it has to come before the cache is stored in it.
        CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop());
        m_Cache = PersistentShadowMaps::Create();
        m_Camera->GetRenderLoop().context->shadowMapCache = m_Cache;
        m_Material = Material::CreateMaterial(CreateRuntimeShader("Lighting", 2), 0);
        // Layers 8-12 are excluded by some light: 8-11 get bits 3-0, the fifth none.
        m_Layers = MakeLayerStencilBits(0x1F00u);
        // The volume mesh IDs are global to the process. They are saved here and put back in
        // TearDown, so later tests see the ones they had.
        m_Saved = GetLightVolumeMeshIDs();
        m_Mesh = MakeVolumeMesh();
        // One mesh serves as all three volumes. The tests therefore tell a volume from a quad and
        // check its states, but not which of the volumes was drawn.
        SetLightVolumeMeshIDs({m_Mesh->GetInstanceID(), m_Mesh->GetInstanceID(), m_Mesh->GetInstanceID()});
    }
    // Undoes SetUp while the recorder is still the current device. The recorder is deleted last,
    // after both device pointers have gone back to the base fixture's device; deleting it sooner
    // would leave them dangling for the calls in between.
    void TearDown() override
    {
        ForgetDeferredLightingMaterials();
        // Detaches what UseTarget attached, so the camera holds no render target when the base
        // fixture is torn down.
        m_Camera->SetCurrentTargetTexture(nullptr);
        m_Camera->SetTargetTexture(nullptr);
        SetLightVolumeMeshIDs(m_Saved);
        // Clearing gives the kept textures back to the buffer pool, so it comes before the cache
        // itself is destroyed.
        PersistentShadowMaps::Clear(m_Cache);
        PersistentShadowMaps::Destroy(m_Cache);
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_Scene->Release();
        m_Stack.reset();
        ShadowMapJobTest::TearDown();
        DestroyShaderPassContext();
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        delete m_Recorder;
    }

    // Builds the state one light is drawn with. The quality settings are copied at the time of the
    // call, so a test must change Quality() before calling this. The layer bits are passed as a
    // pointer to the fixture's member, so the state must not outlive the fixture.
    DeferredLightPassState MakePass()
    {
        DeferredLightPassState pass;
        pass.context = m_Camera->GetRenderLoop().context;
        // Culling results are there only for tests that prepared them. Those that render a shadow
        // map call Prepare first; the others go on without this data.
        if (m_Results)
            pass.context->shadowCullingData = *m_Results->shadowRecord;
        pass.material = m_Material;
        pass.qualityShadows = Quality().shadows;
        pass.qualityShadowProjection = Quality().shadowProjection;
        pass.qualityShadowDistance = Quality().shadowDistance;
        pass.depthSurface = m_Recorder->GetBackBufferDepthSurface();
        pass.disabledStencil = CreateDisabledDeferredStencil(*m_Recorder);
        pass.lightmapFade = Vector4f(0.25f, 0.5f, 0.75f, 1.0f);
        pass.layerStencilBits = &m_Layers;
        pass.passContext = GetShaderPassContext();
        return pass;
    }
    // A visible light 10 m ahead, pointing along +z unless directional (pointing down).
    VisibleLight MakeVisible(int32_t type, bool nearPlane, bool farPlane, int32_t bake, uint32_t cullingMask)
    {
        SharedLightData* light = NewShadowMapTestLight(type, Vector3f(0, 0, 10), Vector3f(0, 0, 1));
        // The returned VisibleLight refers to this light by pointer, so the fixture's list keeps
        // track of it while the caller goes on changing it, as the matrix test does with the spot
        // angle.
        m_Lights.push_back(light);
        VisibleLight visible;
        visible.light = light;
        visible.lightType = type;
        visible.intersectsNearPlane = nearPlane;
        visible.intersectsFarPlane = farPlane;
        visible.bakeCategory = bake;
        visible.cullingMask = cullingMask;
        visible.screenRects[0] = Rectf(0.25f, 0.25f, 0.5f, 0.5f);
        return visible;
    }
    // Reads the fixture's own material, which MakePass hands to RenderDeferredLight.
    // RenderDeferredLights takes its material from GetDeferredLightingMaterial, so this helper
    // does not see what that function sets.
    float MaterialFloat(const char* name) { return m_Material->GetFloat(PropertyIDFromName(name)); }
    // Both paths' lighting shaders (two passes each).
    void UseLightingShaders()
    {
        // Mode 1 makes the settings use the shader assigned here. RenderPrePassLights and
        // RenderDeferredLights find their shaders through these settings, not through m_Material.
        for (const int32_t type : {kBuiltinShaderDeferred, kBuiltinShaderLegacyDeferred})
        {
            m_Graphics->GetBuiltinShaderSettings(type).m_Mode = 1;
            m_Graphics->GetBuiltinShaderSettings(type).m_Shader = PPtr<Shader>(CreateRuntimeShader("Lighting", 2));
        }
    }
    // The camera asking for HDR or not, drawing into a float (HDR format) or 8-bit target.
    RenderTexture* UseTarget(bool hdr, bool floatTarget)
    {
        // The float format must be renderable and also be the default HDR format: the target is
        // made in it directly, and the HDR light buffers are expected to come out in it too.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.formatUsages[kHDRFormat] |= 1u << FormatUsage::kRender;
        caps.defaultFormats[kDefaultFormatHDR] = kHDRFormat;
        RenderTexture* target = MakeTarget(floatTarget ? kHDRFormat : 8);
        m_Camera->SetHDR(hdr);
        m_Camera->SetTargetTexture(target);
        m_Camera->SetCurrentTargetTexture(target);
        ShaderPassContext setup;
        // The camera has to be set up with the new target before it is asked whether that target
        // is float. The check after it shows that the target's format decides this, whatever the
        // HDR flag says.
        m_Camera->SetupRender(setup, 0);
        EXPECT_EQ(m_Camera->IsTargetFloat(), floatTarget);
        return target;
    }
    // The device texture the lighting material samples as its shadow map; 0 for none.
    int32_t SampledShadowTexture()
    {
        // A property that was never set gives a null pointer, which is turned into 0 so that
        // callers can compare plain texture IDs.
        const int32_t* id = m_Material->GetProperties().FindTexture(PropertyIDFromName("_ShadowMapTexture"));
        return id ? *id : 0;
    }

    static constexpr int32_t kHDRFormat = 48;
    // Owned by the fixture through a raw pointer and deleted at the end of TearDown, since the
    // global device pointers refer to it until then.
    LightPassDevice* m_Recorder = nullptr;
    std::unique_ptr<CameraStackRenderingState> m_Stack;
    SharedRendererScene* m_Scene = nullptr;
    PersistentShadowMaps* m_Cache = nullptr;
    Material* m_Material = nullptr;
    LayerStencilBits m_Layers;
    LightVolumeMeshIDs m_Saved;
    Mesh* m_Mesh = nullptr;
};

// Runs one light per row through RenderDeferredLight. Directional lights and lights crossing both
// planes become quads; others become volumes. The stencil marking is expected only for a realtime
// volume (bake 0) that crosses neither plane.
TEST_F(DeferredLightPassTest, LightsDrawAsQuadsOrMarkedVolumesOverTheLayersTheyLight)
{
    constexpr uint32_t kAll = 0xFFFFFFFFu;
    const struct
    {
        const char* what;
        int32_t type;
        bool nearPlane, farPlane;
        int32_t bake;
        uint32_t cullingMask;
        // With marking, two draws are expected instead of one. With inside, the camera may be
        // within the volume, so its back faces are drawn. layerBits holds the stencil bits of the
        // excluded layers: layer 8 gives 8, layer 9 gives 4, layer 10 gives 2, layer 11 gives 1
        // and layer 12 gives none.
        bool quad, marking, inside;
        uint8_t layerBits;
    } cases[] = {
        {"directional", kLightDirectional, false, false, 0, kAll, true, false, false, 0},
        {"point spanning both planes", kLightPoint, true, true, 0, kAll, true, false, false, 0},
        {"spot spanning both planes", kLightSpot, true, true, 0, kAll, true, false, false, 0},
        {"point inside the view, not lighting layer 8", kLightPoint, false, false, 0, ~(1u << 8), false, true, false, 8},
        {"spot inside the view, not lighting layers 9 and 11", kLightSpot, false, false, 0, ~(1u << 9 | 1u << 11), false, true, false, 4 | 1},
        {"the fifth excluded layer has no bit and is lit", kLightPoint, false, false, 0, ~(1u << 12), false, true, false, 0},
        {"subtractive spot inside the view", kLightSpot, false, false, 1, ~(1u << 10), false, false, false, 2},
        {"baked point inside the view", kLightPoint, false, false, 2, kAll, false, false, false, 0},
        {"point crossing only the near plane", kLightPoint, true, false, 0, kAll, false, false, true, 0},
        {"spot crossing only the near plane", kLightSpot, true, false, 0, kAll, false, false, true, 0},
        {"point crossing only the far plane", kLightPoint, false, true, 0, kAll, false, false, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeferredLightPassState pass = MakePass();
        const VisibleLight visible = MakeVisible(c.type, c.nearPlane, c.farPlane, c.bake, c.cullingMask);
        DeferredShadowedLight entry;
        entry.light = &visible;
        // Leaves just this light's draws in the list, so that the count, front() and back() below
        // speak of this case.
        m_Recorder->draws.clear();
        RenderDeferredLight(entry, pass);

        EXPECT_EQ(MaterialFloat("_LightAsQuad"), c.quad ? 1.0f : 0.0f);
        EXPECT_EQ(MaterialFloat("_SrcBlend"), float(kBlendDstColor)) << "an LDR camera multiplies";
        // A source factor of destination colour and a destination factor of zero leave the product
        // of the two: light 0.5 over a stored 0.8 gives 0.4.
        EXPECT_EQ(MaterialFloat("_DstBlend"), float(kBlendZero));
        // The marking draw has to come first, as the lighting draw tests the bit it leaves behind;
        // hence front() is the mark and back() the lighting.
        ASSERT_EQ(m_Recorder->draws.size(), c.marking ? 2u : 1u);
        const LightPassDevice::Draw& lighting = m_Recorder->draws.back();
        EXPECT_EQ(lighting.quad, c.quad || c.type == kLightDirectional);
        if (c.marking)
        {
            const LightPassDevice::Draw& mark = m_Recorder->draws.front();
            EXPECT_FALSE(mark.quad) << "the volume itself is marked";
            // Invert flips bit 16 for the volume's faces. With culling off, a surface between the
            // front and the back face gets one flip and ends up marked, while a surface before or
            // behind the volume gets none or two. The write mask 0x10 keeps the geometry and layer
            // bits intact. When layer 8 is excluded the reference is 200, and pixels holding
            // exactly 200 are not marked.
            ExpectStencil(mark, MakeLightPassStencil(0xFF, 0x10, c.layerBits ? kFuncNotEqual : kFuncAlways, kStencilOpKeep, kStencilOpKeep, kStencilOpInvert),
                          c.layerBits | 192);
            // Both sides of the volume must be drawn for the flips to pair up; culling one side
            // would also mark surfaces outside the volume.
            EXPECT_EQ(mark.cull, kCullOff);
            EXPECT_EQ(mark.depthFunc, kFuncLessEqual);
            // The reference 144 is geometry (128) plus the mark (16), and the excluded layers'
            // bits are in the mask so that they must be 0. With layer 8 excluded the mask is 152:
            // a marked pixel of 208 gives 144 and is lit, while one of 216 gives 152 and is not.
            // Zero in all three operations wipes the mark, so the next light starts without it.
            ExpectStencil(lighting, MakeLightPassStencil(uint8_t(c.layerBits | 128 | 16), 0x10, kFuncEqual, kStencilOpZero, kStencilOpZero, kStencilOpZero), 144);
        }
        else
        {
            // A subtractive light (bake 1) also asks for bit 64, which objects without a lightmap
            // carry. With layer 10 excluded the mask is 194: a pixel of 192 is lit, a lightmapped
            // one of 128 is not, and one of 194 on the excluded layer is not either.
            const int32_t reference = c.bake == 1 ? 192 : 128;
            ExpectStencil(lighting, MakeLightPassStencil(uint8_t(c.layerBits | reference), 0xFF, kFuncEqual, kStencilOpKeep, kStencilOpKeep, kStencilOpKeep),
                          reference);
        }
        // When the near plane cuts the volume its front faces can be clipped away, so the back
        // faces are drawn instead, and they light the pixels whose surface lies in front of them.
        // Otherwise the front faces are drawn with the usual depth test.
        EXPECT_EQ(lighting.cull, c.inside ? kCullFront : kCullBack);
        EXPECT_EQ(lighting.depthFunc, c.inside ? kFuncGreater : kFuncLessEqual);
        EXPECT_EQ(lighting.forcedCull, -1);
    }
}

// Draws a light of each type, then reads the matrix the pass left in the device's built-in
// parameters and sends known points through it. Cookie coordinates run from 0 to 1, with the
// centre at 0.5.
TEST_F(DeferredLightPassTest, TheWorldToLightMatrixMapsEachLightTypesShapeOntoItsCookie)
{
    int32_t index = -1;
    ASSERT_TRUE(GetBuiltinMatrixIndex("quarn_WorldToLight", index));
    // Reads the matrix anew at each call, so it uses the one the latest light set. The division by
    // the fourth component does the spot light's perspective: it makes the cone's edge land on the
    // cookie's edge at 2 m as well as at 4 m.
    auto project = [&](const Vector3f& world) {
        const Matrix4x4f& m = m_Recorder->GetBuiltinParamsForWrite().matrices[index];
        float p[4];
        for (int row = 0; row < 4; ++row)
            p[row] = m.Get(row, 0) * world.x + m.Get(row, 1) * world.y + m.Get(row, 2) * world.z + m.Get(row, 3);
        return Vector3f(p[0] / p[3], p[1] / p[3], p[2] / p[3]);
    };
    // For a 10 m cookie, x = 5 gives 5 / 10 + 0.5 = 1 and x = -2.5 gives 0.25. For a 30 degree
    // spot, x = 4 tan(15) at a distance of 4 is divided by 4 and by the full width 2 tan(15),
    // which gives 0.5, and adding 0.5 gives 1.
    const struct
    {
        const char* what;
        int32_t type;
        // Points in the light's space and where they land in its cookie.
        Vector3f local, cookie;
    } cases[] = {
        // Point lights: the world-to-light matrix itself.
        {"point: a point 3 m ahead", kLightPoint, Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
        // Directional lights: the cookie (10 m) tiled around the light, depth dropped.
        {"directional: the light's axis is the cookie's centre", kLightDirectional, Vector3f(0, 0, 7), Vector3f(0.5f, 0.5f, 0)},
        {"directional: half a cookie right and up", kLightDirectional, Vector3f(5, 5, -3), Vector3f(1, 1, 0)},
        {"directional: a quarter cookie left", kLightDirectional, Vector3f(-2.5f, 0, 1), Vector3f(0.25f, 0.5f, 0)},
        // Spot lights: the cone (30 degrees) projected onto the whole cookie, at any distance.
        {"spot: the axis", kLightSpot, Vector3f(0, 0, 4), Vector3f(0.5f, 0.5f, 0)},
        {"spot: the cone's +x edge", kLightSpot, Vector3f(4 * std::tan(15.0f * 3.14159265f / 180.0f), 0, 4), Vector3f(1, 0.5f, 0)},
        {"spot: the cone's -y edge", kLightSpot, Vector3f(0, -2 * std::tan(15.0f * 3.14159265f / 180.0f), 2), Vector3f(0.5f, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DeferredLightPassState pass = MakePass();
        const VisibleLight visible = MakeVisible(c.type, true, true, 0, 0xFFFFFFFFu);
        // The light is shared data reached through the pointer, so the angle and cookie size can
        // still be set here, as long as that happens before RenderDeferredLight works out the
        // matrix.
        SharedLightData& light = *visible.light;
        light.spotAngle = 30.0f;
        light.cookieSize = 10.0f;
        DeferredShadowedLight entry;
        entry.light = &visible;
        RenderDeferredLight(entry, pass);
        // The table's point is in the light's space. It goes to world space through the light's
        // own transform first, because the matrix under test starts from world space.
        const Vector3f landed = project(light.localToWorld.MultiplyPoint3(c.local));
        EXPECT_NEAR(landed.x, c.cookie.x, 1e-4f);
        EXPECT_NEAR(landed.y, c.cookie.y, 1e-4f);
        // The cookie lookup of a spot light needs just x and y, so the depth it lands at is not
        // compared and the 0 in the spot rows carries no meaning.
        if (c.type != kLightSpot)
        {
            EXPECT_NEAR(landed.z, c.cookie.z, 1e-4f);
        }
    }
    // Area lights leave the matrix as it was.
    Matrix4x4f unchanged;
    const VisibleLight area = MakeVisible(kLightRectangle, true, true, 0, 0xFFFFFFFFu);
    EXPECT_FALSE(CalculateDeferredWorldToLight(*area.light, unchanged));
}

// Uses the path where the light already has a rendered map: cachedShadowMap is set and no shadow
// job is given, so the pass only has to choose keywords and bind the texture.
TEST_F(DeferredLightPassTest, QualityShadowsOneTurnsSoftShadowsHard)
{
    RenderTexture* map = MakeTarget(8);
    ShadowMapRecord record;
    record.shadowMap = map;
    // Level 2 runs first and leaves the soft keyword on. The run at level 1 therefore also shows
    // that the pass switches off what an earlier light enabled.
    for (const int32_t quality : {2, 1})
    {
        SCOPED_TRACE(quality);
        Quality().shadows = quality;
        DeferredLightPassState pass = MakePass();
        const VisibleLight visible = MakeVisible(kLightSpot, false, false, 0, 0xFFFFFFFFu);
        visible.light->shadows.type = kShadowTypeSoft;
        DeferredShadowedLight entry;
        entry.light = &visible;
        entry.cachedShadowMap = &record;
        RenderDeferredLight(entry, pass);
        const ShaderKeywordSet& keywords = GetShaderPassContext()->keywords;
        EXPECT_EQ(keywords.IsEnabled(kShadowKeywordSoft), quality == 2);
        EXPECT_TRUE(keywords.IsEnabled(kShadowKeywordDepth));
        EXPECT_EQ(SampledShadowTexture(), int32_t(map->GetTextureID())) << "the cached map is sampled";
    }
    // Shadows off in the quality level: the light draws unshadowed.
    Quality().shadows = 0;
    DeferredLightPassState pass = MakePass();
    const VisibleLight visible = MakeVisible(kLightSpot, false, false, 0, 0xFFFFFFFFu);
    DeferredShadowedLight entry;
    entry.light = &visible;
    entry.cachedShadowMap = &record;
    RenderDeferredLight(entry, pass);
    // The loop above ended with the depth keyword on, so finding it off shows that the unshadowed
    // draw cleared it.
    EXPECT_FALSE(GetShaderPassContext()->keywords.IsEnabled(kShadowKeywordDepth));
}

// Uses the path where the pass renders the map itself from a shadow job. The cache shows what was
// kept, and the number of pool textures in use shows that the rest was given back.
TEST_F(DeferredLightPassTest, AMapRenderedNowIsKeptForForwardReceiversUnlessADirectionalLightHasNoCascades)
{
    ScopedBuiltinShaders shaders({{83, "Internal-ScreenSpaceShadows"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    Object* maskShader = GetBuiltinResourceManager().GetResource(Shader::GetClassType(), "Internal-ScreenSpaceShadows.shader");
    ASSERT_NE(maskShader, nullptr);
    BuiltinShaderSettings& maskSettings = m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
    maskSettings.m_Mode = 1;
    maskSettings.m_Shader = static_cast<Shader*>(maskShader);
    // The lights below stand at (0, 5, 10) and point almost straight down, so this caster lies in
    // front of them and gives PrepareJob something to render.
    AddCaster(Vector3f(0, 0, 10));
    const struct
    {
        const char* what;
        int32_t type;
        bool receivers, cascades;
        // The kept texture's name, or null when nothing is kept.
        const char* kept;
    } cases[] = {
        {"spot with forward receivers", kLightSpot, true, true, "Shadowmap"},
        {"spot without forward receivers", kLightSpot, false, true, nullptr},
        {"directional with receivers keeps its mask", kLightDirectional, true, true, "Screenspace ShadowMap"},
        {"directional on a tier without cascades", kLightDirectional, true, false, nullptr},
        {"directional without receivers", kLightDirectional, false, true, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set before Prepare and PrepareJob, so that the whole shadow setup of this case sees the
        // same tier.
        Tier().useCascadedShadowMaps = c.cascades;
        // A map kept by the case before would otherwise still be in the cache and its texture
        // still counted as in use.
        PersistentShadowMaps::Clear(m_Cache);
        Prepare();
        VisibleLight& light = AddLight(NewShadowMapTestLight(c.type, Vector3f(0, 5, 10), Vector3f(0, -1, 0.1f)));
        light.intersectsNearPlane = light.intersectsFarPlane = 1;
        light.cullingMask = 0xFFFFFFFFu;
        DeferredShadowedLight entry;
        entry.light = &light;
        entry.shadowJob = PrepareJob(light);
        ASSERT_NE(entry.shadowJob, nullptr);
        RenderBufferManager& pool = *GetRenderBufferManager();
        // Counted after the job is prepared and just before the light is drawn, so a difference
        // afterwards comes from RenderDeferredLight alone.
        const uint32_t inUseBefore = pool.GetInUseTextureCount();
        DeferredLightPassState pass = MakePass();
        pass.forwardShadowReceivers = c.receivers;
        RenderDeferredLight(entry, pass);

        const ShadowMapRecord* kept = PersistentShadowMaps::Find(m_Cache, light.light->instanceID);
        if (!c.kept)
        {
            EXPECT_EQ(kept, nullptr);
            EXPECT_EQ(pool.GetInUseTextureCount(), inUseBefore) << "what only this light sampled went back";
            continue;
        }
        ASSERT_NE(kept, nullptr);
        ASSERT_NE(kept->shadowMap, nullptr);
        EXPECT_STREQ(kept->shadowMap->GetName(), c.kept);
        // A directional light goes through both a shadow map and a screen-space mask. A rise of
        // just 1 shows that the map went back once the mask had been made from it.
        EXPECT_EQ(pool.GetInUseTextureCount(), inUseBefore + 1) << "only the kept texture stays out";
        EXPECT_EQ(SampledShadowTexture(), int32_t(kept->shadowMap->GetTextureID()));
    }

    // Screen-space shadows off: a directional light gets no mask and draws unshadowed, its map given back.
    maskSettings.m_Mode = 0;
    {
        PersistentShadowMaps::Clear(m_Cache);
        Prepare();
        VisibleLight& sun = AddLight(NewShadowMapTestLight(kLightDirectional, Vector3f(0, 5, 10), Vector3f(0, -1, 0.1f)));
        sun.intersectsNearPlane = sun.intersectsFarPlane = 1;
        sun.cullingMask = 0xFFFFFFFFu;
        DeferredShadowedLight entry;
        entry.light = &sun;
        entry.shadowJob = PrepareJob(sun);
        ASSERT_NE(entry.shadowJob, nullptr);
        const uint32_t inUseBefore = GetRenderBufferManager()->GetInUseTextureCount();
        DeferredLightPassState pass = MakePass();
        pass.forwardShadowReceivers = true;
        RenderDeferredLight(entry, pass);
        const ShaderKeywordSet& keywords = GetShaderPassContext()->keywords;
        // All three keywords are checked, so the light can neither sample a mask that does not
        // exist nor fall back to sampling its map directly.
        for (const int32_t keyword : {kShadowKeywordScreen, kShadowKeywordDepth, kShadowKeywordSoft})
            EXPECT_FALSE(keywords.IsEnabled(keyword)) << keyword;
        EXPECT_EQ(PersistentShadowMaps::Find(m_Cache, sun.light->instanceID), nullptr);
        EXPECT_EQ(GetRenderBufferManager()->GetInUseTextureCount(), inUseBefore);
    }

    // A light the cache already holds keeps its first record; the second map goes back. (Clearing the
    // cache gives its textures back.)
    Tier().useCascadedShadowMaps = true;
    PersistentShadowMaps::Clear(m_Cache);
    Prepare();
    VisibleLight& light = AddLight(NewShadowMapTestLight(kLightSpot, Vector3f(0, 5, 10), Vector3f(0, -1, 0.1f)));
    light.cullingMask = 0xFFFFFFFFu;
    ShadowMapRecord first;
    first.shadowMap = GetRenderBufferManager()->GetTempBuffer(16, 16, 1, 0, 8, 0, 1, 0);
    // The first record is added before the baseline count below, so its texture is part of that
    // count, and an unchanged count afterwards means that the newly rendered map was returned.
    PersistentShadowMaps::Add(m_Cache, first, light.light->instanceID);
    DeferredShadowedLight entry;
    entry.light = &light;
    entry.shadowJob = PrepareJob(light);
    ASSERT_NE(entry.shadowJob, nullptr);
    const uint32_t inUseBefore = GetRenderBufferManager()->GetInUseTextureCount();
    DeferredLightPassState pass = MakePass();
    pass.forwardShadowReceivers = true;
    RenderDeferredLight(entry, pass);
    ASSERT_NE(PersistentShadowMaps::Find(m_Cache, light.light->instanceID), nullptr);
    // The same texture pointer as before shows that the second record did not replace the first,
    // which would have lost the reference to the first texture.
    EXPECT_EQ(PersistentShadowMaps::Find(m_Cache, light.light->instanceID)->shadowMap, first.shadowMap);
    EXPECT_EQ(GetRenderBufferManager()->GetInUseTextureCount(), inUseBefore);
}

// A legacy scene without lights still gets a cleared 16 x 16 "Fake Light Buffer".
TEST_F(DeferredLightPassTest, LightsAddUpInHDROnlyWhenTheCameraTargetIsFloatAndALegacySceneWithoutLightsGetsAFakeLightBuffer)
{
    UseLightingShaders();
    const struct
    {
        // The first two rows and the last two differ in the camera's HDR flag alone and expect the
        // same results, so the target's format is what decides.
        bool hdr, floatTarget;
        // Light buffers cleared to no light (0 added up, 1 multiplied), the light buffer's format, the blend.
        float clear;
        int32_t lightBufferFormat;
        float source, destination;
    } cases[] = {
        {false, false, 1.0f, 8, float(kBlendDstColor), float(kBlendZero)},
        {true, false, 1.0f, 8, float(kBlendDstColor), float(kBlendZero)},
        {false, true, 0.0f, kHDRFormat, float(kBlendOne), float(kBlendOne)},
        {true, true, 0.0f, kHDRFormat, float(kBlendOne), float(kBlendOne)},
    };
    // Crossing both planes makes the light a quad, which keeps the volume and its marking out of
    // this test.
    const VisibleLight visible = MakeVisible(kLightPoint, true, true, 0, 0xFFFFFFFFu);
    DeferredShadowedLight entry;
    entry.light = &visible;
    // A list of one light that points at the local entry, so entry and visible have to stay alive
    // for every call that is given it. A default DeferredShadowedLights serves as the list without
    // lights.
    DeferredShadowedLights one;
    one.count = 1;
    one.lights = &entry;
    const ColorRGBAf clears[2] = {ColorRGBAf(0, 0, 0, 0), ColorRGBAf(1, 1, 1, 1)};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "HDR " << c.hdr << ", float target " << c.floatTarget);
        RenderTexture* target = UseTarget(c.hdr, c.floatTarget);
        RenderLoopContext& context = *m_Camera->GetRenderLoop().context;
        for (const bool withLight : {false, true})
        {
            // A frame of its own: the stack's light buffer is made again.
            m_Stack = std::make_unique<CameraStackRenderingState>();
            m_Stack->SetupForSingleCamera(*m_Camera);
            m_Recorder->clears.clear();
            m_Recorder->draws.clear();
            RenderTexture* lightBuffer = nullptr;
            // lightBuffer is an output: it starts as null and must come back set in both cases,
            // because later passes of the legacy path sample it whether or not a light was drawn.
            RenderPrePassLights(context, withLight ? one : DeferredShadowedLights(), target, nullptr, nullptr, lightBuffer, Vector4f(0, 0, 1, 1),
                                m_Layers, false, nullptr);
            ASSERT_NE(lightBuffer, nullptr);
            EXPECT_STREQ(lightBuffer->GetName(), withLight ? "Light Buffer" : "Fake Light Buffer");
            // The fake buffer keeps format 8 even with a float target. It holds one constant
            // colour, so it gains nothing from the HDR format.
            EXPECT_EQ(lightBuffer->GetRenderTextureDesc().colorFormat, withLight ? c.lightBufferFormat : 8);
            ASSERT_FALSE(m_Recorder->clears.empty());
            // The clear colour must be the one that leaves lighting unchanged: 1 where lights are
            // multiplied in, 0 where they are added. The fake buffer follows the same rule, so
            // objects that read it appear unlit.
            EXPECT_EQ(m_Recorder->clears.front(), clears[c.clear == 1.0f ? 1 : 0]) << "with a light " << withLight;
            if (!withLight)
            {
                EXPECT_EQ(lightBuffer->GetRenderTextureDesc().width, 16);
                EXPECT_EQ(lightBuffer->GetRenderTextureDesc().height, 16);
                EXPECT_TRUE(m_Recorder->draws.empty());
            }
        }
        RenderTexture* const noGBuffer[kDeferredGBufferTargetCount] = {};
        RenderDeferredLights(context, one, target, noGBuffer, Vector4f(0, 0, 1, 1), m_Layers, false, nullptr);
        // This is the material RenderDeferredLights drew with. Its blend factors are still set
        // after the call: one and one add each light to the buffer, while destination colour and
        // zero multiply it in.
        Material* lighting = GetDeferredLightingMaterial(false);
        ASSERT_NE(lighting, nullptr);
        EXPECT_EQ(lighting->GetFloat(PropertyIDFromName("_SrcBlend")), c.source);
        EXPECT_EQ(lighting->GetFloat(PropertyIDFromName("_DstBlend")), c.destination);
    }
}
} // namespace DeferredLightPassTests
