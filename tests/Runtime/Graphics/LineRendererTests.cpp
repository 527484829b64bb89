// The line renderer: its settings and positions, geometry sizes, bounds in
// world and local space, the stored form, and a view's geometry road through
// the per-type callback to the drawn node.
#include <gtest/gtest.h>
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineNodeDraw.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeBatch.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Graphics/LineRendererTestSupport.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"

namespace LineRendererTests
{
// Adds a line builder and a box comparison to the world fixture. The tests set up a line, then
// read its bounds or parameters back, or hand it to PrepareView, which fills the draw record that
// a render node later copies.
class LineRendererTest : public LineWorldTest
{
protected:
    // Sizes the line before writing the points, because SetPosition refuses an index at or past
    // the count. A fresh line already has two points, so the count may cut it down as well as
    // extend it: an empty list leaves none.
    LineRenderer* MakeLine(std::initializer_list<Vector3f> points)
    {
        LineRenderer* line = MakeLineType<LineRenderer>();
        line->SetPositionCount(static_cast<int32_t>(points.size()));
        int32_t i = 0;
        for (const Vector3f& p : points)
            line->SetPosition(i++, p);
        return line;
    }
    static void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent)
    {
        EXPECT_TRUE(CompareApproximately(box.m_Center, center, 1e-4f)) << box.m_Center.x << " " << box.m_Center.y << " " << box.m_Center.z;
        EXPECT_TRUE(CompareApproximately(box.m_Extent, extent, 1e-4f)) << box.m_Extent.x << " " << box.m_Extent.y << " " << box.m_Extent.z;
    }
};

TEST_F(LineRendererTest, ANewLineIsOfKindSixWithoutMotionVectorsOrProbesAndResetsToTwoPoints)
{
    LineRenderer* line = MakeLineType<LineRenderer>();
    EXPECT_EQ(line->GetRendererKind(), kRendererLine);
    const uint32_t flags = line->GetFlags();
    EXPECT_EQ((flags >> kRendererMotionVectorShift) & 3u, 0u);
    EXPECT_EQ(flags & kRendererProbeUsageMask, 0u);
    EXPECT_TRUE(line->GetUseWorldSpace());
    EXPECT_FALSE(line->GetLoop());
    ASSERT_EQ(line->GetPositionCount(), 2);
    EXPECT_EQ(line->GetPosition(0), Vector3f(0, 0, 0));
    EXPECT_EQ(line->GetPosition(1), Vector3f(0, 0, 1));
    EXPECT_EQ(line->GetDrawRecord().vertexCount, 0u);
}

TEST_F(LineRendererTest, PositionCountsAndPositionsFollowTheirRules)
{
    LineRenderer* line = MakeLine({Vector3f(1, 2, 3), Vector3f(4, 5, 6)});
    // Opened after the line is built, so the two entries counted below come from the calls of this
    // test. Growing to 4 and shrinking to 2 must stay silent.
    ScopedLogCapture capture;
    line->SetPositionCount(4);
    ASSERT_EQ(line->GetPositionCount(), 4);
    EXPECT_EQ(line->GetPosition(0), Vector3f(1, 2, 3)) << "kept";
    EXPECT_EQ(line->GetPosition(1), Vector3f(4, 5, 6));
    EXPECT_EQ(line->GetPosition(3), Vector3f(0, 0, 0)) << "appended zeros";
    line->SetPositionCount(2);
    // Index 2 is one past the end of a two-point line: the call logs a message and is dropped
    // instead of growing the line.
    line->SetPosition(2, Vector3f(9, 9, 9));
    EXPECT_EQ(line->GetPositionCount(), 2);
    EXPECT_EQ(line->GetPosition(1), Vector3f(4, 5, 6)) << "nothing changed";
    line->SetPositionCount(-3);
    EXPECT_EQ(line->GetPositionCount(), 0);
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "LineRenderer.SetPosition index out of bounds!");
    EXPECT_EQ(capture.Entry(1).message, "LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!");
    EXPECT_EQ(capture.Entry(1).instanceID, line->GetInstanceID());
}

TEST_F(LineRendererTest, GeometrySizesCountPairsCornersAndCaps)
{
    // An open line of n points has 2n vertices, plus 2 per corner vertex at each of its n - 2
    // inner points, plus 4 per cap vertex and 8 more when caps are on. The first row gives 10 + 2
    // x 3 x 3 + 4 x 2 + 8 = 44. A loop repeats its first point, drops the caps and has a corner at
    // each position: 3 positions become 4 points, and 8 + 2 x 2 x 3 = 20. One point makes no
    // vertices, and an empty loop gains no closing point.
    const struct
    {
        int32_t positions;
        bool loop;
        int32_t corners, caps;
        int32_t points;
        uint64_t vertices;
    } cases[] = {
        {5, false, 3, 2, 5, 44},
        {3, true, 2, 5, 4, 20},
        {2, false, 4, 0, 2, 4},
        {2, false, 4, 3, 2, 4 + 12 + 8},
        {1, false, 0, 0, 1, 0},
        {0, true, 0, 0, 0, 0},
    };
    LineRenderer* line = MakeLineType<LineRenderer>();
    for (const auto& c : cases)
    {
        line->SetPositionCount(c.positions);
        line->SetLoop(c.loop);
        line->GetParametersForWriting().numCornerVertices = c.corners;
        line->GetParametersForWriting().numCapVertices = c.caps;
        // Start values that no row expects, so a call that left its outputs alone would fail even
        // in the rows of zeros.
        int32_t points = -1;
        uint64_t vertices = 99;
        line->ComputeGeometrySize(points, vertices);
        EXPECT_EQ(points, c.points) << c.positions << (c.loop ? " looped" : " open");
        EXPECT_EQ(vertices, c.vertices) << c.positions << (c.loop ? " looped" : " open");
    }
}

TEST_F(LineRendererTest, BoundsFollowTheTransformInTheSpaceThePointsAreNotIn)
{
    LineRenderer* line = MakeLine({Vector3f(0, 0, 0), Vector3f(4, 2, 0)});
    // With the default width of 1 this makes the ribbon 2 wide. The points' box has centre (2, 1,
    // 0) and extent (2, 1, 0), and half the width adds 1 on each axis, z included: (3, 2, 1).
    line->GetParametersForWriting().widthMultiplier = 2.0f;
    // The multiplier was written straight into the record, so the renderer is told here that its
    // bounds are out of date.
    line->BoundsChanged();
    Transform* transform = line->GetGameObject().GetTransformPtr();
    // World-space points: the world bounds are the points' box widened by half the width.
    ExpectBox(line->GetWorldAABB(), Vector3f(2, 1, 0), Vector3f(3, 2, 1));
    transform->SetPosition(Vector3f(10, 0, 0));
    ExpectBox(line->GetWorldAABB(), Vector3f(2, 1, 0), Vector3f(3, 2, 1));
    // World-space points ignore the move, so it is the local box that shifts the other way: 2 - 10
    // = -8.
    ExpectBox(line->GetLocalAABB(), Vector3f(-8, 1, 0), Vector3f(3, 2, 1));

    // Local-space points: the local bounds stay, the world bounds move.
    line->SetUseWorldSpace(false);
    ExpectBox(line->GetLocalAABB(), Vector3f(2, 1, 0), Vector3f(3, 2, 1));
    ExpectBox(line->GetWorldAABB(), Vector3f(12, 1, 0), Vector3f(3, 2, 1));
    transform->SetPosition(Vector3f(0, 5, 0));
    ExpectBox(line->GetLocalAABB(), Vector3f(2, 1, 0), Vector3f(3, 2, 1));
    ExpectBox(line->GetWorldAABB(), Vector3f(2, 6, 0), Vector3f(3, 2, 1));
    transform->SetLocalScale(Vector3f(2, 2, 2));
    // Scale applies to the points and to the width: the centre is 2 x (2, 1, 0) + (0, 5, 0) and
    // the extent doubles.
    ExpectBox(line->GetWorldAABB(), Vector3f(4, 7, 0), Vector3f(6, 4, 2));

    line->SetPositionCount(0);
    // No points: an empty box at the transform.
    ExpectBox(line->GetWorldAABB(), Vector3f(0, 5, 0), Vector3f(0, 0, 0));
}

TEST_F(LineRendererTest, StoredLinesRoundTripAndTheOldWorldSpaceNameLoads)
{
    LineRenderer* line = MakeLine({Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)});
    line->SetLoop(true);
    line->SetUseWorldSpace(false);
    line->GetParametersForWriting().numCapVertices = 7;
    line->GetParametersForWriting().shadowBias = 0.25f;
    line->SetEndWidth(0.5f);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*line);
    LineRenderer* copy = MakeLineType<LineRenderer>();
    ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
    ASSERT_EQ(copy->GetPositionCount(), 3);
    EXPECT_EQ(copy->GetPosition(2), Vector3f(7, 8, 9));
    EXPECT_TRUE(copy->GetLoop());
    EXPECT_FALSE(copy->GetUseWorldSpace());
    EXPECT_EQ(copy->GetParameters().numCapVertices, 7);
    EXPECT_EQ(copy->GetParameters().shadowBias, 0.25f);
    EXPECT_EQ(copy->GetParameters().widthCurve.GetKeyCount(), 2);

    // A tree of the line alone whose flag has the old name.
    StoredTreeBuilder tree;
    // The leaves come in the order of the bytes put below: 0 for the world space flag, 1 for the
    // loop. Both are the opposite of a new line's values, so neither check can pass on defaults.
    tree.Open("Base", "LineRenderer").Leaf("m_WorldSpace", "bool", 1).Leaf("m_Loop", "bool", 1).Close();
    StoredLayoutReader stored(tree, StoredBytes().Put<uint8_t>(0).Put<uint8_t>(1));
    LineRenderer* old = MakeLineType<LineRenderer>();
    stored.Reader().TransferRoot(*old, "LineRenderer");
    EXPECT_FALSE(old->GetUseWorldSpace());
    EXPECT_TRUE(old->GetLoop());
}

TEST_F(LineRendererTest, ConsistencyAndWidthSettersUnshareTheParametersFirst)
{
    LineRenderer* line = MakeLineType<LineRenderer>();
    LineRenderer* other = MakeLineType<LineRenderer>();
    // After this both lines hold one parameter record, and a write through either must first make
    // its own copy.
    other->ShareWith(*line);
    other->GetParametersForWriting().numCornerVertices = 200;
    EXPECT_FALSE(other->AreParametersShared());
    other->CheckConsistency();
    EXPECT_EQ(other->GetParameters().numCornerVertices, 90);
    EXPECT_EQ(line->GetParameters().numCornerVertices, 0);

    other->ShareWith(*line);
    other->SetStartWidth(3.0f);
    // Shared again, because the first setter has already split the two lines; without this the
    // second setter would have nothing to unshare.
    other->ShareWith(*line);
    other->SetEndWidth(0.5f);
    EXPECT_EQ(line->GetParameters().widthCurve.GetKeyCount(), 1) << "the shared record never changed";
    EXPECT_EQ(line->GetParameters().widthCurve.GetKey(0).value, 1.0f);
}

TEST_F(LineRendererTest, TheViewRoadWritesOneBufferOfStrideAlignedRangesAndSkipsShortLines)
{
    LineRenderer* first = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0)});
    LineRenderer* single = MakeLine({Vector3f(5, 5, 5)});
    LineRenderer* lit = MakeLine({Vector3f(0, 1, 0), Vector3f(0, 2, 0)});
    // Lighting data widens the vertex from 24 to 52 bytes, so ranges of two strides must share one
    // buffer. This line sits between two plain ones, so the offset has to be rounded up both where
    // its range starts and where the next one does.
    lit->GetParametersForWriting().generateLightingData = true;
    LineRenderer* last = MakeLine({Vector3f(0, 0, 3), Vector3f(1, 0, 3)});
    const uint32_t buffersBefore = GetTemporaryGeometryBufferCount();
    PrepareView(kRendererLine, {first, single, lit, last});
    EXPECT_EQ(GetTemporaryGeometryBufferCount(), buffersBefore + 1) << "one buffer for the view";

    EXPECT_EQ(single->GetDrawRecord().vertexCount, 0u) << "one point takes no part";
    const LineDrawRecord& a = first->GetDrawRecord();
    const LineDrawRecord& b = lit->GetDrawRecord();
    const LineDrawRecord& c = last->GetDrawRecord();
    EXPECT_EQ(a.vertexCount, 6u);
    EXPECT_EQ(a.byteOffset, 0u);
    EXPECT_EQ(b.lighting, 1);
    EXPECT_EQ(b.byteOffset, 156u) << "144 rounded up to a multiple of 52";
    EXPECT_EQ(c.byteOffset, 384u) << "156 + 4 x 52 = 364 rounded up to a multiple of 24";
    for (const LineDrawRecord* record : {&a, &b, &c})
    {
        EXPECT_EQ(record->geometryFence, a.geometryFence) << "one fence for the batch";
        EXPECT_EQ(record->buffer.buffer, a.buffer.buffer);
        EXPECT_TRUE(record->buffer.fixed);
    }

    // The first line's pairs: v 1 then 0 about each point, the point's u.
    const std::vector<uint8_t> bytes = WrittenBytes(a);
    ASSERT_EQ(bytes.size(), 6u * 24u);
    for (uint32_t vertex = 0; vertex < 6; ++vertex)
    {
        float uv[2];
        // A 24-byte vertex holds the position at 0, the colour at 12 and the uv at 16. Three
        // points give u 0, 0.5 and 1, so vertices 2 and 3 both carry 0.5.
        std::memcpy(uv, bytes.data() + vertex * 24 + 16, sizeof(uv));
        EXPECT_EQ(uv[1], vertex % 2 == 0 ? 1.0f : 0.0f) << vertex;
        EXPECT_FLOAT_EQ(uv[0], 0.5f * static_cast<float>(vertex / 2)) << vertex;
        EXPECT_FLOAT_EQ(VertexPosition(bytes, 24, vertex).x, static_cast<float>(vertex / 2));
    }
    ColorRGBA color;
    std::memcpy(&color, bytes.data() + 12, 4);
    EXPECT_EQ(color, ColorRGBA(255, 255, 255, 255));
}

TEST_F(LineRendererTest, TooManyVerticesAreRefusedWithAWarningAndTheProductCannotWrap)
{
    LineRenderer* line = MakeLineType<LineRenderer>();
    // The limit lies between the first two rows: 104,857,584 bytes are drawn and 4,369,460 x 24 =
    // 104,867,040 are refused. The order counts as well: a drawn row comes first, and the refused
    // one after it must set the vertex count back to 0.
    const struct
    {
        int32_t positions, corners;
        bool drawn;
    } cases[] = {
        // 2 x 728179 + 2 x 2 x 728177 = 4,369,066 vertices: 104,857,584 bytes.
        {728179, 2, true},
        // 182 n - 360 vertices: 4,369,460.
        {24010, 90, false},
        // 178,957,146 vertices: 4,294,971,504 bytes, which a 32-bit product wraps to 4,208.
        {983283, 90, false},
    };
    for (const auto& c : cases)
    {
        line->SetPositionCount(c.positions);
        line->GetParametersForWriting().numCornerVertices = c.corners;
        ScopedLogCapture capture;
        PrepareView(kRendererLine, {line});
        EXPECT_EQ(line->GetDrawRecord().vertexCount != 0, c.drawn) << c.positions;
        ASSERT_EQ(capture.Count(), c.drawn ? 0u : 1u) << c.positions;
        if (!c.drawn)
        {
            EXPECT_EQ(capture.Entry(0).message,
                      "Attempting to render too many vertices in a LineRenderer. Reduce position count, or corner vertex count.");
            EXPECT_EQ(capture.Entry(0).instanceID, line->GetInstanceID());
        }
        GetGeometryJobTasks().EndFrame(device());
    }
}

TEST_F(LineRendererTest, ANodeCopiesTheRecordAndDrawsOneStripAfterTheFence)
{
    LineRenderer* line = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    LineRenderer* empty = MakeLine({});
    PrepareView(kRendererLine, {line, empty});
    RenderNodeQueue queue(kMemTempJobAlloc);
    // The nodes are sized ahead because the line is added at the slot named by the context, not at
    // the end. The empty line is offered slot 1 first and must leave it for the real one.
    queue.GetNodes().resize(2);
    PerThreadPageAllocator pages(queue.GetAllocator());
    RenderNodeAddContext context;
    context.allocator = &pages;
    context.nodeIndex = 1;
    EXPECT_EQ(empty->AddAsRenderNode(queue, context), -1) << "no vertices, no node";
    ASSERT_EQ(line->AddAsRenderNode(queue, context), 1);
    const RenderNode& node = queue.GetNodes()[1];
    ASSERT_NE(node.customData, nullptr);
    // The record is copied for the node, so a later change to the line's own record cannot alter a
    // queued draw.
    EXPECT_NE(node.customData, &line->GetDrawRecord()) << "a copy";
    EXPECT_EQ(node.nodeFlags, kBatchNodeMayDynamicBatch) << "joins batches, never instanced";
    EXPECT_EQ(node.batchDrawCallback, &DrawLineNodeBatchCallback);
    ASSERT_NE(node.drawCallback, nullptr);

    device().SetLogging(true);
    node.drawCallback(queue.GetNodeData(), 1, 0, 0);
    bool drew = false;
    for (const GfxDeviceCall& call : device().GetLoggedCalls())
        if (call.op == GfxDeviceOp::kDrawBuffers)
        {
            drew = true;
            // Topology 1, no indices, first vertex 0, 4 vertices.
            EXPECT_NE(std::string(call.line.c_str()).find(" 1 0 0 0 0 4 "), std::string::npos) << call.line.c_str();
        }
    EXPECT_TRUE(drew);
    // The fence stands for the jobs that write the vertices, so the draw has to complete it before
    // the buffer is used.
    EXPECT_FALSE(GetGeometryJobTasks().IsFenceActive(static_cast<GeometryJobFence>(line->GetDrawRecord().geometryFence)))
        << "the draw completed the fence first";
}

TEST_F(LineRendererTest, LocallyAlignedLinesFaceAlongTheTransformsZAxis)
{
    LineRenderer* line = MakeLine({Vector3f(0, 0, 0), Vector3f(2, 0, 0)});
    line->GetParametersForWriting().alignment = kLineAlignmentLocal;
    line->UpdateTransformInfo();
    // The view looks along x: a view-aligned ribbon would be offset in y or z only by chance.
    RendererCallbackContext context;
    context.matrices[0].SetBasis(Vector3f(0, 0, 1), Vector3f(0, 1, 0), Vector3f(-1, 0, 0));
    PrepareView(kRendererLine, {line}, context);
    const std::vector<uint8_t> bytes = WrittenBytes(line->GetDrawRecord());
    ASSERT_EQ(bytes.size(), 4u * 24u);
    // The transform's Z axis is the ribbon's normal: the offset lies in x-y, here along y.
    for (uint32_t vertex = 0; vertex < 4; ++vertex)
    {
        const Vector3f p = VertexPosition(bytes, 24, vertex);
        EXPECT_NEAR(p.z, 0.0f, 1e-5f) << vertex;
        // The default width of 1 puts each vertex 0.5 from the centre line. The absolute value
        // leaves the side open, and the check after the loop requires the first pair to lie on
        // opposite sides.
        EXPECT_NEAR(std::fabs(p.y), 0.5f, 1e-5f) << vertex;
    }
    EXPECT_NEAR(VertexPosition(bytes, 24, 0).y, -VertexPosition(bytes, 24, 1).y, 1e-5f);
}
} // namespace LineRendererTests

namespace LineRendererTests
{
TEST_F(LineRendererTest, JobsDropTheirReferencesAndEditsMeanwhileWriteCopies)
{
    std::vector<LineRenderer*> lines;
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < 16; ++i)
    {
        lines.push_back(MakeLine({Vector3f(0, 0, 0), Vector3f(1, static_cast<float>(i), 0), Vector3f(2, 0, 0)}));
        renderers.push_back(lines.back());
    }
    PrepareView(kRendererLine, renderers);
    // Edits while the jobs may still read: each writes its own copy, never the jobs' record.
    for (LineRenderer* line : lines)
    {
        // Points and parameters are shared separately, so one setter touches each: SetPosition
        // must copy the points and SetStartWidth the parameters if a job still holds them.
        line->SetPosition(0, Vector3f(9, 9, 9));
        line->SetStartWidth(2.0f);
    }
    // The batch has one fence, so waiting on the first line's covers all sixteen. The lines must
    // then hold records of their own, with the edits still in them.
    GetGeometryJobTasks().CompleteFence(device(), static_cast<GeometryJobFence>(lines[0]->GetDrawRecord().geometryFence));
    for (LineRenderer* line : lines)
    {
        EXPECT_FALSE(line->AreParametersShared());
        EXPECT_FALSE(line->ArePositionsShared());
        EXPECT_EQ(line->GetPosition(0), Vector3f(9, 9, 9));
    }
}
} // namespace LineRendererTests
