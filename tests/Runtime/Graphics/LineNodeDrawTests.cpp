// The draw callbacks of line-type nodes: one strip per node under the
// identity, the node's property block first, batches in runs of one buffer,
// layout, fence and block, and the range array on the stack below 63 nodes.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/LineNodeDraw.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace LineNodeDrawTests
{
// The null device that also keeps what each draw was given.
class DrawProbeDevice : public GfxDeviceNull
{
public:
    // Keeps one DrawBuffers call for checks made after it has returned. The ranges are copied
    // because the caller's array is on the stack or in temporary memory; the buffer and the block
    // are plain addresses, to be compared with what a test set up.
    struct Draw
    {
        GfxBuffer* buffer;
        int32_t stride;
        std::vector<DrawBuffersRange> ranges;
        const ShaderPropertySheet* block;
        bool rangesInTempMemory;
    };

    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        // Contains has to be asked here, about the caller's own pointer: the copied vector lies
        // elsewhere, and the array may be gone once the call returns.
        draws.push_back({vertexStreams[0], strides[0], std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), m_Block,
                         GetMemoryManager()->GetTempAllocator()->Contains(ranges)});
        GfxDeviceNull::DrawBuffers(indices, indexSize, vertexStreams, strides, streamCount, ranges, rangeCount, declaration);
    }
    void SetInstanceProperties(const ShaderPropertySheet& sheet) override
    {
        m_Block = &sheet;
        GfxDeviceNull::SetInstanceProperties(sheet);
    }

    std::vector<Draw> draws;

private:
    // Null until the first sheet is set. Nothing resets it between draws, so a draw records the
    // sheet set last, even one set for an earlier draw.
    const ShaderPropertySheet* m_Block = nullptr;
};

class LineNodeDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The draw functions take no device argument, so the probe has to be the current device
        // for its overrides to see their calls.
        SetGfxDevice(&m_Probe);
        GfxBufferDesc desc;
        desc.size = 4096;
        desc.stride = kLineVertexStride;
        desc.target = kGfxBufferTargetVertex;
        for (GfxBuffer*& buffer : m_Buffers)
            buffer = m_Probe.CreateBuffer(desc);
    }
    void TearDown() override
    {
        for (GfxBuffer* buffer : m_Buffers)
            m_Probe.DeleteBuffer(buffer);
        // The probe dies with the fixture, so the current device goes back to that of m_Scope,
        // which is declared earlier and therefore destroyed later.
        SetGfxDevice(&m_Scope.Device());
    }

    // Nodes whose records lie in buffer 0, 24-byte vertices, offsets 100 apart.
    void MakeNodes(size_t count)
    {
        // Assigning anew drops whatever an earlier call or test step set. The nodes point into
        // m_Records, so that vector must not be resized while they are in use.
        m_Records.assign(count, LineDrawRecord());
        m_Nodes.assign(count, RenderNode());
        for (size_t i = 0; i < count; ++i)
        {
            m_Records[i].buffer.buffer = m_Buffers[0];
            m_Records[i].byteOffset = uint32_t(i) * 100;
            m_Records[i].vertexCount = 4;
            m_Nodes[i].customData = &m_Records[i];
        }
    }
    std::vector<LineNodeBatchEntry> AllEntries() const
    {
        std::vector<LineNodeBatchEntry> entries(m_Nodes.size());
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].nodeIndex = uint32_t(i);
        return entries;
    }
    void DrawBatch(const std::vector<LineNodeBatchEntry>& entries)
    {
        DrawLineNodeBatch(m_Nodes.data(), uint32_t(m_Nodes.size()), entries.data(), uint32_t(entries.size()));
    }

    ScopedNullGfxDevice m_Scope;
    DrawProbeDevice m_Probe;
    GfxBuffer* m_Buffers[2] = {};
    std::vector<LineDrawRecord> m_Records;
    std::vector<RenderNode> m_Nodes;
};

TEST_F(LineNodeDrawTest, ANodeDrawsItsStripWithTheBlockOfItsSubMesh)
{
    MakeNodes(2);
    m_Records[1].lighting = 1;
    m_Records[1].byteOffset = 60;
    ShaderPropertySheet first, second;
    const ShaderPropertySheet* blocks[2] = {&first, &second};
    m_Nodes[1].perSubMeshBlocks = true;
    m_Nodes[1].subMeshBlocks = blocks;
    m_Nodes[1].subMeshBlockCount = 2;
    // A translation is left on the device first, so finding the identity afterwards proves that
    // the draw set it.
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(5, 0, 0));
    m_Probe.SetWorldMatrixAndType(moved, 0);
    // The last argument selects the sub-mesh: 1 leads to blocks[1], which is the second sheet.
    DrawLineNode(m_Nodes.data(), 1, 0, 1);
    ASSERT_EQ(m_Probe.draws.size(), 1u);
    const DrawProbeDevice::Draw& draw = m_Probe.draws[0];
    EXPECT_EQ(draw.stride, 52);
    EXPECT_EQ(draw.block, &second);
    ASSERT_EQ(draw.ranges.size(), 1u);
    EXPECT_EQ(draw.ranges[0].topology, uint32_t(kPrimitiveTriangleStrip));
    // (60 + 51) / 52 = 2, so the strip starts at byte 104. Rounding down would start it at byte
    // 52, before the record's own offset.
    EXPECT_EQ(draw.ranges[0].firstVertex, 2u) << "60 bytes rounded up to whole 52-byte vertices";
    EXPECT_EQ(draw.ranges[0].vertexCount, 4u);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Probe.GetWorldMatrix()[i], Matrix4x4f::identity[i]) << "world-space vertices";

    // No vertices in this view: nothing is drawn.
    m_Records[0].vertexCount = 0;
    DrawLineNode(m_Nodes.data(), 0, 0, 0);
    EXPECT_EQ(m_Probe.draws.size(), 1u);
}

TEST_F(LineNodeDrawTest, ABatchDrawsRunsOfOneBufferLayoutAndBlockInOneCall)
{
    MakeNodes(7);
    ShaderPropertySheet block;
    m_Records[2].buffer.buffer = m_Buffers[1]; // another buffer
    m_Records[4].lighting = 1;                  // another layout
    m_Nodes[5].propertyBlock = &block;          // another block
    m_Records[6].vertexCount = 0;               // nothing to draw
    std::vector<LineNodeBatchEntry> entries = AllEntries();
    entries.push_back({99, 0}); // past the nodes
    DrawBatch(entries);
    // Nodes 0 and 1 share a run; nodes 2, 3, 4 and 5 draw alone. Node 3 matches nodes 0 and 1
    // again but does not join them, because node 2 lies between and only neighbouring entries
    // merge. Node 6 has no vertices and entry 99 names no node, so neither adds a range.
    const std::vector<size_t> expected = {2, 1, 1, 1, 1};
    ASSERT_EQ(m_Probe.draws.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(m_Probe.draws[i].ranges.size(), expected[i]) << i;
    EXPECT_EQ(m_Probe.draws[0].ranges[1].firstVertex, 5u) << "100 bytes rounded up to 24-byte vertices";
    EXPECT_EQ(m_Probe.draws[1].buffer, m_Buffers[1]);
    EXPECT_EQ(m_Probe.draws[3].stride, 52);
    EXPECT_EQ(m_Probe.draws[4].block, &block);
}

TEST_F(LineNodeDrawTest, RangesComeFromTemporaryMemoryFromSixtyThreeNodesOn)
{
    // 62 is the last count that keeps its ranges on the stack and 63 the first that does not, so
    // both sides of the limit are covered.
    for (const size_t count : {size_t(62), size_t(63), size_t(100)})
    {
        MakeNodes(count);
        m_Probe.draws.clear();
        DrawBatch(AllEntries());
        ASSERT_EQ(m_Probe.draws.size(), 1u) << count;
        EXPECT_EQ(m_Probe.draws[0].ranges.size(), count);
        EXPECT_EQ(m_Probe.draws[0].rangesInTempMemory, count >= kLineBatchStackRanges) << count;
        // The last range shows that the array was filled to its end. For 62 nodes the offset is
        // 6100, and (6100 + 23) / 24 = 255.
        EXPECT_EQ(m_Probe.draws[0].ranges.back().firstVertex, (uint32_t(count - 1) * 100 + 23) / 24);
    }
}
} // namespace LineNodeDrawTests
