// Albedo and emission renders on a recording device: the device check, which
// sub-meshes and materials are drawn, the Meta pass fallbacks and their
// message, the shader values during and after the draw, the device state
// put back, and the read-back renders keeping one texture per request.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Camera/GISettings.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/GI/GIDeviceTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace AlbedoRendererTests
{
// Sub-meshes 0 to 6, enough for the static batch case, which uses 5 and 6.
constexpr int32_t kSubMeshes = 7;

// Runs the renders on a recording device and checks its log. A test builds its shaders, materials
// and renderers while the base fixture's device is current; RenderAlbedo and RenderEmission then
// switch to the recorder for the length of one call. Afterwards Lines and DrawnSubMeshes read what
// was recorded, which works with either device current.
class AlbedoRendererTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        CreateShaderPassContext();
        // Created here but not installed: the base fixture's device stays current until a
        // Recording scope begins.
        m_Recorder = new ReadbackRecordingDevice();
        m_Recorder->SetLogging(true);
    }
    void TearDown() override
    {
        // Meshes and targets the renders made belong to the recorder: they go while it is current.
        Install(m_Recorder);
        // No render texture may stay active while the textures are released below.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        CameraRenderTest::TearDown();
        RenderTexture::ReleaseEveryRenderTexture();
        CleanupDynamicBuffers();
        DestroyShaderPassContext();
        // The base device goes back in before the recorder is deleted, so that neither global
        // device pointer is left on a deleted object.
        Install(&m_Device.Device());
        delete m_Recorder;
    }
    // Sets both the real device and the current one, so that code reaching the device through
    // either gets the same object.
    static void Install(GfxDevice* device)
    {
        SetRealGfxDevice(device);
        SetGfxDevice(device);
    }
    // The recording device is current for the scope. Shaders are made on
    // the null device outside it: the recorder's renderer would find the
    // test shaders' passes without programs unsupported.
    struct Recording
    {
        explicit Recording(AlbedoRendererTest& test) : m_Test(test) { Install(test.m_Recorder); }
        // Being a destructor, this also restores the device when a failed ASSERT leaves the test
        // early.
        ~Recording() { Install(&m_Test.m_Device.Device()); }
        AlbedoRendererTest& m_Test;
    };
    // A shader whose passes have the light modes given.
    static Shader* MakeShader(const char* name, const std::vector<int32_t>& lightModes)
    {
        Shader* shader = CreateRuntimeShader(name, int32_t(lightModes.size()));
        // The parsed form is changed in place: pass i gets lightModes[i] as its type, and the
        // shader has as many passes as the list has entries.
        SubShader& subShader = shader->GetParsedFormForChange()->GetSubShader(0);
        for (size_t pass = 0; pass < lightModes.size(); ++pass)
            subShader.GetPass(int32_t(pass))->state.passType = lightModes[pass];
        return shader;
    }
    static Material* MakeMaterial(const char* name, Shader* shader, uint32_t lightmapFlags = 4)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetName(name);
        material->SetLightmapFlags(lightmapFlags);
        return material;
    }
    // Sub-mesh i holds i + 1 triangles, so a draw's index count names its sub-mesh.
    static Mesh* MakeMesh()
    {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        EXPECT_TRUE(mesh->SetVertices(corners, 3));
        mesh->SetSubMeshCount(kSubMeshes);
        for (int32_t subMesh = 0; subMesh < kSubMeshes; ++subMesh)
        {
            // Every sub-mesh repeats the same triangle: sub-mesh 2 gets 0, 1, 2 three times, nine
            // indices in all. DrawnSubMeshes turns that count back into the number, so the two
            // must change together.
            std::vector<int32_t> indices;
            for (int32_t t = 0; t <= subMesh; ++t)
                indices.insert(indices.end(), {0, 1, 2});
            EXPECT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), subMesh, kMeshTopologyTriangles, true, 0));
        }
        return mesh;
    }
    // Each renderer gets a game object and a mesh of its own. An entry of materials may be null;
    // its slot then holds instance ID 0, which stands for no material.
    static MeshRenderer* MakeRenderer(const char* name, const std::vector<Material*>& materials)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->SetName(name);
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetSharedMesh(MakeMesh()->GetInstanceID());
        renderer->SetMaterialCount(int32_t(materials.size()));
        for (size_t slot = 0; slot < materials.size(); ++slot)
            renderer->SetMaterial(materials[slot] ? materials[slot]->GetInstanceID() : 0, int32_t(slot));
        return renderer;
    }
    static AlbedoRenderObject Entry(const MeshRenderer& renderer)
    {
        AlbedoRenderObject entry;
        entry.instanceID = renderer.GetInstanceID();
        entry.lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.25f, 0.25f);
        return entry;
    }
    // The sub-mesh of every draw, in order.
    std::vector<int32_t> DrawnSubMeshes()
    {
        // The third word of a draw's range is its index count: 18 indices are 6 triangles, so 18 /
        // 3 - 1 gives sub-mesh 5.
        std::vector<int32_t> subMeshes;
        for (const std::string& line : Lines({GfxDeviceOp::kDrawBuffers}))
            subMeshes.push_back(std::stoi(DrawBuffersRangeWords(line)[2]) / 3 - 1);
        return subMeshes;
    }
    bool RenderAlbedo(const std::vector<AlbedoRenderObject>& objects)
    {
        // Four bytes for each of the 4 x 4 texels. The pixels are dropped on return; callers look
        // at the result and at the recorded calls.
        std::vector<uint8_t> albedo(4 * 4 * 4);
        Recording recording(*this);
        return RenderAlbedoToBuffer(4, 4, objects.data(), objects.size(), albedo.data(), 0, 0, kGIRenderAlbedo, false, nullptr);
    }
    bool RenderEmission(const std::vector<AlbedoRenderObject>& objects, uint32_t flags)
    {
        // Four 16-bit channels per texel, against the four bytes of an albedo texel.
        std::vector<uint16_t> emission(4 * 4 * 4);
        Recording recording(*this);
        return RenderEmissionToBuffer(4, 4, objects.data(), objects.size(), emission.data(), 0, 0, flags, false, nullptr);
    }
    ReadbackRecordingDevice& Recorder() { return *m_Recorder; }
    // The recorder's log lines.
    std::vector<std::string> Lines(std::initializer_list<GfxDeviceOp> ops) { return LinesOf(*m_Recorder, ops); }

    // Owned by the fixture: created in SetUp, deleted in TearDown.
    ReadbackRecordingDevice* m_Recorder = nullptr;
};

// Stands outside the fixture, because the refusal depends on the null device being the current one
// during the calls.
TEST(AlbedoRendererNullDevice, RefusesWithTheDeviceError)
{
    ScopedNullGfxDevice device;
    ScopedLogCapture capture;
    std::vector<uint8_t> albedo(16);
    EXPECT_FALSE(RenderAlbedoToBuffer(2, 2, nullptr, 0, albedo.data(), 0, 0, kGIRenderAlbedo, false, nullptr));
    AlbedoReadbackTarget target;
    EXPECT_FALSE(RenderAlbedoForReadback(2, 2, nullptr, 0, target, kGIRenderAlbedo));
    // Each of the two refused calls logs its own message.
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "Error: Global Illumination requires a graphics device to render albedo.");
    EXPECT_EQ(albedo, std::vector<uint8_t>(16, 0));
    // A refused read-back leaves no texture in the target, so there is nothing to give back.
    EXPECT_EQ(target.albedoTexture, nullptr);
}

TEST_F(AlbedoRendererTest, AnEmptyListClearsAlbedoToZeroAndEmissionToOpaqueBlack)
{
    // An empty list is a valid render: it succeeds, clears and draws nothing.
    EXPECT_TRUE(RenderAlbedo({}));
    EXPECT_TRUE(RenderEmission({}, kGIRenderRealtimeEmission));
    const std::vector<std::string> clears = Lines({GfxDeviceOp::kClear});
    ASSERT_EQ(clears.size(), 2u);
    // The colour is looked for as text with a space on either side, so only whole numbers match.
    // The log keeps call order: albedo is entry 0, emission entry 1.
    EXPECT_NE(clears[0].find(" 0 0 0 0 "), std::string::npos) << clears[0];
    EXPECT_NE(clears[1].find(" 0 0 0 1 "), std::string::npos) << clears[1];
    EXPECT_TRUE(DrawnSubMeshes().empty());
}

TEST_F(AlbedoRendererTest, SlotsDrawTheirSubMeshesTwiceTheSecondTimeInWireframe)
{
    Material* meta = MakeMaterial("Meta", MakeShader("Test/Meta", {kPassTypeForwardBase, kPassTypeMeta}));
    MeshRenderer* batched = MakeRenderer("Batched", {meta, meta, meta});
    // The batch starts at sub-mesh 5 and has two of them. Slots 0 and 1 draw 5 and 6; slot 2 lies
    // past the end and is held at the last one, 6.
    batched->SetStaticBatchInfo(5, 2);
    MeshRenderer* plain = MakeRenderer("Plain", {meta, meta, meta});
    // Static, so that the listener can use it without capturing anything. The clear matters when
    // the test is run more than once in a process, since the old values would still be there.
    static std::vector<bool> wireframes;
    wireframes.clear();
    Recorder().SetCallListener([](const GfxDeviceCall& call) {
        // The wireframe state has to be read at the moment of the draw, as it changes between the
        // two rounds. The recorder is current during the render, so GetGfxDevice() returns it.
        if (call.op == GfxDeviceOp::kDrawBuffers)
            wireframes.push_back(GetGfxDevice().GetWireframe());
    });
    EXPECT_TRUE(RenderAlbedo({Entry(*batched), Entry(*plain)}));
    Recorder().SetCallListener(nullptr);
    // The whole list is drawn once and then once more, rather than each object twice in a row: six
    // draws filled, six in wireframe.
    EXPECT_EQ(DrawnSubMeshes(), (std::vector<int32_t>{5, 6, 6, 0, 1, 2, 5, 6, 6, 0, 1, 2}));
    EXPECT_EQ(wireframes, (std::vector<bool>{false, false, false, false, false, false, true, true, true, true, true, true}));
}

TEST_F(AlbedoRendererTest, EmissionRendersDrawOnlyTheMaterialsFlaggedForTheirKind)
{
    // All four materials share one shader with a Meta pass, so the lightmap flags alone decide
    // what is drawn.
    Shader* shader = MakeShader("Test/Meta", {kPassTypeMeta});
    // Slot i draws sub-mesh i.
    MeshRenderer* renderer = MakeRenderer("Lamp", {MakeMaterial("Realtime", shader, 1), MakeMaterial("Off", shader, 5),
                                                   MakeMaterial("Baked", shader, 2), MakeMaterial("Both", shader, 3)});
    // Flag 1 selects realtime, 2 baked and 3 both. The material with 5 is drawn in no row,
    // although its lowest bit is set as well. Each list appears twice because of the second,
    // wireframe round.
    const struct
    {
        uint32_t flags;
        std::vector<int32_t> drawn;
    } cases[] = {
        {kGIRenderRealtimeEmission, {0, 3, 0, 3}},
        {kGIRenderBakedEmission, {2, 3, 2, 3}},
        {kGIRenderRealtimeEmission | kGIRenderBakedEmission, {0, 2, 3, 0, 2, 3}},
    };
    for (const auto& c : cases)
    {
        // Without this, the draws of the row before would be counted again.
        Recorder().ClearLoggedCalls();
        EXPECT_TRUE(RenderEmission({Entry(*renderer)}, c.flags));
        EXPECT_EQ(DrawnSubMeshes(), c.drawn) << "flags " << c.flags;
    }
    Recorder().ClearLoggedCalls();
    EXPECT_TRUE(RenderAlbedo({Entry(*renderer)}));
    // Four slots drawn in two rounds make 8, including the material that no emission render draws.
    EXPECT_EQ(DrawnSubMeshes().size(), 8u) << "albedo draws every material";
}

TEST_F(AlbedoRendererTest, WithoutAnyMetaPassThePairIsSkippedWithAMessage)
{
    // No "Standard" shader: the default material has the error shader, without a Meta pass.
    Material* plain = MakeMaterial("NoMeta", MakeShader("Test/Plain", {kPassTypeForwardBase}));
    MeshRenderer* renderer = MakeRenderer("Crate", {plain});
    ScopedConsoleCapture console;
    // A missing Meta pass does not fail the render. It returns true and leaves out the pair of
    // object and material, so the message is the only sign of it.
    EXPECT_TRUE(RenderAlbedo({Entry(*renderer)}));
    EXPECT_TRUE(DrawnSubMeshes().empty());
    EXPECT_NE(console.Text().find("does not have Meta pass, and could not find default material. Object 'Crate' will not be affecting GI.\n"),
              std::string::npos)
        << console.Text();
}

TEST_F(AlbedoRendererTest, AMaterialWithoutAMetaPassOrNoMaterialDrawsWithTheDefaultMaterials)
{
    Shader* standard = MakeShader("Standard", {kPassTypeForwardBase, kPassTypeMeta, kPassTypeShadowCaster});
    // Registering the shader is what sets this test apart from the one before: the default
    // material now has a Meta pass to fall back on.
    GetScriptMapper()->AddShader(*standard);
    Material* plain = MakeMaterial("NoMeta", MakeShader("Test/Plain", {kPassTypeForwardBase}));
    // Slot 0 has a material without a Meta pass and slot 1 has none at all. Both still draw their
    // own sub-mesh with the replacement.
    MeshRenderer* renderer = MakeRenderer("Crate", {plain, nullptr});
    ScopedConsoleCapture console;
    EXPECT_TRUE(RenderAlbedo({Entry(*renderer)}));
    EXPECT_EQ(DrawnSubMeshes(), (std::vector<int32_t>{0, 1, 0, 1}));
    // The message belongs to the case where the fallback fails too; a fallback that works is
    // silent.
    EXPECT_EQ(console.Text(), "");
}

TEST_F(AlbedoRendererTest, ShaderValuesHoldDuringTheDrawAndTheDeviceStateComesBack)
{
    MeshRenderer* renderer = MakeRenderer("Wall", {MakeMaterial("Meta", MakeShader("Test/Meta", {kPassTypeMeta}), 2)});
    static std::vector<Vector4f> seen;
    // Starts at a value that the render can't set, so a listener that never ran shows up as a
    // failure.
    static float linear = -1;
    // The values are caught during the draw, since the control vectors are back at zero once the
    // render returns. A later draw overwrites an earlier one, so seen ends with the last draw.
    Recorder().SetCallListener([](const GfxDeviceCall& call) {
        if (call.op != GfxDeviceOp::kDrawBuffers)
            return;
        const ShaderPropertySheet& globals = GetGlobalShaderPropertySheet();
        // FindVector's result is used without a null check, so each property must be on the global
        // sheet by the time of the draw.
        seen = {*globals.FindVector(PropertyIDFromName("quarn_MetaVertexControl")),
                *globals.FindVector(PropertyIDFromName("quarn_MetaFragmentControl"))};
        linear = *globals.FindFloat(PropertyIDFromName("quarn_UseLinearSpace"));
    });
    // A different scale on each axis is neither the identity nor a likely leftover, so a matrix
    // that isn't put back is noticed.
    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2, 3, 4));
    Recorder().SetViewMatrix(scaled);
    Recorder().SetProjectionMatrix(scaled);
    Recorder().SetWorldMatrix(scaled); // after the view, which resets it
    Recorder().SetSRGBWrite(true);
    // The second round of draws turns wireframe on, so false is the value that shows whether it
    // was restored.
    Recorder().SetWireframe(false);

    EXPECT_TRUE(RenderAlbedo({Entry(*renderer)}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Vector4f(0, 1, 0, 0)) << "realtime lightmap UVs";
    EXPECT_EQ(seen[1], Vector4f(1, 0, 0, 0));
    EXPECT_EQ(linear, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);
    // Emptied so that the second render has to fill it; the size check below would otherwise pass
    // on the old values.
    seen.clear();
    std::vector<uint16_t> emission(64);
    const AlbedoRenderObject entry = Entry(*renderer);
    {
        Recording recording(*this);
        EXPECT_TRUE(RenderEmissionToBuffer(4, 4, &entry, 1, emission.data(), 0, 0, kGIRenderBakedEmission | kGIRenderUseStaticLightmapUVs,
                                           false, nullptr));
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], Vector4f(1, 0, 0, 0)) << "static lightmap UVs";
    EXPECT_EQ(seen[1], Vector4f(0, 1, 0, 0));
    Recorder().SetCallListener(nullptr);

    const ShaderPropertySheet& globals = GetGlobalShaderPropertySheet();
    // The control vectors are reset to zero rather than left at the values of the last render.
    EXPECT_EQ(*globals.FindVector(PropertyIDFromName("quarn_MetaVertexControl")), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(*globals.FindVector(PropertyIDFromName("quarn_MetaFragmentControl")), Vector4f(0, 0, 0, 0));
    EXPECT_TRUE(Recorder().GetSRGBWrite());
    EXPECT_FALSE(Recorder().GetWireframe());
    for (int32_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(Recorder().GetWorldMatrix().m_Data[i], scaled.m_Data[i]) << i;
        EXPECT_EQ(Recorder().GetViewMatrix().m_Data[i], scaled.m_Data[i]) << i;
        EXPECT_EQ(Recorder().GetProjectionMatrix().m_Data[i], scaled.m_Data[i]) << i;
    }
    // The render leaves no target active, and the texture it took from the buffer manager has been
    // given back.
    EXPECT_EQ(RenderTexture::GetActiveInstanceID(), 0);
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
}

TEST_F(AlbedoRendererTest, TheOutputBoostsInverseIsFiniteForEveryBoost)
{
    MeshRenderer* renderer = MakeRenderer("Wall", {MakeMaterial("Meta", MakeShader("Test/Meta", {kPassTypeMeta}), 2)});
    static float inverse = -1;
    Recorder().SetCallListener([](const GfxDeviceCall& call) {
        if (call.op == GfxDeviceOp::kDrawBuffers)
            inverse = *GetGlobalShaderPropertySheet().FindFloat(PropertyIDFromName("quarn_OneOverOutputBoost"));
    });
    // A boost of 4 gives 1 / 4 = 0.25. Zero would divide to infinity, an infinite boost would give
    // 0, and a negative one a negative factor; all three use 1 instead.
    const struct
    {
        float boost, inverse;
    } cases[] = {{4.0f, 0.25f}, {0.0f, 1.0f}, {-2.0f, 1.0f}, {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases)
    {
        GetGISettings().m_AlbedoBoost = c.boost;
        // A value that no row expects, so a render without a draw fails its row instead of passing
        // on the previous result.
        inverse = -1;
        EXPECT_TRUE(RenderAlbedo({Entry(*renderer)}));
        EXPECT_EQ(inverse, c.inverse) << c.boost;
    }
    Recorder().SetCallListener(nullptr);
    // The settings are global, so the boost must not stay at infinity for the tests that follow.
    GetGISettings().m_AlbedoBoost = 1.0f;
}

TEST_F(AlbedoRendererTest, EachReadbackKeepsItsOwnTextureUntilItFinishes)
{
    // Spans the whole test, because the updates and releases below also have to run on the device
    // that holds the requests.
    Recording recording(*this);
    AlbedoReadbackTarget target;
    ASSERT_TRUE(RenderAlbedoForReadback(4, 4, nullptr, 0, target, kGIRenderAlbedo));
    ASSERT_TRUE(RenderEmissionForReadback(4, 4, nullptr, 0, target, kGIRenderRealtimeEmission));
    // Requests are listed in the order they were started: 0 is albedo, 1 is emission.
    ASSERT_EQ(Recorder().requests.size(), 2u);
    ASSERT_NE(target.albedoTexture, nullptr);
    ASSERT_NE(target.emissionTexture, nullptr);
    EXPECT_NE(target.albedoTexture, target.emissionTexture);
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 2u);

    // The emission read-back finishes first: only its texture goes back.
    Recorder().requests[1]->SetStatus(0);
    // The update checks each request by itself: the albedo one is still running, so its texture
    // stays with the target and the count drops from 2 to 1.
    UpdateAlbedoReadbackTarget(target);
    EXPECT_NE(target.albedoTexture, nullptr);
    EXPECT_EQ(target.emissionTexture, nullptr);
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 1u);

    Recorder().requests[0]->SetStatus(0);
    UpdateAlbedoReadbackTarget(target);
    EXPECT_EQ(target.albedoTexture, nullptr);
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);

    // Released while still in progress: waited for, both parked.
    ASSERT_TRUE(RenderAlbedoForReadback(4, 4, nullptr, 0, target, kGIRenderAlbedo));
    // The same target is used again, which works because both of its textures were given back
    // above.
    ASSERT_TRUE(RenderEmissionForReadback(4, 4, nullptr, 0, target, kGIRenderRealtimeEmission));
    ReleaseAlbedoReadbackTarget(target);
    EXPECT_EQ(target.albedoTexture, nullptr);
    EXPECT_EQ(target.emissionTexture, nullptr);
    EXPECT_EQ(RenderBufferManager::Get()->GetInUseTextureCount(), 0u);
}

TEST_F(AlbedoRendererTest, FlagsOfTheOtherRenderAreRefusedBeforeAnythingIsWritten)
{
    ScopedLogCapture capture;
    // Filled with 7 so that any write, even a clear to zero, can be seen.
    std::vector<uint8_t> albedo(4 * 4 * 4, 7);
    {
        Recording recording(*this);
        EXPECT_FALSE(RenderAlbedoToBuffer(4, 4, nullptr, 0, albedo.data(), 0, 0, kGIRenderRealtimeEmission, false, nullptr));
    }
    EXPECT_EQ(albedo, std::vector<uint8_t>(64, 7));
    // The reverse case: an albedo flag given to the emission render. Each refusal logs one
    // message.
    EXPECT_FALSE(RenderEmission({}, kGIRenderAlbedo));
    EXPECT_EQ(capture.Count(), 2u);
    // No clear was recorded either, so the flags are checked before the device is given any
    // drawing work.
    EXPECT_TRUE(Lines({GfxDeviceOp::kClear}).empty());
}
}
