// The batch renderer on the null device: which draws go alone and which
// batch, the join answers, per-instance values appended after each record,
// and the per-draw setters that flush a pending batch.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/LightUtilities.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Camera/RenderLoops/PerDrawSetters.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Support/InstancingTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace BatchRendererTesting
{
// What the node callbacks were asked: "S<node>" single draws, "B<nodes>"
// batches with "d" when dynamic batching was allowed and "i" when instanced.
std::vector<std::string> gDraws;
// Holds the records of the latest batch, as RecordBatch overwrites it on each call. The copy lets
// a test read the per-instance values after the batch has been drawn.
std::vector<InstanceRecord> gBatchRecords;

void RecordSingle(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t)
{
    gDraws.push_back("S" + std::to_string(nodeIndex));
}

// Installed as a node's extraCallback. The "A" tells its draws from those of the ordinary
// drawCallback.
void RecordAlternative(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t)
{
    gDraws.push_back("A" + std::to_string(nodeIndex));
}

// Writes one line per batch, naming the node at the head of each draw. The values that follow a
// head record are skipped by stepping recordsPerDraw: 22 records at 11 per draw read records 0 and
// 11 and give "B0,1". A recordsPerDraw of 0 would keep the loop from ending.
void RecordBatch(RenderNodeQueue&, const void* batchData, const void*)
{
    const BatchRendererBatch& batch = *static_cast<const BatchRendererBatch*>(batchData);
    std::string line = "B";
    for (uint32_t i = 0; i < batch.recordCount; i += batch.recordsPerDraw)
        line += (i ? "," : "") + std::to_string(batch.records[i].NodeIndex());
    if (batch.dynamicBatching)
        line += "d";
    if (batch.instancer)
        line += "i";
    gDraws.push_back(line);
    gBatchRecords.assign(batch.records, batch.records + batch.recordCount);
}

// Gives the tests a queue of four equal nodes that may batch and instance, with callbacks that log
// to the globals above. As the nodes start equal, a split in the log comes from what the test
// changed.
class BatchRendererTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        gDraws.clear();
        gBatchRecords.clear();
        for (int i = 0; i < 4; ++i)
        {
            RenderNode node;
            node.drawCallback = &RecordSingle;
            node.batchDrawCallback = &RecordBatch;
            node.nodeFlags = kBatchNodeMayDynamicBatch | kBatchNodeMayInstance;
            m_Queue.GetNodes().push_back(node);
        }
    }
    // Returns a reference into the queue, so a change made through it is what the batch renderer
    // sees.
    RenderNode& Node(int i) { return m_Queue.GetNodes()[size_t(i)]; }

    // A pass result whose bit 0 allows dynamic batching.
    static constexpr uint32_t kBatchingPass = 0x7;
    // No program for any stage, so nothing is collected per instance and a changed value has to
    // flush the batch.
    SubProgram* const m_NoPrograms[kInstancingStageCount] = {};
    // Shared by the batch renderers of one test and not cleared between them, so tests with
    // several steps compare counts before and after.
    BatchRendererStats m_Stats;
    RenderNodeQueue m_Queue;
};

TEST_F(BatchRendererTest, DrawsAloneOrTogetherByPassNodeAndShader)
{
    // One row changes the pass, the renderer or node 2, then adds nodes 0 to 2. Nodes 0 and 1 stay
    // as SetUp made them, so most splits fall between node 1 and node 2.
    struct Case
    {
        const char* what;
        uint32_t passResult;
        // The rows show three settings: 0 batches, 1 draws the nodes alone, and 2 takes out just
        // the nodes with a LOD fade mode. With 2 and a fading node 2, nodes 0 and 1 still batch
        // and node 2 follows as "S2".
        int32_t disableBatching;
        // A multi-pass draw still gathers its nodes into one callback, but the line lacks the "d":
        // "B0,1,2" rather than "B0,1,2d".
        bool multiPass;
        bool singleDraws;
        uint8_t fadeOfNode2;
        // Nodes batch while their values are equal. With 9 on node 2 against 0 on the others, the
        // pending pair is drawn first and node 2 goes alone.
        uint32_t valueOfNode2;
        std::vector<std::string> draws;
    } cases[] = {
        {"failed pass draws nothing", 0xFFFFFFFFu, 0, false, false, 0, 0, {}},
        {"compatible nodes batch", kBatchingPass, 0, false, false, 0, 0, {"B0,1,2d"}},
        {"pass without batching bit", 0x6, 0, false, false, 0, 0, {"S0", "S1", "S2"}},
        {"batching disabled", kBatchingPass, 1, false, false, 0, 0, {"S0", "S1", "S2"}},
        {"LOD-fading node alone", kBatchingPass, 2, false, false, 1, 0, {"B0,1d", "S2"}},
        {"LOD fading without fading nodes", kBatchingPass, 2, false, false, 0, 0, {"B0,1,2d"}},
        {"multi-pass never dynamic-batches", kBatchingPass, 0, true, false, 0, 0, {"B0,1,2"}},
        {"single draws take the alternative", kBatchingPass, 0, false, true, 0, 0, {"S0", "S1", "A2"}},
        {"another custom value splits", kBatchingPass, 0, false, false, 0, 9, {"B0,1d", "S2"}},
    };
    for (const Case& c : cases)
    {
        gDraws.clear();
        // The rows share one queue, so all three fields of node 2 are written in each turn, which
        // also clears what the row before left there.
        Node(2).lodFadeMode = c.fadeOfNode2;
        Node(2).nodeValue = c.valueOfNode2;
        // Node 2 alone gets the alternative, so the single-draw row shows both outcomes: nodes
        // without one fall back to drawCallback ("S0", "S1") and node 2 logs "A2".
        Node(2).extraCallback = c.singleDraws ? &RecordAlternative : nullptr;
        BatchRenderer batch(&m_Stats, m_Queue, true, false, c.singleDraws);
        batch.SetAppliedPass(c.passResult, m_NoPrograms, c.disableBatching, c.multiPass, false, false);
        for (uint32_t node = 0; node < 3; ++node)
            batch.Add(node, 0);
        // The all-ones result marks a failed pass. The check comes before End because End empties
        // the pending records in any case and would hide a record wrongly kept.
        if (c.passResult == 0xFFFFFFFFu)
        {
            EXPECT_EQ(batch.GetPendingRecordCount(), 0u) << c.what;
        }
        batch.End();
        EXPECT_EQ(batch.GetPendingRecordCount(), 0u) << c.what;
        EXPECT_EQ(gDraws, c.draws) << c.what;
    }
}

TEST_F(BatchRendererTest, NodeWithoutBatchCallbackDrawsAlone)
{
    // Node 1 cannot join a batch, so it cuts the row in two. Nodes 0 and 2 are left as batches of
    // one, and those go through drawCallback instead of the batch callback.
    Node(1).batchDrawCallback = nullptr;
    BatchRenderer batch(&m_Stats, m_Queue, true, false, false);
    batch.SetAppliedPass(kBatchingPass, m_NoPrograms, 0, false, false, false);
    for (uint32_t node = 0; node < 3; ++node)
        batch.Add(node, 0);
    batch.End();
    EXPECT_EQ(gDraws, (std::vector<std::string>{"S0", "S1", "S2"}));
}

TEST(BatchGeometry, ByTheSlotOfTheSubMesh)
{
    // Stand-in mesh addresses: only compared, never read.
    int meshes[2];
    RenderNodeGeometry slots[2] = {{reinterpret_cast<SharedMeshData*>(&meshes[0]), 0, 1}, {reinterpret_cast<SharedMeshData*>(&meshes[1]), 0, 1}};
    RenderNode node;
    node.geometry = slots;
    // With 1 here the geometry pointer is read as an array of slots. With 0, as at the end of the
    // test, the pointer itself is the answer and the sub-mesh does not matter.
    node.geometryInfo = 1;
    node.materialCount = 2;
    // The slot is the sub-mesh less this first one, held within the two slots: 4 gives 0, 5 gives
    // 1, 9 gives 5 and is held to 1, and 0 gives -4 and is held to 0.
    node.rendererData.staticBatchFirstSubMesh = 4;
    const struct
    {
        int32_t subMesh;
        int slot;
    } cases[] = {{4, 0}, {5, 1}, {9, 1}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetBatchGeometry(node, c.subMesh), &meshes[c.slot]) << c.subMesh;
    node.geometryInfo = 0;
    // Sub-mesh 5 chose the second slot before. Now the result is the address of the slots
    // themselves.
    EXPECT_EQ(GetBatchGeometry(node, 5), static_cast<const void*>(slots));
}

// A pass whose vertex stage collects SH, probe occlusion and lightmap
// scale-offsets per instance, beside an instanced colour.
class InstancedBatchRendererTest : public BatchRendererTest
{
protected:
    void SetUp() override
    {
        BatchRendererTest::SetUp();
        GetGraphicsCaps().hasInstancing = true;
        const int32_t f = GpuProgramParameters::kValueFloat;
        GpuProgramParameters vertex;
        // The ten built-in members each take one four-float vector, 16 bytes apart, and are what
        // gets appended after a record. _Color comes from a property sheet instead, so it adds no
        // vector to the records, but the join test relies on it being in this buffer.
        vertex.GetConstantBuffers().push_back(MakeInstancingBuffer(
            "QuarnInstancing_Draw", 4096,
            {MakeInstancingStruct("DrawArray", 16, 192,
                                  {{"quarn_SHArArray", f, 1, 4, 0},
                                   {"quarn_SHAgArray", f, 1, 4, 16},
                                   {"quarn_SHAbArray", f, 1, 4, 32},
                                   {"quarn_SHBrArray", f, 1, 4, 48},
                                   {"quarn_SHBgArray", f, 1, 4, 64},
                                   {"quarn_SHBbArray", f, 1, 4, 80},
                                   {"quarn_SHCArray", f, 1, 4, 96},
                                   {"quarn_ProbesOcclusionArray", f, 1, 4, 112},
                                   {"quarn_LightmapSTArray", f, 1, 4, 128},
                                   {"quarn_DynamicLightmapSTArray", f, 1, 4, 144},
                                   {"_Color", f, 1, 4, 160}})}));
        static const uint8_t kCode[] = {'v'};
        m_Program = SubProgram::Create("Instanced", 4, kCode, sizeof(kCode), nullptr, ShaderKeywordSet());
        vertex.MakeReady();
        // Kept, after MakeReady, for the test that builds its own vertex variants with the same
        // layout.
        m_Vertex = vertex;
        m_Program->SetParameters(vertex);
        // Just the first stage has a program. The remaining entries stay null.
        m_Programs[0] = m_Program;
    }
    void TearDown() override { SubProgram::Destroy(m_Program); }
    // Gives each built-in vector its own x, so a vector stored in the wrong place is recognised.
    // With base 100, the SH vectors have 100 to 106, probe occlusion 110, and the two lightmap
    // offsets 120 and 130.
    void SetPerDrawValues(GfxBuiltinParams& builtins, float base)
    {
        const BuiltinValueIndices& indices = GetBuiltinValueIndices();
        for (int i = 0; i < 7; ++i)
            builtins.vectors[indices.firstSH + i] = Vector4f(base + float(i), 0, 0, 1);
        builtins.vectors[indices.probesOcclusion] = Vector4f(base + 10, 1, 1, 1);
        builtins.vectors[indices.lightmapST] = Vector4f(base + 20, 1, 0, 0);
        builtins.vectors[indices.dynamicLightmapST] = Vector4f(base + 30, 1, 0, 0);
    }

    ScopedInstancingGlobals m_Globals{InstancingGlobalsFor(kGfxRendererNull)};
    GpuProgramParameters m_Vertex;
    SubProgram* m_Program = nullptr;
    SubProgram* m_Programs[kInstancingStageCount] = {};
};

TEST_F(InstancedBatchRendererTest, AppendsPerInstanceValuesAfterEachRecord)
{
    // Dynamic batching is off and instancing on, so the expected line carries an "i" and no "d".
    BatchRenderer batch(&m_Stats, m_Queue, false, true, false);
    batch.SetAppliedPass(kBatchingPass, m_Programs, 0, false, true, false);
    ASSERT_TRUE(batch.IsInstancing());
    SetPerDrawValues(batch.GetBuiltins(), 100);
    batch.Add(0, 0);
    // The values of node 0 were taken when it was added, so overwriting the same built-ins now
    // must leave its record at base 100. Setting them after the Add would attach them to the wrong
    // draw.
    SetPerDrawValues(batch.GetBuiltins(), 200);
    batch.Add(1, 3);
    batch.End();
    ASSERT_EQ(gDraws, (std::vector<std::string>{"B0,1i"}));
    // Two draws of one head record and ten vectors each: 2 * 11 = 22.
    ASSERT_EQ(gBatchRecords.size(), 22u);
    for (int draw = 0; draw < 2; ++draw)
    {
        const InstanceRecord* records = &gBatchRecords[size_t(draw) * 11];
        EXPECT_EQ(records[0].NodeIndex(), uint32_t(draw));
        EXPECT_EQ(records[0].SubMesh(), draw * 3);
        const float base = draw ? 200.0f : 100.0f;
        // The order is that of the members in the buffer: seven SH vectors, probe occlusion, then
        // the two lightmap offsets. Hence the jump from base + 6 to base + 10.
        const float expected[10] = {base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6, base + 10, base + 20, base + 30};
        for (int v = 0; v < 10; ++v)
        {
            const float x = expected[v];
            // Rebuilds the last three components written by SetPerDrawValues: SH vectors end in 0,
            // 0, 1, the occlusion vector (v is 7) in 1, 1, 1, and the lightmap offsets in 1, 0, 0.
            const float w = v < 7 ? 1.0f : (v == 7 ? 1.0f : 0.0f);
            const float y = v < 7 ? 0.0f : 1.0f;
            const float z = v == 7 ? 1.0f : 0.0f;
            const float bytes[4] = {x, y, z, w};
            // Compares the raw 16 bytes, as a record's storage holds either a node's head or a
            // plain vector of floats.
            EXPECT_EQ(std::memcmp(records[1 + v].value, bytes, sizeof(bytes)), 0) << "draw " << draw << " vector " << v;
        }
    }
}

TEST_F(InstancedBatchRendererTest, PassApplicationChoosesTheInstancingKeyword)
{
    // These are the keyword indices looked up in the context after the pass is applied.
    constexpr int32_t kInstancingOn = 25;
    constexpr int32_t kProceduralOn = 26;
    // A row sets what the material, the pass and the node allow, then names the two keywords
    // expected. Plain instancing needs both the material and the node, while the procedural row
    // needs no instancing material.
    struct Case
    {
        const char* what;
        bool materialInstances;
        bool passProcedural;
        uint32_t nodeFlags;
        bool instancingOn;
        bool proceduralOn;
    } cases[] = {
        {"instancing material and node", true, false, kBatchNodeMayInstance, true, false},
        {"material without instancing", false, false, kBatchNodeMayInstance, false, false},
        {"node that does not instance", true, false, 0, false, false},
        {"procedural node and pass", false, true, kBatchNodeMayInstanceProcedurally, false, true},
    };
    for (const Case& c : cases)
    {
        Pass* pass = Pass::Create(kPassKindNormal);
        Program* vertex = Program::Create(kShaderStageVertex);
        static const uint8_t kVertexCode[] = {'v'};
        SubProgram* variant = SubProgram::Create("Instanced", 4, kVertexCode, sizeof(kVertexCode), nullptr, ShaderKeywordSet());
        // Uses the fixture's instancing layout, so the chosen variant has per-instance data to
        // collect.
        variant->SetParameters(m_Vertex);
        variant->SetSourceMask(0xFFFFFFFFu);
        vertex->AddVariant(variant);
        pass->state.SetProgram(kShaderStageVertex, vertex);
        static const uint8_t kFragmentCode[] = {'f'};
        Program* fragment = Program::Create(kShaderStageFragment);
        SubProgram* fragmentVariant = SubProgram::Create("Instanced", 4, kFragmentCode, sizeof(kFragmentCode), nullptr, ShaderKeywordSet());
        GpuProgramParameters none;
        none.MakeReady();
        fragmentVariant->SetParameters(none);
        fragmentVariant->SetSourceMask(0xFFFFFFFFu);
        fragment->AddVariant(fragmentVariant);
        pass->state.SetProgram(kShaderStageFragment, fragment);
        // True in every row, so in the rows without instancing it is the material or the node that
        // prevents it, not a lack of variants.
        pass->hasInstancingVariant = true;
        pass->hasProceduralInstancingVariant = c.passProcedural;
        SharedMaterialData* material = new SharedMaterialData(kMemShader);
        material->SetFlag(kMaterialInstancingVariants, c.materialInstances);
        ShaderPassContext context;
        pass->state.AddStateObjects(0, nullptr, &context.properties);
        {
            // The inner scope ends the renderer's life before the material and the pass it was
            // given are released.
            BatchRenderer batch(&m_Stats, m_Queue, true, true, false);
            batch.SetAppliedPass(kBatchingPass, m_NoPrograms, 0, false, false, false);
            // Leaves one record pending under the earlier pass. Applying the next pass has to draw
            // it first, or it would be drawn with the new pass's state.
            batch.Add(0, 0);
            // Cleared after the Add, so an "S0" found below was drawn by ApplyShaderPass itself.
            gDraws.clear();
            batch.ApplyShaderPass(context, *material, nullptr, *pass, 0, c.nodeFlags, false, false, nullptr);
            EXPECT_EQ(gDraws, std::vector<std::string>{"S0"}) << "drawn under the pass it was added with: " << c.what;
            EXPECT_EQ(batch.GetPendingRecordCount(), 0u) << c.what;
            EXPECT_EQ(context.keywords.IsEnabled(kInstancingOn), c.instancingOn) << c.what;
            EXPECT_EQ(context.keywords.IsEnabled(kProceduralOn), c.proceduralOn) << c.what;
            // This flag follows the material alone. In the row whose node does not instance, the
            // flag is set although the keyword stays off.
            EXPECT_EQ((batch.GetInstancingFlags() & BatchRenderer::kInstancingChosen) != 0, c.materialInstances) << c.what;
        }
        material->Release();
        pass->Release();
    }
}

// CanJoinBatch answers 0 when a draw may join the pending batch and otherwise a number for the
// reason it may not. Both halves keep node 0 pending, as the answers are given against that
// record.
TEST_F(InstancedBatchRendererTest, JoinAnswers)
{
    // The two sheets hold one property each. _Color is a member of the instancing buffer and can
    // differ between instances, while _MainTex is not in that buffer.
    ShaderPropertySheet instanced;
    instanced.SetVector(PropertyIDFromName("_Color"), Vector4f(1, 0, 0, 1));
    ShaderPropertySheet textured;
    textured.SetTexture(PropertyIDFromName("_MainTex"), 3);
    int otherMesh = 0;
    const uint32_t caps = kBatchNodeMayInstance;

    BatchRenderer plain(&m_Stats, m_Queue, true, false, false);
    plain.SetAppliedPass(kBatchingPass, m_NoPrograms, 0, false, false, false);
    plain.Add(0, 0);
    EXPECT_EQ(plain.CanJoinBatch(nullptr, nullptr, caps, 0), 0);
    // The pending node has value 0, so asking with 5 is refused with 29.
    EXPECT_EQ(plain.CanJoinBatch(nullptr, nullptr, caps, 5), 29);
    // Without instancing another geometry is refused with 12. The instancing renderer below
    // accepts the same pointer.
    EXPECT_EQ(plain.CanJoinBatch(&otherMesh, nullptr, caps, 0), 12);
    plain.End();

    BatchRenderer batch(&m_Stats, m_Queue, false, true, false);
    // Records the flags the instancing decision was made with. Later draws are measured against
    // them.
    batch.SetInstancingChoice(true, false, caps);
    batch.SetAppliedPass(kBatchingPass, m_Programs, 0, false, true, false);
    batch.Add(0, 0);
    // The extra procedural flag differs from the flags of that choice and gives 1. The geometry is
    // not the reason, since the same pointer with plain caps answers 0 below.
    EXPECT_EQ(batch.CanJoinBatch(&otherMesh, nullptr, caps | kBatchNodeMayInstanceProcedurally, 0), 1);
    EXPECT_EQ(batch.CanJoinBatch(&otherMesh, &instanced, caps, 0), 0);
    EXPECT_EQ(batch.CanJoinBatch(&otherMesh, &textured, caps, 0), 0) << "equal count keeps the matching answer";
    EXPECT_EQ(batch.CanJoinBatch(&otherMesh, nullptr, caps, 0), 0);
    // Grows the sheet from one property to two. The earlier answer was kept because the count was
    // equal, so now the sheet is examined and its textures, which no instance can carry, give 13.
    textured.SetTexture(PropertyIDFromName("_BumpMap"), 4);
    EXPECT_EQ(batch.CanJoinBatch(&otherMesh, &textured, caps, 0), 13);
    // Asked again with nothing changed, to show that a refusal is repeated and not turned into a
    // match.
    EXPECT_EQ(batch.CanJoinBatch(&otherMesh, &textured, caps, 0), 13);
    batch.End();
}

TEST_F(InstancedBatchRendererTest, LightmapScaleOffsetsFlushUnlessCollectedPerInstance)
{
    const BuiltinValueIndices& indices = GetBuiltinValueIndices();
    Node(1).rendererData.lightmapIndex = 0;
    Node(1).rendererData.lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);
    Node(2).rendererData.lightmapIndex = 0;
    Node(2).rendererData.lightmapScaleOffset = Vector4f(0.5f, 0.5f, 0.5f, 0);
    // Marks node 2 as part of a static batch, so its own scale-offset of 0.5 must be ignored in
    // favour of the identity.
    Node(2).rendererData.staticBatchSubMeshCount = 2;
    for (const bool instanced : {false, true})
    {
        gDraws.clear();
        // Local to the turn, so the flush counts below start from zero both times.
        BatchRendererStats stats;
        BatchRenderer batch(&stats, m_Queue, true, instanced, false);
        batch.SetAppliedPass(kBatchingPass, instanced ? m_Programs : m_NoPrograms, 0, false, instanced, false);
        LightmapScaleOffsetSetter setter(batch);
        // The setter runs before the Add of the same node. If the value changes, it first flushes
        // the records added under the old one, then writes the new one to the built-ins.
        setter.Set(Node(0));
        batch.Add(0, 0);
        setter.Set(Node(1));
        // Node 1 brings a new scale-offset while node 0 is pending. Collected per instance, both
        // values fit in one batch; otherwise node 0 has to be drawn first.
        EXPECT_EQ(stats.flushes, instanced ? 0u : 1u) << instanced;
        EXPECT_EQ(batch.GetBuiltins().vectors[indices.lightmapST], Node(1).rendererData.lightmapScaleOffset);
        batch.Add(1, 0);
        setter.Set(Node(2));
        EXPECT_TRUE(setter.IsIdentity()) << "a static batch carries its own lightmap coordinates";
        EXPECT_EQ(batch.GetBuiltins().vectors[indices.lightmapST], Vector4f(1, 1, 0, 0));
        EXPECT_EQ(batch.GetBuiltins().vectors[indices.dynamicLightmapST], Vector4f(1, 1, 0, 0));
        batch.End();
        // Node 2 is set but not added, so it appears in neither list. Its change to the identity
        // is what flushes node 1 in the plain run, giving "S1", and it leaves the instanced pair
        // together.
        const std::vector<std::string> expected = instanced ? std::vector<std::string>{"B0,1di"} : std::vector<std::string>{"S0", "S1"};
        EXPECT_EQ(gDraws, expected) << instanced;
    }
}

TEST_F(InstancedBatchRendererTest, MainLightColorByLightAndStrength)
{
    LightSettings lights[2];
    lights[0].shaderData.color = Vector4f(2, 2, 2, 1);
    lights[1].shaderData.color = Vector4f(1, 0, 0, 1);
    ForwardLight active[2];
    active[0].light = &lights[0];
    active[1].light = &lights[1];
    // The steps run in order through one setter, so whether a step flushes depends on the step
    // before it. The colour is the light's times the strength in all four components: (2, 2, 2, 1)
    // * 0.5 = (1, 1, 1, 0.5). Step four's strength is too close to 0.5 to count as a change, and a
    // main light of -1 means no light and gives zero.
    struct Step
    {
        int32_t mainLight;
        float strength;
        Vector4f color;
        bool flushes;
    } steps[] = {
        {0, 0.5f, {1, 1, 1, 0.5f}, true},
        {0, 0.5f, {1, 1, 1, 0.5f}, false},
        {1, 0.5f, {0.5f, 0, 0, 0.5f}, true},
        {1, 0.5000001f, {0.5f, 0, 0, 0.5f}, false},
        {-1, 1.0f, {0, 0, 0, 0}, true},
    };
    const int32_t colorIndex = GetBuiltinValueIndices().lightColor0;
    BatchRenderer batch(&m_Stats, m_Queue, true, false, false);
    batch.SetAppliedPass(kBatchingPass, m_NoPrograms, 0, false, false, false);
    MainLightColorSetter setter(batch);
    for (const Step& step : steps)
    {
        // A new block for each step, so an unchanged step is recognised by its light and strength
        // and not by the block's address.
        ForwardLightsBlock block;
        block.mainLight = step.mainLight;
        block.mainLightOcclusion = step.strength;
        // Keeps a record pending, as there would otherwise be nothing for a changed colour to
        // flush.
        batch.Add(0, 0);
        const uint32_t before = m_Stats.flushes;
        setter.Set(block, active);
        EXPECT_EQ(m_Stats.flushes > before, step.flushes) << step.mainLight << " " << step.strength;
        EXPECT_EQ(batch.GetBuiltins().vectors[colorIndex], step.color) << step.mainLight;
    }
    batch.End();

    // Collected per instance: the strength rides in each instance's SH, the colour stays unscaled.
    BatchRenderer instanced(&m_Stats, m_Queue, false, true, false);
    instanced.SetAppliedPass(kBatchingPass, m_Programs, 0, false, true, false);
    MainLightColorSetter perInstance(instanced);
    ForwardLightsBlock block;
    block.mainLight = 0;
    block.mainLightOcclusion = 0.25f;
    // A pending record again, so the unchanged flush count below shows that the setters left the
    // batch alone.
    instanced.Add(0, 0);
    const uint32_t before = m_Stats.flushes;
    perInstance.Set(block, active);
    perInstance.SetInstanced(block, active);
    EXPECT_EQ(m_Stats.flushes, before);
    EXPECT_EQ(instanced.GetBuiltins().vectors[colorIndex], Vector4f(2, 2, 2, 1));
    // The strength of 0.25 travels in the w of the seventh SH vector, the one stored as
    // quarn_SHCArray, so instances with different strengths can share a batch and one light
    // colour.
    EXPECT_EQ(instanced.GetBuiltins().vectors[GetBuiltinValueIndices().firstSH + 6].w, 0.25f);
    instanced.End();
}

TEST_F(BatchRendererTest, ProbeOcclusionAndProxyVolumeRecords)
{
    BatchRenderer batch(&m_Stats, m_Queue, true, false, false);
    batch.SetAppliedPass(kBatchingPass, m_NoPrograms, 0, false, false, false);
    ProbesOcclusionSetter occlusion(batch);
    batch.Add(0, 0);
    // Differs from the starting value by a millionth in one component, which is too little to
    // break the batch.
    occlusion.Set(Vector4f(0, 0, 0, 0.000001f));
    EXPECT_EQ(m_Stats.flushes, 0u) << "a change within the tolerance";
    occlusion.Set(Vector4f(1, 1, 1, 1));
    EXPECT_EQ(m_Stats.flushes, 1u);
    // The reason is recorded along with the count, and here it names a changed built-in value.
    EXPECT_EQ(m_Stats.lastFlushReason, uint32_t(kBatchFlushBuiltinChanged));
    batch.End();

    LightProbeProxyVolumeRenderData data;
    data.combinedTexture = 7;
    data.realtimeTexture = 8;
    data.texelSize = 0.25f;
    data.boxCenter = Vector3f(1, 2, 3);
    data.boxExtents = Vector3f(1, 1, 1);
    LightProbeProxyVolumeRecord record;
    // The arguments are the volumes, their count and the index wanted. The bounds are the centre
    // less and plus the extents: (1, 2, 3) with extents of 1 gives (0, 1, 2) to (2, 3, 4).
    GetLightProbeProxyVolumeRecord(&data, 1, 0, record);
    EXPECT_EQ(record.textures[0], 7);
    EXPECT_EQ(record.textures[1], 8);
    EXPECT_EQ(record.boundsMin, Vector3f(0, 1, 2));
    EXPECT_EQ(record.boundsMax, Vector3f(2, 3, 4));
    // One index below the range and one equal to the count, both without a volume. The record is
    // reused from the valid call, so the fallback has to overwrite its fields. Its minimum lies
    // above its maximum, a box that contains no point.
    for (const int32_t index : {-1, 1})
    {
        GetLightProbeProxyVolumeRecord(&data, 1, index, record);
        EXPECT_EQ(record.texelValue, 1.0f) << index;
        EXPECT_GT(record.boundsMin.x, record.boundsMax.x) << index;
        EXPECT_EQ(record.perPixel, 1) << index;
    }
}
} // namespace BatchRendererTesting
