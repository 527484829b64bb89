// Mesh, line and trail nodes through the batch renderer on the null device:
// none has a batch callback, so each draws alone through its own draw
// callback, after the node's world matrix, with the pass's channel mask,
// and never with the instanced variant of a pass (no instance data reaches it).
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
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/GfxDevice/InstancingTestSupport.h"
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
    // A line-type node over four world-space vertices of a filled buffer.
    void AddLineNode(uint32_t kindFlags)
    {
        if (!m_LineBuffer)
        {
            GfxBufferDesc desc;
            desc.size = 4 * kLineVertexStride;
            desc.stride = kLineVertexStride;
            desc.target = kGfxBufferTargetVertex;
            m_LineBuffer = m_Scope.Device().CreateBuffer(desc);
        }
        LineDrawRecord record;
        record.buffer.buffer = m_LineBuffer;
        record.vertexCount = 4;
        RenderNode& node = m_Queue.GetNodes().emplace_back();
        node.worldMatrix.SetTranslate(Vector3f(5, 0, 0));
        ASSERT_TRUE(AttachLineDrawRecord(node, record, kindFlags, m_Allocator));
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

TEST_F(BatchRendererNodeKindsTest, EachNodeDrawsAloneThroughItsOwnCallback)
{
    m_Allocator.SetPageAllocator(m_Queue.GetAllocator());
    AddMeshNode(2);
    AddLineNode(kLineNodeFlags);
    AddLineNode(kTrailNodeFlags);
    AddMeshNode(3);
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
    // Lines draw their world-space strip under the identity (the null device
    // logs dynamic buffers as buffers).
    const std::vector<std::string> expected = {"world x 2", "DrawBuffers", "world x 5", "world x 0", "DrawBuffers",
                                               "world x 5", "world x 0",   "DrawBuffers", "world x 3", "DrawBuffers"};
    EXPECT_EQ(Drawn(), expected);
    EXPECT_EQ(stats.singleDraws, 4u);
    EXPECT_EQ(stats.batchDraws, 0u);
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

TEST_F(BatchRendererNodeKindsTest, InstancingMaterialDrawsNodesWithoutBatchCallbackPlain)
{
    GetGraphicsCaps().hasInstancing = true;
    ScopedInstancingGlobals globals(InstancingGlobalsFor(kGfxRendererNull));
    m_Allocator.SetPageAllocator(m_Queue.GetAllocator());
    AddMeshNode(2);
    AddLineNode(kTrailNodeFlags);
    AddLineNode(kLineNodeFlags);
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
        {"mesh node", 0, false},
        {"trail node", 1, false},
        {"line node", 2, false},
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
