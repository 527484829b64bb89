// What the command kinds do: the material draws (sub-meshes, passes,
// keywords, indexed draws without index buffer, instancing refused),
// keywords and built-in values, temporary render textures and blits.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"
#include "tests/Support/TestRenderer.h"

namespace RenderingCommandKindsTests
{
// Fixture for tests that record commands into the shared buffer, execute it, and then read what
// the recording device, the context or the static logs of TestRenderer saw.
class RenderingCommandKindsTest : public CommandBufferTest
{
protected:
    // MakeRenderer creates TestRenderer through NewRegisteredObject, so the class has to be
    // registered along with the fixture's other classes.
    void RegisterTestClasses() override { TestRenderer::RegisterClass(); }
    void SetUp() override
    {
        CommandBufferTest::SetUp();
        // Both logs are static and outlive a test, so draws from an earlier test would otherwise
        // show up in the exact comparisons below.
        TestRenderer::GetDrawLog().clear();
        TestRenderer::GetSubMeshLog().clear();
    }

    // Builds an active object with a transform and one material slot. The arguments are the
    // sub-mesh range the renderer owns inside a static batch; a count of 0 stands for a renderer
    // that is not batched.
    TestRenderer* MakeRenderer(uint16_t staticFirst, uint16_t staticCount)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        TestRenderer* renderer = NewRegisteredObject<TestRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        go->SetSelfActive(true);
        renderer->GetRendererData().staticBatchFirstSubMesh = staticFirst;
        renderer->GetRendererData().staticBatchSubMeshCount = staticCount;
        return renderer;
    }
    // A material of a one-pass shader declaring "_MainTex".
    int32_t ListMainTexMaterial()
    {
        // The property is added to the stored form before the shader is created from it, so the
        // shader and the material made from it know "_MainTex".
        SerializedShader stored;
        MakePlaceholderStoredShader(stored, "CommandBufferTest/MainTex", 1);
        SerializedProperty& property = stored.m_PropInfo.m_Props.emplace_back();
        property.m_Name = "_MainTex";
        property.m_Type = 4;
        property.m_DefTexture.m_TexDim = 2;
        Material* material = Material::CreateMaterial(CreateShaderFromStoredForm(stored), 0);
        // Records refer to a material by its index in the buffer's list, not by instance ID, so
        // the result belongs to the buffer's present contents and has to be fetched again after
        // Clear().
        return Buffer().AddMaterial(material->GetInstanceID());
    }
};

// The recorded index counts from the start of the renderer's own range. With first 3 and count 2,
// sub-mesh 5 is clamped to 1 and drawn as 3 + 1 = 4, while sub-mesh 0 is drawn as 3. With count 0
// there is no range to clamp to, and 5 stays 5.
TEST_F(RenderingCommandKindsTest, DrawRendererClampsTheSubMeshToTheStaticBatchAndAddsItsFirst)
{
    struct Case
    {
        uint16_t first, count;
        int16_t subMesh;
        int32_t drawn;
    } cases[] = {
        {3, 2, 5, 4},
        {3, 2, 0, 3},
        {0, 0, 5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.subMesh);
        // Buffer and log are shared by the cases; without both clears the previous case's draw
        // would run and be logged again.
        Buffer().Clear();
        TestRenderer::GetSubMeshLog().clear();
        const int32_t material = ListMaterial(1);
        TestRenderer* renderer = MakeRenderer(c.first, c.count);
        // An entry names either a renderer or a mesh and leaves the other ID 0; here it is the
        // renderer. The material is given as a list index.
        const int32_t entry = Buffer().AddRendererEntry(RenderingRendererEntry{renderer->GetInstanceID(), 0, material, 0});
        Record().DrawRenderer(material, c.subMesh, -1, entry);
        Run();
        // Comparing the whole vector also proves a single draw: pass -1 means each pass, and this
        // material has one.
        EXPECT_EQ(TestRenderer::GetSubMeshLog(), std::vector<int32_t>{c.drawn});
    }
}

// The buffer keeps the material's instance ID, so destroying the object after recording leaves an
// entry that no longer resolves. Such an entry gets node index -1, and executing its draw is
// skipped instead of touching the dead material.
TEST_F(RenderingCommandKindsTest, AMaterialWhoseObjectWasDestroyedMakesItsRendererEntryNoNode)
{
    Material* material = nullptr;
    const int32_t index = ListMaterial(1, &material);
    TestRenderer* renderer = MakeRenderer(0, 0);
    const int32_t entry = Buffer().AddRendererEntry(RenderingRendererEntry{renderer->GetInstanceID(), 0, index, 0});
    Record().DrawRenderer(index, 0, -1, entry);
    DestroySingleObject(material);
    RenderNodeQueue queue(kMemTempAlloc);
    // A queue is passed so that the state can turn renderer entries into nodes; the index is then
    // asked for directly, before the whole buffer is executed.
    RenderingCommandBufferState* state = RenderingCommandBufferState::Create(Buffer(), &queue, nullptr, nullptr);
    EXPECT_EQ(state->GetNodeIndex(entry), -1);
    RenderingCommandBufferState::Destroy(state);
    Run();
    EXPECT_TRUE(TestRenderer::GetDrawLog().empty());
}

// The material has one pass, so 0 is the single valid index besides -1. The repeat filter
// distinguishes the command kind and the index: pass 3 is reported for both kinds, and pass 2 is
// reported again for DrawRenderer.
TEST_F(RenderingCommandKindsTest, AnInvalidPassLogsOncePerKindAndDrawsNothing)
{
    const int32_t material = ListMaterial(1);
    TestRenderer* renderer = MakeRenderer(0, 0);
    const int32_t entry = Buffer().AddRendererEntry(RenderingRendererEntry{renderer->GetInstanceID(), 0, material, 0});
    Record().DrawRenderer(material, 0, 3, entry);
    // The first 3 is the pass, the 0 the topology and the last 3 the vertex count.
    Record().DrawProcedural(material, 3, 0, 3);
    Record().DrawRenderer(material, 0, 2, entry);
    ScopedLogCapture capture;
    Run();
    // The second execution meets the same three bad passes, and the expected list still holds
    // three messages.
    Run();
    EXPECT_EQ(Messages(capture), (std::vector<std::string>{"RenderingCommandBuffer: invalid pass index 3 in DrawRenderer",
                                                           "RenderingCommandBuffer: invalid pass index 3 in DrawProcedural",
                                                           "RenderingCommandBuffer: invalid pass index 2 in DrawRenderer"}));
    EXPECT_TRUE(TestRenderer::GetDrawLog().empty());
    EXPECT_TRUE(LinesStarting("DrawNullGeometry").empty());
}

// Pass -1 on a two-pass material gives two draws. With no index buffer to read, the draw falls
// back to the non-indexed call and hands its 6 indices over as 6 vertices.
TEST_F(RenderingCommandKindsTest, MaterialKeywordsHoldForTheDrawOnlyAndAnIndexedDrawWithoutIndexBufferDrawsPlain)
{
    Material* material = nullptr;
    const int32_t index = ListMaterial(2, &material);
    material->EnableKeyword("COMMAND_BUFFER_KEYWORD");
    m_Context.keywords.Enable(4);
    // The copy is taken after keyword 4 is enabled, so the comparison at the end catches a
    // material keyword left behind as well as a context keyword lost while restoring.
    const ShaderKeywordSet before = m_Context.keywords;
    Record().Write(kRenderingCommandDrawProceduralIndexed, DrawProceduralIndexedRecord{0, Matrix4x4f::identity, index, -1, 0, 6, 1, -1});
    Run();
    EXPECT_EQ(LinesStarting("DrawNullGeometry"), (std::vector<std::string>{"DrawNullGeometry 0 6 1", "DrawNullGeometry 0 6 1"}))
        << "both passes, the index count as the vertex count";
    EXPECT_TRUE(m_Context.keywords == before) << "the material's keywords are gone after the draw";
}

// Each quad of 4 vertices becomes two triangles of 3 indices: 8 vertices are 2 quads, which make 2
// * 6 = 12 indices.
TEST_F(RenderingCommandKindsTest, ProceduralQuadsBecomeIndexedTrianglesOnADeviceWithoutQuads)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool hadQuads = caps.hasNativeQuads;
    caps.hasNativeQuads = false;
    Record().DrawProcedural(ListMaterial(1), 0, kPrimitiveQuads, 8);
    Run();
    // The caps are global, so they are put back before the checks; a failing ASSERT returns from
    // the test at once and would leave the changed value to later tests.
    caps.hasNativeQuads = hadQuads;
    // The trailing space matters: without it the prefix would match the "DrawNullGeometryIndexed"
    // lines too.
    EXPECT_TRUE(LinesStarting("DrawNullGeometry ").empty());
    const std::vector<std::string> indexed = LinesStarting("DrawNullGeometryIndexed ");
    ASSERT_EQ(indexed.size(), 1u);
    // rfind with position 0 tests for a prefix. What lies between this prefix and the counts is
    // left unchecked.
    EXPECT_EQ(indexed[0].rfind("DrawNullGeometryIndexed 0 ", 0), 0u) << indexed[0];
    EXPECT_NE(indexed[0].find(" 12 1 0"), std::string::npos) << "two quads as twelve indices: " << indexed[0];
}

// The refusal comes at execution, not while recording, and is reported once even though the buffer
// runs twice.
TEST_F(RenderingCommandKindsTest, DrawMeshInstancedWithAMaterialWithoutInstancingLogsOnceAndDrawsNothing)
{
    Material* material = nullptr;
    const int32_t index = ListMaterial(1, &material);
    material->SetName("Plain");
    Mesh* mesh = NewRegisteredObject<Mesh>();
    // A mesh draw has no renderer, so the renderer ID is 0 and the mesh ID is filled in instead.
    const int32_t entry = Buffer().AddRendererEntry(RenderingRendererEntry{0, mesh->GetInstanceID(), index, kRendererEntryInstanced});
    ShaderPropertySheet* block = ShaderPropertySheet::CreateShared(kMemShader);
    const int32_t blockIndex = Buffer().AddPropertyBlock(*block);
    // The buffer took its own reference when the block was added, so the test can drop the one
    // from creation before the buffer runs.
    block->Release();
    Record().Write(kRenderingCommandDrawMeshInstanced, DrawMeshInstancedRecord{index, 0, -1, blockIndex, entry});
    ScopedLogCapture capture;
    Run();
    Run();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "CommandBuffer: material 'Plain' cannot be used with DrawMeshInstanced because it doesn't enable instancing.");
    // The message carries the material's instance ID, which ties the log entry to that object.
    EXPECT_EQ(capture.Entry(0).identifier, material->GetInstanceID());
    EXPECT_TRUE(LinesStarting("DrawBuffers").empty());
}

// Keyword commands change the context's set bit by bit. Global values whose property ID carries a
// built-in flag go to the device's parameter table instead of the context's properties.
TEST_F(RenderingCommandKindsTest, KeywordsAndBuiltInValues)
{
    m_Context.keywords.Enable(3);
    m_Context.keywords.Enable(4);
    Record().SetShaderKeyword(3, false);
    Record().SetShaderKeyword(300, true);
    // A built-in property ID is a kind flag combined with a table index: this one lands in
    // vectors[7], and the matrix below, with index 12, in matrices[12].
    Record().SetGlobalVector(int32_t(kShaderPropertyBuiltinVector | 7u), 1.0f, 2.0f, 3.0f, 4.0f);
    Matrix4x4f matrix = Matrix4x4f::identity;
    // One element differs from identity, so a slot that merely holds a default identity matrix
    // cannot pass the check.
    matrix.Get(1, 3) = 5.0f;
    Record().Write(kRenderingCommandSetGlobalMatrix, SetGlobalMatrixRecord{int32_t(kShaderPropertyBuiltinMatrix | 12u), matrix});
    // Cleared right before the run, so a set flag afterwards can come only from the commands.
    device().GetBuiltinParamsForWrite().dirty = false;
    Run();
    EXPECT_FALSE(m_Context.keywords.IsEnabled(3)) << "only that bit cleared";
    EXPECT_TRUE(m_Context.keywords.IsEnabled(4));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(300));
    const GfxBuiltinParams& params = device().GetBuiltinParams();
    EXPECT_EQ(params.vectors[7], Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(params.matrices[12].Get(1, 3), 5.0f);
    EXPECT_TRUE(params.dirty);
    EXPECT_FALSE(m_Context.properties.HasProperty(ShaderPropertyID{int32_t(kShaderPropertyBuiltinVector | 7u)}))
        << "straight to the device's table";
}

// Three requests give the list a, b, c. Releasing a moves the last entry into slot 0 and shortens
// the list, leaving c, b; the order of requests is therefore not kept.
TEST_F(RenderingCommandKindsTest, ReleasingATemporaryMovesTheLastIntoItsPlaceAndAnUnknownNameDoesNothing)
{
    const int32_t a = Name("_TempA"), b = Name("_TempB"), c = Name("_TempC");
    Record().ReleaseTemporaryRT(Name("_NeverRequested"));
    Record().GetTemporaryRT(a, 8, 8);
    Record().GetTemporaryRT(b, 8, 8);
    Record().GetTemporaryRT(c, 8, 8);
    Record().ReleaseTemporaryRT(a);
    dynamic_array<TempRTPair> temporaries(kMemTempAlloc);
    ScopedLogCapture capture;
    // The caller's own list is passed so that the temporaries still held at the end can be
    // inspected after the execution.
    ExecuteCommandBufferWithState(Buffer(), m_Context, nullptr, false, &temporaries, kRenderingCommandGraphicsQueue, nullptr);
    // Releasing a name that was never requested is silent, not an error.
    EXPECT_EQ(capture.Count(), 0u);
    ASSERT_EQ(temporaries.size(), 2u);
    EXPECT_EQ(temporaries[0].nameID, c);
    EXPECT_EQ(temporaries[1].nameID, b);
    const int32_t* bound = m_Context.properties.FindTexture(ShaderPropertyID{c});
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(*bound, int32_t(temporaries[0].texture->GetTextureID())) << "a temporary is a global texture of its name";
    EXPECT_EQ(m_Context.properties.GetTextureDimension(ShaderPropertyID{c}), temporaries[0].texture->GetTextureDimension())
        << "bound by device id and dimension, as programs read it";
    // Execution leaves the textures in a caller's list checked out, so the test has to return them
    // to the manager itself.
    for (const TempRTPair& pair : temporaries)
        GetRenderBufferManager()->ReleaseTempBuffer(pair.texture);
}

// A second request under a name already in use adds another entry rather than replacing the first.
// Lookup goes by list order, so the 8 wide texture is found and the 16 wide one is hidden behind
// it.
TEST_F(RenderingCommandKindsTest, SameNamedTemporariesFindTheFirstAndTheStateGivesBackItsOwn)
{
    const int32_t name = Name("_Twice");
    Record().GetTemporaryRT(name, 8, 8);
    Record().GetTemporaryRT(name, 16, 16);
    dynamic_array<TempRTPair> temporaries(kMemTempAlloc);
    ExecuteCommandBufferWithState(Buffer(), m_Context, nullptr, true, &temporaries, kRenderingCommandGraphicsQueue, nullptr);
    ASSERT_EQ(temporaries.size(), 2u);
    // A second state over the same list sees the temporaries of the earlier execution, which is
    // how they can outlast one run.
    RenderingCommandBufferState* state = RenderingCommandBufferState::Create(Buffer(), nullptr, &temporaries, nullptr);
    TempRTPair* found = state->FindTempRTPair(name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, &temporaries[0]);
    EXPECT_EQ(found->texture->GetRenderTextureDesc().width, 8);
    RenderingCommandBufferState::Destroy(state);
    EXPECT_EQ(temporaries.size(), 2u) << "a caller's list is the caller's";
    for (const TempRTPair& pair : temporaries)
        GetRenderBufferManager()->ReleaseTempBuffer(pair.texture);

    // Without a list of the caller's, the state's own temporaries go back with it.
    Run();
    // The count covers the whole manager, so it reaches 0 only because the loop above has returned
    // its two textures as well.
    EXPECT_EQ(GetRenderBufferManager()->GetInUseTextureCount(), 0u);
}

// Source type 1 is the active target and needs no listed texture, so nothing is bound to
// "_MainTex". Type 0 takes the source from the buffer's texture list and binds it there.
TEST_F(RenderingCommandKindsTest, ABlitWithAMaterialReadsTheActiveTargetWithoutMainTexForSourceTypeOne)
{
    RenderTexture* source = MakeTarget(kGraphicsFormatRGBA8UNorm);
    RenderTexture* destination = MakeTarget(kGraphicsFormatRGBA8UNorm);
    struct Case
    {
        int32_t sourceType;
        bool mainTex;
    } cases[] = {{1, false}, {0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sourceType);
        Buffer().Clear();
        device().mainTexBound.clear();
        // Made active for each case, so that type 1 has a known target to resolve to.
        RenderTexture::SetActive(source, 0, -1, 0, 0);
        const int32_t material = ListMainTexMaterial();
        const int32_t listedSource = c.sourceType == 0 ? Buffer().AddTexture(source->GetInstanceID()) : -1;
        const int32_t listedDestination = Buffer().AddRenderTexture(destination->GetInstanceID());
        // Each side is given as list index, type and temporary name, with -1 for an index or name
        // that is not used. The final -1 selects each pass of the material.
        Record().Blit({listedSource, c.sourceType, -1}, {listedDestination, 0, -1}, material, -1);
        ScopedLogCapture capture;
        Run();
        EXPECT_EQ(capture.Count(), 0u);
        // An ASSERT, because the next line reads element 0.
        ASSERT_EQ(device().mainTexBound.size(), 1u) << "one pass drawn";
        EXPECT_EQ(device().mainTexBound[0], c.mainTex);
    }
}
} // namespace RenderingCommandKindsTests
