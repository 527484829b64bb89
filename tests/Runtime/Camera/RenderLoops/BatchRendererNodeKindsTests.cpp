// Mesh, line and trail nodes through the batch renderer on the null device:
// nodes of one kind in a row draw through their batch slot as one device
// draw, a lone node through its own draw callback after its world matrix;
// only mesh nodes take the instanced variant of a pass (a line's strip has
// nothing per instance), and only inside a batch.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/LineNodeDraw.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Support/InstancingTestSupport.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace BatchRendererNodeKindsTests
{
class BatchRendererNodeKindsTest : public RendererWorldTest
{
protected:
    void TearDown() override
    {
        m_Queue.SetUsedCount(uint32_t(m_Queue.GetNodeCount()));
        m_Queue.Clear(false);
        if (m_LineBuffer)
            m_Scope.Device().DeleteBuffer(m_LineBuffer);
        RendererWorldTest::TearDown();
    }
    // A quad mesh renderer's node, with the flags its batched preparation gives
    // (may dynamic-batch, may instance).
    void AddMeshNode(float x)
    {
        const Vector3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
        Mesh* mesh = NewRegisteredObject<Mesh>();
        ASSERT_TRUE(mesh->SetVertices(corners, 4));
        ASSERT_TRUE(mesh->SetIndices(triangles, 6, 0, kMeshTopologyTriangles, true, 0));
        MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
        Make("Mesh")->GetGameObject().AddComponentInternal(renderer);
        renderer->SetSharedMesh(mesh->GetInstanceID());
        const uint32_t index = uint32_t(m_Queue.GetNodeCount());
        m_Queue.GetNodes().resize(index + 1);
        RenderNodeAddContext context;
        context.allocator = &m_Allocator;
        context.nodeIndex = index;
        ASSERT_EQ(renderer->AddAsRenderNode(m_Queue, context), int32_t(index));
        RenderNode& node = m_Queue.GetNodes()[index];
        node.nodeFlags = kBatchNodeMayDynamicBatch | kBatchNodeMayInstance;
        node.worldMatrix.SetTranslate(Vector3f(x, 0, 0));
    }
    // A line-type node over four world-space vertices of a filled buffer, from byteOffset on.
    void AddLineNode(uint32_t byteOffset = 0)
    {
        if (!m_LineBuffer)
        {
            GfxBufferDesc desc;
            desc.size = 16 * kLineVertexStride;
            desc.stride = kLineVertexStride;
            desc.target = kGfxBufferTargetVertex;
            m_LineBuffer = m_Scope.Device().CreateBuffer(desc);
        }
        LineDrawRecord record;
        record.buffer.buffer = m_LineBuffer;
        record.vertexCount = 4;
        record.byteOffset = byteOffset;
        RenderNode& node = m_Queue.GetNodes().emplace_back();
        node.worldMatrix.SetTranslate(Vector3f(5, 0, 0));
        ASSERT_TRUE(AttachLineDrawRecord(node, record, m_Allocator));
    }
    // The logged world matrices (by their x translation) and draws, in order.
    std::vector<std::string> Drawn()
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : m_Scope.Device().GetLoggedCalls())
        {
            const std::string line = call.line.c_str();
            if (call.op == GfxDeviceOp::kSetWorldMatrix)
            {
                // Column-major: the translation is the thirteenth value.
                std::istringstream values(line.substr(line.find('[') + 1));
                float value = 0.0f;
                for (int i = 0; i < 13; ++i)
                    values >> value;
                lines.push_back("world x " + std::to_string(int(value)));
            }
            else if (call.op == GfxDeviceOp::kDrawBuffers)
                lines.push_back(line.substr(0, line.find(' ')));
        }
        return lines;
    }

    // The first vertex of each range of the logged draws of one vertex stream.
    std::vector<uint32_t> DrawnFirstVertices()
    {
        std::vector<uint32_t> firstVertices;
        for (const GfxDeviceCall& call : m_Scope.Device().GetLoggedCalls())
        {
            if (call.op != GfxDeviceOp::kDrawBuffers)
                continue;
            // Op, index buffer, index size, stream count, the stream and its stride, range count, 8 values per range.
            std::istringstream words(call.line.c_str());
            std::string word;
            for (int i = 0; i < 6; ++i)
                words >> word;
            uint32_t ranges = 0;
            words >> ranges;
            for (uint32_t r = 0; r < ranges; ++r)
            {
                uint32_t values[8] = {};
                for (uint32_t& value : values)
                    words >> value;
                firstVertices.push_back(values[4]);
            }
        }
        return firstVertices;
    }

    // The vertex programs the device was last given, as logged.
    std::string LastProgramsLine()
    {
        std::string last;
        for (const GfxDeviceCall& call : m_Scope.Device().GetLoggedCalls())
            if (call.op == GfxDeviceOp::kSetShadersThreadable)
                last = call.line.c_str();
        return last;
    }

    ScopedNullGfxDevice m_Scope;
    RenderNodeQueue m_Queue;
    PerThreadPageAllocator m_Allocator;
    GfxBuffer* m_LineBuffer = nullptr;
};

TEST_F(BatchRendererNodeKindsTest, NodesOfOneKindInARowDrawAsOneBatchedDraw)
{
    m_Allocator.SetPageAllocator(m_Queue.GetAllocator());
    AddMeshNode(2);
    AddMeshNode(3);
    AddMeshNode(4);
    AddLineNode();
    AddLineNode();
    AddLineNode();
    AddMeshNode(6);
    BatchRendererStats stats;
    BatchRenderer batch(&stats, m_Queue, true, false, false);
    // Position only; bit 0 also lets the pass batch.
    const uint32_t channels = 1u << kShaderChannelPosition;
    SubProgram* const noPrograms[kInstancingStageCount] = {};
    batch.SetAppliedPass(channels, noPrograms, 0, false, false, false);
    m_Scope.Device().SetLogging(true);
    for (uint32_t i = 0; i < m_Queue.GetNodeCount(); ++i)
        batch.Add(i, 0);
    batch.End();
    m_Scope.Device().SetLogging(false);
    // The three quads as one dynamic batch in world space, the three strips
    // as one draw of three ranges, both under the identity; the last quad
    // alone under its own matrix (the null device logs dynamic buffers as buffers).
    const std::vector<std::string> expected = {"world x 0", "DrawBuffers", "world x 0", "DrawBuffers", "world x 6", "DrawBuffers"};
    EXPECT_EQ(Drawn(), expected);
    EXPECT_EQ(stats.singleDraws, 1u);
    EXPECT_EQ(stats.batchDraws, 2u);
}
TEST_F(BatchRendererNodeKindsTest, TheLineBatchSlotReadsTheFirstRecordOfEachDrawOfTheQueue)
{
    m_Allocator.SetPageAllocator(m_Queue.GetAllocator());
    AddLineNode(0);
    AddLineNode(96);
    AddLineNode(200);
    // Two values follow each draw's record; the last draw names no node of the queue.
    std::vector<InstanceRecord> records;
    for (const uint32_t node : {2u, 0u, 7u})
    {
        records.push_back(InstanceRecord::ForNode(node, 0));
        records.push_back(InstanceRecord::ForNode(1, 0));
        records.push_back(InstanceRecord::ForNode(1, 0));
    }
    BatchRendererBatch batch;
    batch.records = records.data();
    batch.recordCount = uint32_t(records.size());
    batch.recordsPerDraw = 3;
    m_Scope.Device().SetLogging(true);
    DrawLineNodeBatchCallback(m_Queue, &batch, &batch.passResult);
    m_Scope.Device().SetLogging(false);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"world x 0", "DrawBuffers"}));
    // 200 bytes rounded up to 24-byte vertices, then node 0.
    EXPECT_EQ(DrawnFirstVertices(), (std::vector<uint32_t>{9, 0}));
}

void DrawNodeKindsNothing(const RenderNode*, uint32_t, uint32_t, int32_t) {}
void RecordNodeKindsBatch(RenderNodeQueue&, const void*, const void*) {}

// A pass with a plain and an instanced vertex variant, for a material that
// enables instancing.
struct InstancingPassFixture
{
    InstancingPassFixture()
    {
        const int32_t f = GpuProgramParameters::kValueFloat;
        GpuProgramParameters plain;
        plain.MakeReady();
        GpuProgramParameters instanced;
        instanced.GetConstantBuffers().push_back(
            MakeInstancingBuffer("QuarnInstancing_Kinds", 4096, {MakeInstancingStruct("KindsArray", 16, 16, {{"_Color", f, 1, 4, 0}})}));
        instanced.MakeReady();
        ShaderKeywordSet instancingKey;
        instancingKey.Enable(kInstancingKeyword);
        static const uint8_t kPlainCode[] = {'p'};
        static const uint8_t kInstancedCode[] = {'i'};
        static const uint8_t kFragmentCode[] = {'f'};
        Program* vertex = Program::Create(kShaderStageVertex);
        for (const bool withInstancing : {false, true})
        {
            SubProgram* variant = SubProgram::Create("Kinds", 4, withInstancing ? kInstancedCode : kPlainCode, 1, nullptr,
                                                     withInstancing ? instancingKey : ShaderKeywordSet());
            variant->SetParameters(withInstancing ? instanced : plain);
            // Position; bit 0 also lets the pass batch.
            variant->SetSourceMask(1u << kShaderChannelPosition);
            vertex->AddVariant(variant);
        }
        Program* fragment = Program::Create(kShaderStageFragment);
        SubProgram* fragmentVariant = SubProgram::Create("Kinds", 4, kFragmentCode, 1, nullptr, ShaderKeywordSet());
        fragmentVariant->SetParameters(plain);
        fragmentVariant->SetSourceMask(1u << kShaderChannelPosition);
        fragment->AddVariant(fragmentVariant);
        pass = Pass::Create(kPassKindNormal);
        pass->state.SetProgram(kShaderStageVertex, vertex);
        pass->state.SetProgram(kShaderStageFragment, fragment);
        pass->hasInstancingVariant = true;
        material = new SharedMaterialData(kMemShader);
        material->SetFlag(kMaterialInstancingVariants, true);
    }
    ~InstancingPassFixture()
    {
        material->Release();
        pass->Release();
    }
    static constexpr int32_t kInstancingKeyword = 25;
    Pass* pass = nullptr;
    SharedMaterialData* material = nullptr;
};

TEST_F(BatchRendererNodeKindsTest, InstancingMaterialInstancesOnlyNodesWhoseBatchSlotCan)
{
    GetGraphicsCaps().hasInstancing = true;
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererNull));
    m_Allocator.SetPageAllocator(m_Queue.GetAllocator());
    AddMeshNode(2);
    AddLineNode();
    // A node that asks for every instanced draw but has no batch slot.
    RenderNode& single = m_Queue.GetNodes().emplace_back();
    single.drawCallback = &DrawNodeKindsNothing;
    single.nodeFlags = kBatchNodeMayDynamicBatch | kBatchNodeMayInstance | kBatchNodeMayInstanceProcedurally | kBatchNodeMayInstanceAlone;
    // A node with the mesh's flags and a batch callback takes the instanced variant.
    RenderNode& batching = m_Queue.GetNodes().emplace_back();
    batching.drawCallback = &DrawNodeKindsNothing;
    batching.batchDrawCallback = &RecordNodeKindsBatch;
    batching.nodeFlags = kBatchNodeMayDynamicBatch | kBatchNodeMayInstance;
    InstancingPassFixture fixture;
    BatchRendererStats stats;
    m_Scope.Device().SetLogging(true);

    // The device programs of the plain variant.
    std::string plainPrograms;
    {
        ShaderPassContext context;
        fixture.pass->state.AddStateObjects(0, nullptr, &context.properties);
        BatchRenderer batch(&stats, m_Queue, true, true, false);
        batch.ApplyShaderPass(context, *fixture.material, nullptr, *fixture.pass, 0, 0, false, false, nullptr);
        plainPrograms = LastProgramsLine();
        ASSERT_FALSE(plainPrograms.empty());
    }
    const struct
    {
        const char* what;
        uint32_t node;
        bool instanced;
    } cases[] = {
        {"mesh node", 0, true},
        {"line-type node", 1, false},
        {"node without a batch callback", 2, false},
        {"node with a batch callback", 3, true},
    };
    for (const auto& c : cases)
    {
        const RenderNode& node = m_Queue.GetNodes()[c.node];
        for (const bool alone : {false, true})
        {
            ShaderPassContext context;
            fixture.pass->state.AddStateObjects(0, nullptr, &context.properties);
            m_Scope.Device().ClearLoggedCalls();
            BatchRenderer batch(&stats, m_Queue, true, true, false);
            if (alone)
                batch.ApplyShaderPassAndDraw(context, *fixture.material, nullptr, *fixture.pass, 0, c.node, 0, nullptr, false);
            else
            {
                batch.ApplyShaderPass(context, *fixture.material, nullptr, *fixture.pass, 0, GetBatchCallbackFlags(node), false, false,
                                      nullptr);
                EXPECT_EQ(batch.IsInstancing(), c.instanced) << c.what;
                batch.Add(c.node, 0);
                batch.End();
            }
            // Drawn alone, only a node that may instance alone (and can) takes the variant.
            const bool instanced = c.instanced && (!alone || (node.nodeFlags & kBatchNodeMayInstanceAlone) != 0);
            EXPECT_EQ(context.keywords.IsEnabled(InstancingPassFixture::kInstancingKeyword), instanced) << c.what << " alone " << alone;
            EXPECT_EQ(LastProgramsLine() == plainPrograms, !instanced) << c.what << " alone " << alone;
        }
    }
    m_Scope.Device().SetLogging(false);
}
} // namespace BatchRendererNodeKindsTests
