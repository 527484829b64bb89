// Mesh, line and trail nodes through the batch renderer on the null device:
// none has a batch callback, so each draws alone through its own draw
// callback, after the node's world matrix, with the pass's channel mask.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderNodeQueuePrepareContext.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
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
} // namespace BatchRendererNodeKindsTests
