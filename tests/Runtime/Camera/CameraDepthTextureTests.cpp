// Which depth textures a camera renders for its depth texture mode, path,
// soft particles and screen-space shadows; what the textures are and how
// they are published; and which of the culled scene's objects they draw.
#include <sstream>
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace CameraDepthTextureTests
{
// Renders a camera's depth textures and reads the outcome from the camera's getters, the globals
// in m_Context, the Events() list and the draw log. SetUp puts the device caps and the
// depth-normals shader in a state where both textures can be made; a test then changes the caps,
// settings or inputs it is about before calling UpdateDepthTextures. MakeRenderingCamera comes
// before that call, because the temporary textures take their size from the current camera. A test
// that gets textures hands them back through ReleaseFrameResources or ReleaseDepthTextures.
class CameraDepthTextureTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // A device with depth textures renders into the depth format.
        GetGraphicsCaps().hasDepthTexture = true;
        // All usage bits are set, so whichever usage is asked of this format is reported as
        // supported.
        GetGraphicsCaps().formatUsages[kGraphicsFormatDepthAuto] = ~0u;
        m_Shader = MakeShader("Hidden/DepthNormals");
        BuiltinShaderSettings& depthNormals = m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
        // The setting holds the shader by instance ID, so a test can swap in another one by
        // writing a new ID, as the culled-scene test does.
        depthNormals.m_Shader = PPtr<Shader>::FromInstanceID(m_Shader->GetInstanceID());
        DrawLog().clear();
    }
    // The camera being rendered, whose pixel size temporary textures of size -1 take.
    static Camera* MakeRenderingCamera()
    {
        Camera* camera = MakeCamera();
        // Width and height differ on purpose of the size checks: swapped dimensions would show up
        // as 48 by 64.
        camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
        GetRenderManager().SetCurrentCamera(camera);
        return camera;
    }
    static Shader* MakeShader(const char* name)
    {
        SerializedShader stored;
        // The last argument is the number of passes; the culled-scene test asks for 2 and then
        // tags m_Passes[1].
        MakePlaceholderStoredShader(stored, name, 1);
        return CreateShaderFromStoredForm(stored);
    }
    int32_t GlobalTexture(const char* name) const
    {
        // A property that was not set gives null here and reads as 0, so a check against a real
        // texture ID fails instead of dereferencing null.
        const int32_t* id = m_Context.properties.FindTexture(PropertyIDFromName(name));
        return id ? *id : 0;
    }
    // The draw callback is a plain function pointer without a user argument, so the log has to be
    // reachable statically. It therefore outlives a test, and SetUp empties it.
    static std::vector<std::pair<uint32_t, int32_t>>& DrawLog()
    {
        static std::vector<std::pair<uint32_t, int32_t>> log;
        return log;
    }
    // Keeps only the node index and the sub-mesh: a draw of node 0, sub-mesh 0 is logged as {0,
    // 0}.
    static void RecordDraw(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t subMesh) { DrawLog().emplace_back(nodeIndex, subMesh); }

    Shader* m_Shader = nullptr;
};

// Each row makes its own camera and sets every cap, setting, keyword and input it depends on, so
// rows can be added or reordered freely.
TEST_F(CameraDepthTextureTest, ModePathSoftParticlesAndShadowsChooseTheTextures)
{
    // All values but kNoShadows pass a shadowed directional light. The last two each take one
    // condition away again, cascades or the absence of a replacement shader, and their rows expect
    // no depth texture.
    enum Shadows
    {
        kNoShadows,
        kScreenSpaceShadows,
        kShadowsWithoutCascades,
        kShadowsUnderReplacement,
    };
    const struct
    {
        const char* what;
        // The mode is a set of bits: 1 asks for the depth texture, 2 for depth-normals, 3 for
        // both. The path is 3 in the deferred rows.
        int32_t mode, path;
        bool orthographic;
        Shadows shadows;
        // The last inputs of a row; the three flags after them are the expected results.
        bool depthNormalsOn, sampleDeferredDepth, depthTextures;
        // The keyword does not simply follow the depth texture: the orthographic row has the
        // texture but no soft particles, and the deferred depth-normals row has soft particles
        // without either texture.
        bool depth, normals, softKeyword;
    } cases[] = {
        {"nothing asked", 0, 1, false, kNoShadows, true, true, true, false, false, false},
        {"deferred depth-normals", 2, 3, false, kNoShadows, true, true, true, false, false, true},
        {"deferred depth unsampled", 0, 3, false, kNoShadows, true, false, true, true, false, true},
        {"soft particles", 1, 1, false, kNoShadows, true, true, true, true, false, true},
        {"orthographic", 1, 1, true, kNoShadows, true, true, true, true, false, false},
        {"screen-space shadows", 0, 1, false, kScreenSpaceShadows, true, true, true, true, false, true},
        {"no cascades", 0, 1, false, kShadowsWithoutCascades, true, true, true, false, false, false},
        {"replacement", 0, 1, false, kShadowsUnderReplacement, true, true, true, false, false, false},
        {"depth-normals off", 2, 1, false, kNoShadows, false, true, true, false, false, false},
        {"depth-normals", 2, 1, false, kNoShadows, true, true, true, false, true, false},
        {"both", 3, 0, false, kNoShadows, true, true, true, true, true, true},
        {"no depth textures", 1, 1, false, kNoShadows, true, true, false, false, false, false},
    };
    for (const auto& c : cases)
    {
        Camera* camera = MakeRenderingCamera();
        camera->SetDepthTextureMode(c.mode);
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.orthographic);
        Quality().softParticles = true;
        // When the deferred depth cannot be sampled, a depth texture is rendered even with mode 0;
        // the deferred row that can sample it renders none.
        GetGraphicsCaps().canSampleDeferredDepth = c.sampleDeferredDepth;
        // The deferred cases need a device that renders deferred, or the camera falls back to forward.
        GetGraphicsCaps().hasDeferredShading = true;
        GetGraphicsCaps().hasDepthTexture = c.depthTextures;
        Tier().useCascadedShadowMaps = c.shadows != kShadowsWithoutCascades;
        m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode = c.depthNormalsOn ? 1 : 0;
        CameraDepthPassInputs inputs;
        inputs.shadowedDirectionalLight = c.shadows != kNoShadows;
        inputs.replacementShader = c.shadows == kShadowsUnderReplacement ? m_Shader : nullptr;
        // Switched on beforehand, so a row that expects it off proves that the update turned it
        // off, not that it was never on.
        m_Context.keywords.Enable(kCameraKeywordSoftParticles);
        // Cleared after the camera is set up, so only events of the update itself are compared.
        Events().clear();
        ScopedLogCapture capture;

        camera->UpdateDepthTextures(inputs, m_Context, 0);
        EXPECT_EQ(capture.Count(), 0u) << c.what;
        EXPECT_EQ(camera->GetDepthTexture() != nullptr, c.depth) << c.what;
        EXPECT_EQ(camera->GetDepthNormalsTexture() != nullptr, c.normals) << c.what;
        EXPECT_EQ(m_Context.keywords.IsEnabled(kCameraKeywordSoftParticles), c.softKeyword) << c.what;
        // Each rendered texture adds a pair of events, depth first: the row with both expects 0,
        // 1, 2, 3 and a row with neither expects an empty list.
        std::vector<int32_t> events;
        if (c.depth)
            events.insert(events.end(), {0, 1});
        if (c.normals)
            events.insert(events.end(), {2, 3});
        EXPECT_EQ(Events(), events) << c.what;
        // Gives the row's textures back before the next camera asks for its own.
        camera->ReleaseFrameResources();
    }
}

TEST_F(CameraDepthTextureTest, TheTexturesAreNamedClearedAndPublishedUnderBothNames)
{
    Camera* camera = MakeRenderingCamera();
    camera->SetDepthTextureMode(3);
    camera->SetRenderingPath(1);
    // Logging is on for the first update only, so the clears compared below cannot come from
    // set-up or from the second render.
    device().SetLogging(true);
    camera->UpdateDepthTextures(CameraDepthPassInputs(), m_Context, 0);
    device().SetLogging(false);

    RenderTexture* depth = camera->GetDepthTexture();
    RenderTexture* normals = camera->GetDepthNormalsTexture();
    // Fatal checks, because the lines below dereference both pointers.
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(normals, nullptr);
    EXPECT_STREQ(depth->GetName(), "Camera DepthTexture");
    EXPECT_EQ(depth->GetDataWidth(), 64);
    EXPECT_EQ(depth->GetDataHeight(), 48);
    EXPECT_EQ(depth->GetRenderTextureDesc().colorFormat, kGraphicsFormatDepthAuto);
    EXPECT_EQ(depth->GetTextureSettings().filterMode, 0);
    EXPECT_STREQ(normals->GetName(), "Camera DepthNormalsTexture");
    EXPECT_EQ(normals->GetTextureSettings().filterMode, 0);
    EXPECT_EQ(camera->GetBuiltinRenderTexture(kCameraBuiltinDepth), depth);
    EXPECT_EQ(camera->GetBuiltinRenderTexture(kCameraBuiltinDepthNormals), normals);
    // The property sheet stores texture IDs as int32_t, hence the cast.
    EXPECT_EQ(GlobalTexture("_CameraDepthTexture"), int32_t(depth->GetTextureID()));
    EXPECT_EQ(GlobalTexture("_LastCameraDepthTexture"), int32_t(depth->GetTextureID()));
    EXPECT_EQ(GlobalTexture("_CameraDepthNormalsTexture"), int32_t(normals->GetTextureID()));
    EXPECT_EQ(GlobalTexture("_LastCameraDepthNormalsTexture"), int32_t(normals->GetTextureID()));
    // A two-dimensional sampler finds the device texture.
    EXPECT_EQ(LookupShaderTexture(&m_Context.properties, nullptr, nullptr, PropertyIDFromName("_CameraDepthTexture"), kTexDim2D).textureID,
              depth->GetTextureID());
    EXPECT_EQ(Lines({GfxDeviceOp::kClear}), (std::vector<std::string>{"Clear 7 1 1 1 1 1 0", "Clear 7 0.5 0.5 1 1 1 0"}));

    // A second render replaces the textures: the first ones go back to the pool.
    const uint32_t inUse = RenderBufferManager::Get()->GetInUseTextureCount();
    // Had the old pair not been given back, the count would have grown by two. The local pointers
    // depth and normals are not used from here on.
    camera->UpdateDepthTextures(CameraDepthPassInputs(), m_Context, 0);
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), inUse);
    camera->ReleaseDepthTextures();
    EXPECT_EQ(camera->GetDepthTexture(), nullptr);
    EXPECT_EQ(camera->GetDepthNormalsTexture(), nullptr);
    // Zero also shows that the camera's own textures were the only ones in use.
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
}

TEST_F(CameraDepthTextureTest, WithoutATemporaryTextureThePassIsSkippedSilently)
{
    Camera* camera = MakeRenderingCamera();
    camera->SetDepthTextureMode(3);
    camera->SetRenderingPath(1);
    // An arbitrary ID that serves as a marker: if the skipped pass published anything, even 0, the
    // last check would see it.
    m_Context.properties.SetTexture(PropertyIDFromName("_CameraDepthTexture"), 4242);
    // Without the pool no temporary texture can be had, which is the failure wanted here.
    RenderBufferManager::CleanupClass();
    ScopedLogCapture capture;
    Events().clear();
    camera->UpdateDepthTextures(CameraDepthPassInputs(), m_Context, 0);
    // Brought back before the checks, so a failing one does not leave the fixture without a pool.
    RenderBufferManager::InitializeClass();
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(camera->GetDepthTexture(), nullptr);
    EXPECT_EQ(camera->GetDepthNormalsTexture(), nullptr);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(GlobalTexture("_CameraDepthTexture"), 4242) << "the global keeps its previous value";
}

// One scene of two nodes is drawn once per mode. Node 0 qualifies for both textures and node 1 for
// neither, so both modes must log the same single draw.
TEST_F(CameraDepthTextureTest, TheTexturesDrawTheCulledSceneThroughTheDepthAndTheReplacementPass)
{
    // An opaque shader with a shadow caster, and one without: only the first reaches the depth texture.
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, "Custom/Opaque", 2);
    stored.m_SubShaders[0].m_Tags.Set("RenderType", "Opaque");
    // Pass 1 carries the tag and pass 0 does not, so the caster pass has to be found by its
    // LightMode and not by its position.
    stored.m_SubShaders[0].m_Passes[1].m_State.m_Tags.Set("LightMode", "ShadowCaster");
    Material* caster = Material::CreateMaterial(CreateShaderFromStoredForm(stored), 0);
    Material* plain = Material::CreateMaterial(MakeShader("Custom/Plain"), 0);
    // The stored form is filled again for another shader, now with one pass; the opaque shader has
    // already been created from it.
    MakePlaceholderStoredShader(stored, "Hidden/DepthNormals", 1);
    // The replacement sub-shader is matched by RenderType, so this value must equal the one set on
    // the opaque shader above.
    stored.m_SubShaders[0].m_Tags.Set("RenderType", "Opaque");
    Shader* depthNormals = CreateShaderFromStoredForm(stored);
    m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader = PPtr<Shader>::FromInstanceID(depthNormals->GetInstanceID());

    // The slots outlive the scene, which lets go of their material references.
    RenderNodeMaterial slots[2] = {{caster->AcquireSharedData(), -1}, {plain->AcquireSharedData(), -1}};
    SharedRendererScene* scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
    for (RenderNodeMaterial& slot : slots)
    {
        RenderNode& node = scene->rendererNodes.GetNodes().emplace_back();
        node.worldAABB = AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f));
        node.materialCount = 1;
        // The node only points at the slot and does not copy it, which is why the slots array must
        // stay alive while the scene is in use.
        node.materials = &slot;
        node.drawCallback = &RecordDraw;
    }
    CameraDepthPassInputs inputs;
    inputs.scene = scene;
    Camera* camera = MakeRenderingCamera();
    // The modes run one at a time with a fresh log, so a draw can be assigned to the texture that
    // caused it.
    for (const int32_t mode : {1, 2})
    {
        DrawLog().clear();
        camera->SetDepthTextureMode(mode);
        camera->UpdateDepthTextures(inputs, m_Context, 0);
        // Depth: node 0's shadow caster; depth-normals: the replacement's "Opaque" sub-shader, which the plain shader does not tag.
        EXPECT_EQ(DrawLog(), (std::vector<std::pair<uint32_t, int32_t>>{{0, 0}})) << mode;
        camera->ReleaseFrameResources();
    }
    scene->Release();
}
} // namespace CameraDepthTextureTests
