// The deferred utilities on the null device: the full-screen quad (its
// corners at the depth, each carrying its world position, once for a mono
// camera and once per eye, in that eye alone, while both eyes draw in one
// pass); the light volumes and their meshes; the depth copy on the device
// types that need it; layer stencil bits; cookies; the depth-normals texture.
#include <cmath>
#include <memory>
#include <vector>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Camera/PersistentShadowMaps.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/Camera/Shadows/ShadowMapJobTest.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace DeferredUtilsTests
{
// The vertices and texture coordinates of each quad, with the eye mask and
// that eye's projection it was drawn under.
class QuadRecordingDevice : public GfxDeviceNull
{
public:
    // ImmediateBegin opens an entry and the later callbacks fill quads.back(), so the recorder
    // relies on the order begin, coordinates and vertices, end.
    struct Quad
    {
        // Matched by index: texCoords[i] is the world position sent with vertices[i], which is how
        // ExpectCorners pairs them.
        std::vector<Vector3f> vertices, texCoords;
        int32_t eyeMask = 0;
        // Indexed by eye. Both projections are stored for a quad, although the stereo test
        // compares just the one of the eye that the quad was drawn in.
        Matrix4x4f projections[2];
    };
    void ImmediateBegin(GfxPrimitiveType type, uint32_t channels) override
    {
        quads.emplace_back();
        GfxDeviceNull::ImmediateBegin(type, channels);
    }
    void ImmediateTexCoordAll(float x, float y, float z) override
    {
        quads.back().texCoords.emplace_back(x, y, z);
        GfxDeviceNull::ImmediateTexCoordAll(x, y, z);
    }
    void ImmediateVertex(float x, float y, float z) override
    {
        quads.back().vertices.emplace_back(x, y, z);
        GfxDeviceNull::ImmediateVertex(x, y, z);
    }
    // The stereo state is sampled here, while the quad is still open. The caller puts the eye mask
    // and projections back after drawing, so reading them once DrawFullScreenQuad has returned
    // would show the restored values instead.
    void ImmediateEnd() override
    {
        quads.back().eyeMask = GetStereoActiveEyeMask();
        for (int32_t eye = 0; eye < 2; ++eye)
            GetStereoMatrix(eye, kStereoMatrixProjection, quads.back().projections[eye]);
        GfxDeviceNull::ImmediateEnd();
    }
    std::vector<Quad> quads;
};

// Hands its own recording device straight to DrawFullScreenQuad, so what lands in m_Quads comes
// from the call under test.
class FullScreenQuadTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        m_Camera = MakeCamera();
        // The 4:3 pixel rectangle is set before anything is drawn, since the expected world
        // corners are computed from this same camera.
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
    }
    // Checks one quad against the camera's own viewport mapping for the given eye. The ASSERT
    // lines leave this helper but not the calling test, and they keep the loop from indexing a
    // quad that has fewer than four entries.
    void ExpectCorners(const QuadRecordingDevice::Quad& quad, CameraEye eye)
    {
        // The order matters, because corner i is compared with vertex i: bottom left, top left,
        // top right, bottom right in viewport coordinates.
        const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
        ASSERT_EQ(quad.vertices.size(), 4u);
        ASSERT_EQ(quad.texCoords.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            // The vertex has the depth negated, as the view looks down -z, while
            // ViewportToWorldPoint below takes the same depth as a positive distance. The corner
            // (1, 1) is thus the vertex (1, 1, -0.5).
            EXPECT_EQ(quad.vertices[i], Vector3f(corners[i][0], corners[i][1], -kDepth));
            const Vector3f world = m_Camera->ViewportToWorldPoint(Vector3f(corners[i][0], corners[i][1], kDepth), eye);
            EXPECT_TRUE(CompareApproximately(quad.texCoords[i], world, 1e-5f));
        }
    }
    // 0.5 has an exact float representation, so the vertices can be compared with EXPECT_EQ. The
    // world positions go through camera matrices and need a tolerance.
    static constexpr float kDepth = 0.5f;
    Camera* m_Camera = nullptr;
    QuadRecordingDevice m_Quads;
};

TEST_F(FullScreenQuadTest, AMonoCameraDrawsOneQuadAtTheDepthWithWorldPositions)
{
    DrawFullScreenQuad(m_Quads, *m_Camera, 0u, Rectf(0.0f, 0.0f, 1.0f, 1.0f), kDepth);
    ASSERT_EQ(m_Quads.quads.size(), 1u);
    ExpectCorners(m_Quads.quads[0], kCameraEyeMono);
    // The camera sits at the origin looking down +z: the corners lie on the plane at the depth.
    for (const Vector3f& world : m_Quads.quads[0].texCoords)
        EXPECT_NEAR(world.z, kDepth, 1e-5f);
}

TEST_F(FullScreenQuadTest, BothEyesInOnePassDrawOneQuadPerEyeInThatEyeAlone)
{
    Matrix4x4f before;
    // A shift by 7 cannot be mistaken for the quad's own orthographic projection, so the checks at
    // the end can tell a restored matrix from one left behind by the draw.
    before.SetTranslate(Vector3f(7.0f, 0.0f, 0.0f));
    for (int32_t eye = 0; eye < 2; ++eye)
        m_Quads.SetStereoMatrix(eye, kStereoMatrixProjection, before);
    // Bit 0 is the first eye and bit 1 the second, so 3 means that both are active. The mask and
    // the single-pass mode have to be set before the draw, which picks one quad per eye from them.
    m_Quads.SetStereoActiveEyeMask(3);
    m_Quads.SetSinglePassStereo(1);
    DrawFullScreenQuad(m_Quads, *m_Camera, 0u, Rectf(0.0f, 0.0f, 1.0f, 1.0f), kDepth);

    ASSERT_EQ(m_Quads.quads.size(), 2u);
    Matrix4x4f ortho;
    // Spans 0 to 1 in x and y, so the unit corners fill the viewport. Near -1 and far 100 leave
    // room for the quad at z = -0.5.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        SCOPED_TRACE(eye);
        const QuadRecordingDevice::Quad& quad = m_Quads.quads[size_t(eye)];
        // Quad 0 must have mask 1 and quad 1 mask 2. With mask 3 each quad would land in both
        // eyes, and the second would overwrite the first eye's world positions.
        EXPECT_EQ(quad.eyeMask, 1 << eye);
        EXPECT_TRUE(CompareApproximately(quad.projections[eye], ortho, 1e-6f));
        ExpectCorners(quad, static_cast<CameraEye>(eye));
    }
    EXPECT_EQ(m_Quads.GetStereoActiveEyeMask(), 3) << "both eyes again";
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f after;
        m_Quads.GetStereoMatrix(eye, kStereoMatrixProjection, after);
        // The tolerance is zero because the old matrix should be put back unchanged, not
        // recomputed.
        EXPECT_TRUE(CompareApproximately(after, before, 0.0f)) << "eye " << eye << " gets its projection back";
    }
    m_Quads.SetSinglePassStereo(0);
}

// Every draw: a quad or a mesh (its index count) under the world matrix.
class VolumeRecordingDevice : public GfxDeviceNull
{
public:
    struct Draw
    {
        bool quad = false;
        uint32_t indexCount = 0;
        Matrix4x4f world;
    };
    // Counted when begun: without an applied pass the device refuses to end it.
    void ImmediateBegin(GfxPrimitiveType type, uint32_t channels) override
    {
        // The world matrix is copied at this moment, so later changes to the device's matrix do
        // not alter the record. An index count of 0 goes with a quad.
        draws.push_back({true, 0u, GetWorldMatrix()});
        m_InQuad = true;
        GfxDeviceNull::ImmediateBegin(type, channels);
    }
    void ImmediateEnd() override
    {
        // The flag is cleared after the base call, so that a DrawBuffers issued while the quad is
        // being ended is not counted as a second draw.
        GfxDeviceNull::ImmediateEnd();
        m_InQuad = false;
    }
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* streams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        // Takes the index count of the first range, which is enough to identify the test meshes. A
        // call without ranges is recorded with a count of 0.
        if (!m_InQuad)
            draws.push_back({false, rangeCount > 0 ? ranges[0].indexCount : 0u, GetWorldMatrix()});
        GfxDeviceNull::DrawBuffers(indices, indexSize, streams, strides, streamCount, ranges, rangeCount, declaration);
    }
    void Clear(uint32_t flags, const ColorRGBAf* color, float depth, int32_t stencil) override
    {
        // A clear of depth or stencil alone passes no colour and leaves no entry, so
        // clears.front() is the first clear that touched colour.
        if (color)
            clears.push_back(*color);
        GfxDeviceNull::Clear(flags, color, depth, stencil);
    }
    std::vector<Draw> draws;
    std::vector<ColorRGBAf> clears;

private:
    bool m_InQuad = false;
};

// A mesh of the given number of triangles, to tell the volume meshes apart.
Mesh* MakeTriangles(int32_t triangles)
{
    // The volume meshes are handed over by instance ID, so the mesh has to be a registered object
    // for the draw to find it.
    Mesh* mesh = NewRegisteredObject<Mesh>();
    const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_TRUE(mesh->SetVertices(corners, 3));
    std::vector<int32_t> indices;
    // The same three vertices are repeated for every triangle, as just the index count matters: 1,
    // 2 and 3 triangles give 3, 6 and 9 indices.
    for (int32_t i = 0; i < triangles; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    EXPECT_TRUE(mesh->SetIndices(indices.data(), int32_t(indices.size()), 0, kMeshTopologyTriangles, true, 0));
    return mesh;
}

// Installs a recording device as the global one and sets up a camera stack around a 64 by 32
// camera, so that functions which take no device, such as CreateDepthNormalsFromGBuffer, are
// recorded too.
class DeferredUtilsTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        CreateShaderPassContext();
        m_Recorder = new VolumeRecordingDevice();
        // Both global device pointers are switched before the camera and the stack are made, so
        // the whole setup runs against the recorder.
        SetRealGfxDevice(m_Recorder);
        SetGfxDevice(m_Recorder);
        m_Camera = MakeCamera();
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 32.0f));
        m_Stack = std::make_unique<CameraStackRenderingState>();
        m_Stack->SetupForSingleCamera(*m_Camera);
        // The volume mesh IDs are global state that a test may replace, so they are kept here for
        // TearDown to put back.
        m_Saved = GetLightVolumeMeshIDs();
    }
    // The stack, the lights and the base fixture are torn down while the recorder is still
    // installed. The base device goes back into both global pointers before the recorder is
    // deleted, otherwise they would point at freed memory.
    void TearDown() override
    {
        SetLightVolumeMeshIDs(m_Saved);
        m_Stack.reset();
        for (SharedLightData* light : m_Lights)
            light->Release();
        CameraRenderTest::TearDown();
        DestroyShaderPassContext();
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        delete m_Recorder;
    }
    // The reference that comes with the new light belongs to m_Lights and is released in TearDown,
    // so callers must not release it themselves.
    SharedLightData& NewLight(int32_t type)
    {
        SharedLightData* light = NewThreadShared<SharedLightData>(kMemTempJobAlloc, __FILE__, __LINE__);
        light->type = type;
        m_Lights.push_back(light);
        return *light;
    }

    VolumeRecordingDevice* m_Recorder = nullptr;
    Camera* m_Camera = nullptr;
    std::unique_ptr<CameraStackRenderingState> m_Stack;
    LightVolumeMeshIDs m_Saved;
    std::vector<SharedLightData*> m_Lights;
};

TEST_F(DeferredUtilsTest, LightVolumesAreQuadsSpheresByScreenHeightOrPyramidsScaledToTheCone)
{
    // The coarse sphere has one triangle, the fine one two, the pyramid three.
    SetLightVolumeMeshIDs({MakeTriangles(1)->GetInstanceID(), MakeTriangles(2)->GetInstanceID(), MakeTriangles(3)->GetInstanceID()});
    // With a range of 4 and a half angle of 30 degrees, the base of the pyramid reaches 4 *
    // tan(30°), about 2.309, to each side of the axis.
    const float range = 4.0f;
    const float halfAngle = 30.0f * 3.14159265f / 180.0f;
    const struct
    {
        const char* what;
        int32_t type;
        float screenHeight;
        bool fullScreen;
        // 0: a quad.
        uint32_t indexCount;
    } cases[] = {
        {"point exactly a quarter of the screen high", kLightPoint, 0.25f, false, 3},
        {"point just above a quarter", kLightPoint, 0.2501f, false, 6},
        {"small point", kLightPoint, 0.01f, false, 3},
        {"spot", kLightSpot, 0.9f, false, 9},
        {"point drawn full screen", kLightPoint, 0.5f, true, 0},
        {"directional", kLightDirectional, 1.0f, false, 0},
        {"rectangle area light", kLightRectangle, 0.5f, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SharedLightData& light = NewLight(c.type);
        light.range = range;
        light.areaRange = range;
        // The light stores the cotangent of the half angle, here about 1.732, so the width at the
        // range is the range divided by this value.
        light.cotanHalfSpotAngle = 1.0f / std::tan(halfAngle);
        Matrix4x4f lightToWorld;
        // The light sits at (1, 2, 3) and is turned to face world +x, with its own x axis along
        // world -z. A sphere that wrongly took this rotation would send (1, 0, 0) to (1, 2, -1)
        // instead of (5, 2, 3).
        lightToWorld.SetBasisAndPosition(Vector3f(1, 2, 3), Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0));
        light.localToWorld = lightToWorld;
        VisibleLight visible;
        visible.light = &light;
        // The height of the screen rectangle selects the sphere. The limit is strict: 0.25 still
        // draws the coarse mesh with 3 indices, 0.2501 the fine one with 6.
        visible.screenRects[0] = Rectf(0.1f, 0.2f, 0.5f, c.screenHeight);
        m_Recorder->draws.clear();
        DrawLightVolume(*m_Recorder, *m_Camera, visible, lightToWorld, light.worldToLocal, c.fullScreen, 0u);

        ASSERT_EQ(m_Recorder->draws.size(), 1u);
        const VolumeRecordingDevice::Draw& draw = m_Recorder->draws[0];
        EXPECT_EQ(draw.quad, c.indexCount == 0);
        // For a quad the kind and number of draws are all that is checked here; its corners are
        // covered by FullScreenQuadTest.
        if (c.indexCount == 0)
            continue;
        EXPECT_EQ(draw.indexCount, c.indexCount);
        if (c.type == kLightPoint)
        {
            // A sphere of the range at the light, never turned.
            EXPECT_TRUE(CompareApproximately(draw.world.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(1 + range, 2, 3), 1e-5f));
            EXPECT_TRUE(CompareApproximately(draw.world.MultiplyPoint3(Vector3f(0, -1, 0)), Vector3f(1, 2 - range, 3), 1e-5f));
            continue;
        }
        // The pyramid's apex at the light, its base corners on the cone's square at the range.
        const float half = range * std::tan(halfAngle);
        EXPECT_TRUE(CompareApproximately(draw.world.MultiplyPoint3(Vector3f(0, 0, 0)), Vector3f(1, 2, 3), 1e-5f));
        // Traced through: the mesh corner (1, -1, 1) stands for the light-space point (2.309,
        // -2.309, 4), which the light's matrix takes to about (5, -0.309, 0.691).
        EXPECT_TRUE(CompareApproximately(draw.world.MultiplyPoint3(Vector3f(1, -1, 1)), lightToWorld.MultiplyPoint3(Vector3f(half, -half, range)),
                                         1e-4f));
    }

    // A mesh that is missing draws nothing.
    SetLightVolumeMeshIDs(LightVolumeMeshIDs());
    // A spot light needs the pyramid mesh. A directional light would not do here, as it draws a
    // quad and uses no mesh.
    SharedLightData& light = NewLight(kLightSpot);
    VisibleLight visible;
    visible.light = &light;
    m_Recorder->draws.clear();
    DrawLightVolume(*m_Recorder, *m_Camera, visible, light.localToWorld, light.worldToLocal, false, 0u);
    EXPECT_TRUE(m_Recorder->draws.empty());
}

TEST_F(DeferredUtilsTest, OnlyOpenGLFamilyDevicesCopyTheDepthIntoATexture)
{
    // What the OpenGL ES device's probes answer for depth render textures.
    GetGraphicsCaps().hasDepthTexture = true;
    // The capabilities stay the same for all four cases, so the differing results come from the
    // renderer alone.
    GetGraphicsCaps().formatUsages[kGraphicsFormatDepthAuto] = ~0u;
    // Logging has to be on before the copy, because the resolves are counted from the logged
    // calls. The log is emptied for each case so that one case's resolve is not counted in the
    // next.
    m_Recorder->SetLogging(true);
    const int32_t previous = m_Recorder->GetRenderer();
    const struct
    {
        int32_t renderer;
        bool copies;
    } cases[] = {{kGfxRendererOpenGLES3x, true}, {kGfxRendererOpenGLCore, true}, {kGfxRendererOpenGLES20, false}, {kGfxRendererMetal, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.renderer);
        m_Recorder->SetRendererForTests(c.renderer);
        m_Recorder->ClearLog();
        RenderTexture* texture = nullptr;
        // An arbitrary value that shows whether the output was written: when the copy is refused,
        // all three outputs must keep what the caller put in them.
        int32_t textureID = -7;
        bool depthIsColour = false;
        EXPECT_EQ(CopyDepthToTexture(*m_Recorder, *m_Stack, kDepthFormatMin24, texture, textureID, depthIsColour), c.copies);
        size_t copies = 0;
        for (const GfxDeviceCall& call : m_Recorder->GetLoggedCalls())
            copies += call.op == GfxDeviceOp::kResolveDepthSurface ? 1 : 0;
        EXPECT_EQ(copies, c.copies ? 1u : 0u);
        if (!c.copies)
        {
            EXPECT_EQ(texture, nullptr);
            EXPECT_EQ(textureID, -7);
            EXPECT_FALSE(depthIsColour);
            continue;
        }
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), "Deferred Depth");
        EXPECT_EQ(texture->GetRenderTextureDesc().colorFormat, kDeferredDepthFormat);
        // The size follows the camera's 64 by 32 pixel rectangle from SetUp.
        EXPECT_EQ(texture->GetRenderTextureDesc().width, 64);
        EXPECT_EQ(texture->GetRenderTextureDesc().height, 32);
        EXPECT_EQ(textureID, int32_t(texture->GetTextureID()));
        EXPECT_TRUE(depthIsColour);
        EXPECT_EQ(texture, m_Stack->GetBuiltinTexture(5)) << "the stack's deferred depth";
    }
    m_Recorder->SetRendererForTests(previous);
}

TEST_F(DeferredUtilsTest, LayersALightLeavesUnlitBecomeTheirStencilBits)
{
    // Layers 2, 5, 8, 9 and 30 are excluded somewhere: the first four get bits 3 to 0.
    const LayerStencilBits table = MakeLayerStencilBits(1u << 2 | 1u << 5 | 1u << 8 | 1u << 9 | 1u << 30);
    EXPECT_EQ(table.count, 4);
    EXPECT_EQ(table.mask, 1u << 2 | 1u << 5 | 1u << 8 | 1u << 9);
    EXPECT_EQ(table.bits[2], 3);
    EXPECT_EQ(table.bits[9], 0);
    EXPECT_EQ(table.bits[30], -1);
    const struct
    {
        // A cleared bit in the culling mask sets that layer's stencil bit. Leaving out layer 5
        // gives 1 << 2 = 4, leaving out layers 2 and 9 gives 8 | 1 = 9, and a mask of 0 gives all
        // four bits, 0xF. Layers without a bit, such as 0, 7 and 30, add nothing.
        uint32_t cullingMask, bits;
    } cases[] = {
        {0xFFFFFFFFu, 0}, {0u, 0xF}, {~(1u << 5), 4}, {~(1u << 2 | 1u << 9), 8 | 1}, {~(1u << 30), 0}, {~(1u << 7), 0}, {0xFFFFFFFEu, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayersToStencilBits(c.cullingMask, table), c.bits) << std::hex << c.cullingMask;

    VisibleLights lights;
    EXPECT_EQ(GetLightCullingExcludedLayers(lights), 0u) << "no lights exclude nothing";
    // The result is the union of what the lights leave out: layer 3 from the first, layers 3 and 5
    // from the third, nothing from the full mask. Counting the mask of 0 would add every layer and
    // use up the few stencil bits.
    for (const uint32_t mask : {~(1u << 3), 0u, ~(1u << 5 | 1u << 3), 0xFFFFFFFFu})
        lights.lights.emplace_back().cullingMask = mask;
    EXPECT_EQ(GetLightCullingExcludedLayers(lights), 1u << 3 | 1u << 5) << "a light of mask 0 is left out";
}

TEST_F(DeferredUtilsTest, ALightsCookieOrNoneIsSetAsTheLightTexture)
{
    const ShaderPropertyID name = PropertyIDFromName("_LightTexture0");
    ShaderPropertySheet sheet(kMemTempAlloc);
    SharedLightData& light = NewLight(kLightSpot);
    // No cookie of its own and none in the render settings (no default resources here).
    EXPECT_EQ(SetLightCookie(light, sheet), nullptr);
    const int32_t* bound = sheet.FindTexture(name);
    // Both outcomes count as no cookie: the property is absent from the sheet, or it is there with
    // texture ID 0.
    EXPECT_TRUE(!bound || *bound == 0);

    RenderTexture* cookie = MakeTarget(8);
    light.hasCookie = true;
    // Two different IDs are involved: the light refers to its cookie by instance ID, while the
    // sheet ends up with the texture ID of the object found through it.
    light.cookie = cookie->GetInstanceID();
    EXPECT_EQ(SetLightCookie(light, sheet), cookie);
    ASSERT_NE(sheet.FindTexture(name), nullptr);
    EXPECT_EQ(*sheet.FindTexture(name), int32_t(cookie->GetTextureID()));
}

TEST_F(DeferredUtilsTest, DepthNormalsComeFromTheGBufferOnlyWithTheCombineShader)
{
    // The call without the shader comes first and must leave no trace, neither a texture in the
    // stack nor a clear. The later call must still succeed, so this failure may not be remembered.
    EXPECT_EQ(CreateDepthNormalsFromGBuffer(), nullptr) << "without Hidden/Internal-CombineDepthNormals";
    EXPECT_EQ(m_Stack->GetBuiltinTexture(4), nullptr);
    EXPECT_TRUE(m_Recorder->clears.empty());

    ScopedBuiltinShaders shaders({{87, "Internal-CombineDepthNormals"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    RenderTexture* texture = CreateDepthNormalsFromGBuffer();
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Camera DepthNormals");
    EXPECT_EQ(texture->GetRenderTextureDesc().colorFormat, 8);
    EXPECT_EQ(texture, m_Stack->GetBuiltinTexture(4));
    ASSERT_FALSE(m_Recorder->clears.empty());
    // The first colour clear is the one checked, as it has to come before the combining blit
    // writes its result.
    EXPECT_EQ(m_Recorder->clears.front(), ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f));
    EXPECT_FALSE(m_Recorder->draws.empty()) << "the combining blit";
    for (const char* name : {"_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture"})
    {
        // Both names are looked up in the shared pass context made in SetUp, and both must give
        // the same texture, so shaders reading either one see this result.
        const int32_t* id = GetShaderPassContext()->properties.FindTexture(PropertyIDFromName(name));
        ASSERT_NE(id, nullptr) << name;
        EXPECT_EQ(*id, int32_t(texture->GetTextureID())) << name;
    }
}

class DeferredLightListTest : public ShadowMapJobTest
{
protected:
    // Appends a light straight to the visible list without giving it a shadow culling record. The
    // returned reference points into a vector and becomes invalid if the vector grows, so callers
    // must reserve room first.
    VisibleLight& AddUnculledLight(int32_t type, bool onScreen)
    {
        SharedLightData* light = NewShadowMapTestLight(type, Vector3f(0, 2, 10), Vector3f(0, -1, 0.1f));
        // IDs count up from 100, which gives the lights different keys in the shadow map cache and
        // keeps them clear of the sun's 99.
        light->instanceID = int32_t(100 + m_Lights.size());
        m_Lights.push_back(light);
        // The pointer is kept in two places, m_Lights and the visible light record, so a second
        // reference is taken for the second holder.
        light->Retain();
        VisibleLight& record = m_Results->visibleLights.lights.emplace_back();
        record.light = light;
        // The onScreen argument is stored in this flag, which is what decides below whether a
        // light gets into the list.
        record.castsShadowsInView = onScreen;
        return record;
    }
};

TEST_F(DeferredLightListTest, TheMainLightAndTheLightsOnScreenGetRecordsWithCachedMapsOrShadowJobs)
{
    AddCaster(Vector3f(0, 0, 10));
    PersistentShadowMaps* cache = PersistentShadowMaps::Create();
    // The box encloses the caster at (0, 0, 10).
    const MinMaxAABB receivers(Vector3f(-5, -5, 5), Vector3f(5, 5, 15));
    for (const int32_t shadows : {2, 0})
    {
        SCOPED_TRACE(shadows);
        Quality().shadows = shadows;
        ReleaseAll();
        Prepare();
        // Room for the sun and the three lights added below. Without it a later emplace_back could
        // move the records and leave cachedSpot and point dangling.
        m_Results->visibleLights.lights.reserve(4);
        SharedLightData* sun = NewShadowMapTestLight(kLightDirectional, Vector3f(0, 5, 10), Vector3f(0, -1, 0.1f));
        sun->instanceID = 99;
        AddLight(sun);
        // Marks the first record, the sun, as the main light. It is reported in list.mainLight and
        // not counted in list.count.
        m_Results->visibleLights.hasMainLight = true;
        const VisibleLight& cachedSpot = AddUnculledLight(kLightSpot, true);
        AddUnculledLight(kLightPoint, false);
        const VisibleLight& point = AddUnculledLight(kLightPoint, true);
        ShadowMapRecord kept;
        // Just the spot gets a cached map, so the list has one light with a map and one without to
        // compare.
        PersistentShadowMaps::Add(cache, kept, cachedSpot.light->instanceID);

        DeferredShadowedLights list;
        BuildDeferredShadowedLights(list, m_Results->visibleLights, *m_Results, cache, receivers);
        EXPECT_EQ(list.mainLight.light, &m_Results->visibleLights.lights[0]);
        EXPECT_EQ(list.mainLight.cachedShadowMap, nullptr);
        EXPECT_EQ(list.mainLight.shadowJob != nullptr, shadows != 0) << "a job only with the quality's shadows on";
        // Of the four visible lights, the sun is held apart and the off-screen point is dropped,
        // which leaves the spot and the second point in their original order.
        ASSERT_EQ(list.count, 2) << "the light off screen is not drawn";
        EXPECT_EQ(list.lights[0].light, &cachedSpot);
        // The list points at the cache's own record, not at a copy, so the cache must outlive the
        // list's use of it.
        EXPECT_EQ(list.lights[0].cachedShadowMap, PersistentShadowMaps::Find(cache, cachedSpot.light->instanceID));
        EXPECT_EQ(list.lights[0].shadowJob, nullptr);
        EXPECT_EQ(list.lights[1].light, &point);
        EXPECT_EQ(list.lights[1].cachedShadowMap, nullptr);
        EXPECT_EQ(list.lights[1].shadowJob, nullptr) << "no shadow culling record";

        // The list is released before the cache is cleared, since it still holds a pointer to a
        // cached record.
        ReleaseDeferredShadowedLights(list);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.lights, nullptr);
        EXPECT_EQ(list.mainLight.light, nullptr);
        PersistentShadowMaps::Clear(cache);
    }
    PersistentShadowMaps::Destroy(cache);

    // No visible lights: nothing to draw and nothing allocated.
    ReleaseAll();
    Prepare();
    DeferredShadowedLights none;
    // With no visible lights the cache may be null.
    BuildDeferredShadowedLights(none, m_Results->visibleLights, *m_Results, nullptr, receivers);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.lights, nullptr);
    EXPECT_EQ(none.mainLight.light, nullptr);
    // An empty list can be released as well, so callers need not check the count first.
    ReleaseDeferredShadowedLights(none);
}
} // namespace DeferredUtilsTests
