// The mesh's device buffers on the null device: the abnormal-bounds refusal,
// triangle-list forms of quads and strips behind the own indices, buffer
// descriptors with and without the skinning and blend-shape caps, payloads
// handed to the device, buffer sets, the CPU release after the upload and
// the sub-mesh draw of a mesh node.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshBuffersTests
{
// Uploads small meshes through a null device and compares what arrives there (buffer descriptors,
// index bytes, draw ranges, logged calls) with what the mesh was given. The tests share a fixture
// that owns the device and a mesh called Panel; data goes in through the mesh's setters,
// CreateGpuBuffers or a request such as GetMeshBuffers moves it to the device, and the getters
// read it back. Graphics capabilities are global state, so a test that switches one on depends on
// the fixture to switch it off. The last test runs without the fixture, because it needs to
// control when a device exists.
const Vector3f kCorners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Holds on to every payload the device is handed, as a render thread does
// until it has run the commands recorded before the release.
class HoldingNullDevice : public GfxDeviceNull
{
public:
    // Keeps the reference that comes with the payload instead of dropping it, so a test that
    // installs this device must call Release on what it finds in held.
    void ReleaseSharedMeshData(SharedMeshData* data) override { held.push_back(data); }
    std::vector<SharedMeshData*> held;
};

// The device scope is a member, so a null device is current from before SetUp until after
// TearDown, and the base class takes its objects down while the device still exists.
class MeshBuffersTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Mesh = NewRegisteredObject<Mesh>();
        m_Mesh->SetName("Panel");
    }
    void TearDown() override
    {
        // The caps outlive the fixture: left on, they would change the buffer targets that later
        // tests expect.
        GetGraphicsCaps().hasSkinningReadableVertexBuffers = false;
        GetGraphicsCaps().hasBlendShapeVertexBuffers = false;
        ObjectModelTest::TearDown();
    }
    // Gives the mesh the four corners first, as the indices in these tests refer to vertices 0 to
    // 3, and then replaces the indices of sub-mesh 0. Calling it again on the same mesh starts the
    // next case.
    void SetIndices(std::vector<int32_t> indices, int32_t topology)
    {
        ASSERT_TRUE(m_Mesh->SetVertices(kCorners, 4));
        ASSERT_TRUE(m_Mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, topology, true, 0));
    }
    // Reads the index buffer back through the device's write pointer, which exposes the bytes the
    // null device stores. Without an index buffer the result is empty. It assumes 16-bit indices.
    std::vector<uint16_t> UploadedIndices()
    {
        GfxBuffer* buffer = m_Mesh->GetGpuIndexBuffer();
        if (!buffer)
            return {};
        // The descriptor's size counts bytes: the quad case below has 8 own and 12 list indices,
        // so 40 bytes give 20 entries.
        const uint16_t* bytes = static_cast<const uint16_t*>(m_Scope.Device().BeginBufferWrite(buffer, 0, 0));
        return std::vector<uint16_t>(bytes, bytes + buffer->desc.size / 2);
    }
    GfxDeviceNull& Device() { return m_Scope.Device(); }
    // Counts over the whole log, so logging has to be on before the calls of interest, and older
    // entries cleared if they must not count.
    int CountCalls(GfxDeviceOp op)
    {
        int count = 0;
        for (const GfxDeviceCall& call : Device().GetLoggedCalls())
            count += call.op == op ? 1 : 0;
        return count;
    }

    ScopedNullGfxDevice m_Scope;
    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshBuffersTest, ANonFiniteBoundsCentreLogsOnceAndLeavesAnEmptyMeshWithItsLayout)
{
    SetIndices({0, 1, 2}, kMeshTopologyTriangles);
    // The box is given as centre and extent. A NaN centre x makes both x limits NaN, while y and z
    // become 0 - 1 and 0 + 1, the -1.00 and 1.00 in the message.
    m_Mesh->SetBounds(AABB(Vector3f(NAN, 0, 0), Vector3f(1, 1, 1)));
    // Opened after the mesh is prepared, so the single expected message must come from
    // CreateGpuBuffers.
    ScopedLogCapture capture;
    m_Mesh->CreateGpuBuffers();
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message,
              "Mesh 'Panel': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to errors "
              "exporting.\nMesh bounds min=(nan, -1.00, -1.00), max=(nan, 1.00, 1.00). Please make sure the mesh is exported without any "
              "errors.");
    // The refusal drops the vertices but keeps the channel layout, and the bounds shrink to a zero
    // extent, so the NaN does not stay behind in the mesh.
    EXPECT_EQ(m_Mesh->GetVertexCount(), 0u);
    EXPECT_TRUE(m_Mesh->HasChannel(kShaderChannelPosition));
    EXPECT_EQ(m_Mesh->GetBounds().m_Extent, Vector3f(0, 0, 0));
    EXPECT_EQ(m_Mesh->GetGpuIndexBuffer(), nullptr);
    EXPECT_EQ(m_Mesh->GetGpuVertexBuffer(0), nullptr);
}

TEST_F(MeshBuffersTest, QuadsAndStripsUploadTheirTriangleListsBehindTheirOwnIndices)
{
    // A quad a, b, c, d becomes a, b, c and a, c, d. In a strip each odd triangle swaps its first
    // two corners to keep the winding: 0, 1, 2, 3 gives 0, 1, 2 and then 2, 1, 3. Quads draw from
    // the list when not tessellating, strips when tessellating.
    const struct
    {
        int32_t topology;
        std::vector<int32_t> own;
        std::vector<uint16_t> list;
        // Which tessellation state draws from the list.
        bool listWhenTessellating;
    } cases[] = {
        {kMeshTopologyQuads, {0, 1, 2, 3, 3, 2, 1, 0}, {0, 1, 2, 0, 2, 3, 3, 2, 1, 3, 1, 0}, false},
        {kMeshTopologyTriangleStrip, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}, true},
        // A degenerate triangle of a strip is skipped.
        {kMeshTopologyTriangleStrip, {0, 1, 1, 2, 3}, {1, 2, 3}, true},
    };
    for (const auto& c : cases)
    {
        SetIndices(c.own, c.topology);
        m_Mesh->CreateGpuBuffers();
        // One buffer carries both forms, the mesh's own indices first and the triangle list
        // directly behind them.
        std::vector<uint16_t> expected(c.own.begin(), c.own.end());
        expected.insert(expected.end(), c.list.begin(), c.list.end());
        EXPECT_EQ(UploadedIndices(), expected);
        // The list starts where the own indices end: 8 quad indices of two bytes put it at byte
        // 16.
        const uint32_t ownBytes = uint32_t(c.own.size() * 2);
        for (bool tessellating : {false, true})
        {
            const MeshDrawRange range = m_Mesh->GetSubMeshDrawRange(0, tessellating);
            // True when this tessellation state is the one that needs the list; the range then has
            // to switch topology, first byte and count together, or the draw would read the wrong
            // part of the buffer.
            const bool fromList = tessellating == c.listWhenTessellating;
            EXPECT_EQ(range.topology, fromList ? kMeshTopologyTriangles : c.topology);
            EXPECT_EQ(range.firstByte, fromList ? ownBytes : 0u);
            EXPECT_EQ(range.indexCount, fromList ? c.list.size() : c.own.size());
        }
    }
}

TEST_F(MeshBuffersTest, DescriptorsFollowTheCapsAndEveryUploadReplacesTheBuffers)
{
    SetIndices({0, 1, 2}, kMeshTopologyTriangles);
    // Each entry holds four weights and then four bone indices: every vertex hangs fully on bone
    // 0. The skinning target is expected once the cap is on as well.
    const BoneWeights4 weights[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 0, 0}},
                                     {{1, 0, 0, 0}, {0, 0, 0, 0}}};
    m_Mesh->SetBoneWeightsUnchecked(weights, 4);
    const struct
    {
        bool skinning;
        uint32_t target;
        bool hasID;
    } cases[] = {{false, kGfxBufferTargetVertex, false}, {true, kGfxBufferTargetVertex | kMeshBufferTargetSkinning, true}};
    GfxBuffer* previous = nullptr;
    Device().SetLogging(true);
    for (const auto& c : cases)
    {
        // Counts the buffers alive before the upload. In the second round the number of deletions
        // must equal it, which shows that each old buffer was replaced and not written in place.
        int before = m_Mesh->GetGpuIndexBuffer() ? 1 : 0;
        for (int stream = 0; stream < 4; ++stream)
            before += m_Mesh->GetGpuVertexBuffer(stream) ? 1 : 0;
        // Cleared just before the upload, so deletions from the round before do not enter the
        // count.
        Device().ClearLoggedCalls();
        GetGraphicsCaps().hasSkinningReadableVertexBuffers = c.skinning;
        // The true takes the indices along; the expected deletions include the index buffer, so it
        // has to be uploaded again too.
        m_Mesh->MarkModified(kShaderChannelsAll, true);
        m_Mesh->CreateGpuBuffers();
        GfxBuffer* positions = m_Mesh->GetGpuVertexBuffer(0);
        ASSERT_NE(positions, nullptr);
        if (previous)
        {
            EXPECT_EQ(CountCalls(GfxDeviceOp::kDeleteBuffer), before) << "usage 0 never updates in place";
        }
        previous = positions;
        EXPECT_EQ(positions->desc.target, c.target);
        // Stream 0 holds nothing but positions: 4 vertices of three floats, 12 bytes each, make
        // 48. The bone weights therefore lie outside this stream.
        EXPECT_EQ(positions->desc.size, 4u * 12u);
        EXPECT_EQ(positions->desc.stride, 12u);
        EXPECT_EQ(positions->desc.id != 0, c.hasID);
        ASSERT_NE(m_Mesh->GetGpuIndexBuffer(), nullptr);
        EXPECT_EQ(m_Mesh->GetGpuIndexBuffer()->desc.target, kGfxBufferTargetIndex);
        EXPECT_EQ(m_Mesh->GetGpuIndexBuffer()->desc.stride, 2u);
        EXPECT_EQ(m_Mesh->GetDirtyFlags(), 0u);
    }
    // A kept skinning id moves to the new buffer.
    const uint32_t id = previous->desc.id;
    // The id was copied out beforehand because this upload replaces the buffer that previous
    // points to.
    m_Mesh->MarkModified(kShaderChannelsAll, false);
    m_Mesh->CreateGpuBuffers();
    EXPECT_EQ(m_Mesh->GetGpuVertexBuffer(0)->desc.id, id);

    GetGraphicsCaps().hasBlendShapeVertexBuffers = true;
    BlendShapeData& shapes = m_Mesh->GetBlendShapeData();
    shapes.vertices.push_back(BlendShapeVertex());
    shapes.channels.push_back(MeshBlendShapeChannel());
    m_Mesh->MarkModified(kShaderChannelsAll, false);
    m_Mesh->CreateGpuBuffers();
    // Masked to the one flag, since the skinning cap is still on from the loop and adds its own
    // bit to the target.
    EXPECT_EQ(m_Mesh->GetGpuVertexBuffer(0)->desc.target & kMeshBufferTargetBlendShapes, kMeshBufferTargetBlendShapes);
}

TEST_F(MeshBuffersTest, TheDeviceGetsThePayloadItUploadedFromAndEditsGoToACopy)
{
    auto* device = new HoldingNullDevice();
    // The fixture's device is remembered here and put back at the end, because the fixture's scope
    // still expects to own it.
    GfxDevice& previous = GetGfxDevice();
    SetGfxDevice(device);
    SetIndices({0, 1, 2}, kMeshTopologyTriangles);
    m_Mesh->CreateGpuBuffers();
    ASSERT_EQ(device->held.size(), 1u);
    SharedMeshData* held = device->held[0];
    EXPECT_EQ(held, m_Mesh->GetSharedMeshData());
    // One reference belongs to the mesh, the other to the device until it has finished with the
    // upload.
    EXPECT_EQ(held->GetRefCount(), 2);
    // The main thread edits while the worker still reads the payload it was given.
    const Vector3f moved[4] = {{5, 5, 5}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // With a second reference on the payload, the mesh must not write into it: it moves to a
    // payload of its own and edits that.
    ASSERT_TRUE(m_Mesh->SetVertices(moved, 4));
    EXPECT_NE(m_Mesh->GetSharedMeshData(), held);
    Vector3f first;
    // Vertex 0 of the held payload is still (0, 0, 0), although the mesh now has (5, 5, 5) there.
    std::memcpy(&first, held->GetVertexData().GetChannelPointer(kShaderChannelPosition).pointer, sizeof(first));
    EXPECT_EQ(first, Vector3f(0, 0, 0));
    // Order matters from here on: the buffers go back to the device that made them while it is
    // still current, then the old device returns, then the device's reference is dropped and the
    // device deleted.
    m_Mesh->ReleaseGpuBuffers();
    SetGfxDevice(&previous);
    held->Release();
    delete device;
}

TEST_F(MeshBuffersTest, BufferSetsMergeUpToEightStreams)
{
    // Every channel in a stream of its own: 4 streams per mesh.
    ChannelOrder order = kChannelIndexOrder;
    const int32_t channels[4] = {kShaderChannelPosition, kShaderChannelNormal, kShaderChannelColor, kShaderChannelTexCoord0};
    // An entry packs the stream into the high four bits and the channel into the low four: the
    // colour, at s = 2, becomes 0x20 combined with kShaderChannelColor.
    for (int s = 0; s < 4; ++s)
        order.entries[s] = uint8_t((s << 4) | channels[s]);
    const uint32_t mask = (1u << kShaderChannelPosition) | (1u << kShaderChannelNormal) | (1u << kShaderChannelColor) |
                          (1u << kShaderChannelTexCoord0);
    Mesh* second = NewRegisteredObject<Mesh>();
    for (Mesh* mesh : {m_Mesh, second})
    {
        mesh->ResizeVertices(3, mask, kDefaultChannelFormats, mask, order);
        mesh->CreateGpuBuffers();
    }
    MeshBuffers own;
    ASSERT_TRUE(m_Mesh->GetMeshBuffers(own));
    EXPECT_EQ(own.vertexBufferCount, 4);
    MeshBuffers merged;
    // The second mesh's streams follow the first's: 4 + 4 = 8 slots, so its stream 0 lands in slot
    // 4 and its stream 3 in slot 7.
    ASSERT_TRUE(m_Mesh->GetMeshBuffers(merged, second));
    ASSERT_EQ(merged.vertexBufferCount, 8);
    EXPECT_EQ(merged.vertexBuffers[4], second->GetGpuVertexBuffer(0));
    EXPECT_EQ(merged.vertexBuffers[7], second->GetGpuVertexBuffer(3));
}

TEST_F(MeshBuffersTest, ANonReadableMeshDropsItsCpuCopiesAndIsNotUploadedAgainByBufferRequests)
{
    for (bool keepIndices : {false, true})
    {
        SCOPED_TRACE(keepIndices);
        m_Mesh = NewRegisteredObject<Mesh>();
        SetIndices({0, 1, 2}, kMeshTopologyTriangles);
        m_Mesh->SetIsReadable(false);
        m_Mesh->SetKeepIndices(keepIndices);
        // Loading uploads the buffers and then frees the CPU vertices of a non-readable mesh. The
        // vertex count and the channel layout stay, as draws still need them.
        m_Mesh->AwakeFromLoad(0);
        EXPECT_EQ(m_Mesh->GetVertexData().GetDataPointer(), nullptr);
        EXPECT_EQ(m_Mesh->GetVertexCount(), 4u);
        EXPECT_TRUE(m_Mesh->HasChannel(kShaderChannelPosition));
        // The index buffer is counted in bytes: 3 indices of two bytes are 6 if the indices are
        // kept.
        EXPECT_EQ(m_Mesh->GetSharedMeshData()->GetIndexBuffer().size(), keepIndices ? 6u : 0u);
        ASSERT_NE(m_Mesh->GetGpuVertexBuffer(0), nullptr);
    }
    GfxBuffer* uploaded = m_Mesh->GetGpuVertexBuffer(0);
    // This mesh has no CPU vertices left to upload from. A request must return the existing buffer
    // and leave the dirty flags set, or the contents on the device would be lost.
    m_Mesh->MarkModified(kShaderChannelsAll, false);
    MeshBuffers buffers;
    ASSERT_TRUE(m_Mesh->GetMeshBuffers(buffers));
    EXPECT_EQ(buffers.vertexBuffers[0], uploaded);
    EXPECT_NE(m_Mesh->GetDirtyFlags(), 0u);

    // A readable mesh edited later gets new buffers on its next use.
    m_Mesh = NewRegisteredObject<Mesh>();
    SetIndices({0, 1, 2}, kMeshTopologyTriangles);
    m_Mesh->AwakeFromLoad(0);
    uploaded = m_Mesh->GetGpuVertexBuffer(0);
    ASSERT_NE(uploaded, nullptr);
    Device().SetLogging(true);
    // Shrinks the mesh from 4 to 3 vertices; the indices 0, 1, 2 still fit, so they need no change
    // and their buffer can stay.
    ASSERT_TRUE(m_Mesh->SetVertices(kCorners, 3));
    // The request itself performs the pending upload, which clears the dirty flags and gives a
    // buffer of 3 × 12 = 36 bytes.
    ASSERT_TRUE(m_Mesh->GetMeshBuffers(buffers));
    EXPECT_EQ(m_Mesh->GetDirtyFlags(), 0u);
    EXPECT_EQ(buffers.vertexBuffers[0]->desc.size, 3u * 12u);
    // Only the vertices changed.
    EXPECT_EQ(CountCalls(GfxDeviceOp::kDeleteBuffer), 1);
}

TEST_F(MeshBuffersTest, SubMeshDrawsOfAMeshNode)
{
    SetIndices({0, 1, 2, 0, 2, 3}, kMeshTopologyTriangles);
    m_Mesh->SetSubMeshCount(2, false);
    const int32_t second[3] = {1, 2, 3};
    ASSERT_TRUE(m_Mesh->SetIndices(second, 3, 1, kMeshTopologyTriangles, true, 0));
    m_Mesh->CreateGpuBuffers();
    MeshRenderNodeData data;
    FillMeshRenderNodeData(data, *m_Mesh, nullptr);
    MeshDrawInfo info;
    const uint32_t positions = 1u << kShaderChannelPosition;
    // Past the end: the last sub-mesh.
    ASSERT_TRUE(Mesh::PrepareSubMeshDraw(data, Device(), positions, 7, info));
    EXPECT_EQ(info.indexCount, 3u);
    // The six 16-bit indices of sub-mesh 0 come first, so sub-mesh 1 starts at byte 6 × 2 = 12.
    EXPECT_EQ(info.firstIndexByte, 12u);
    EXPECT_EQ(info.streamCount, 1);
    EXPECT_EQ(info.strides[0], 12);
    EXPECT_EQ(info.indexBuffer, m_Mesh->GetGpuIndexBuffer());
    // A shader that reads colours the mesh lacks gets the default stream.
    ASSERT_TRUE(Mesh::PrepareSubMeshDraw(data, Device(), positions | (1u << kShaderChannelColor), 0, info));
    // The position stream plus the default stream that stands in for the colours.
    EXPECT_EQ(info.streamCount, 2);
    EXPECT_EQ(info.indexCount, 6u);

    Mesh* empty = NewRegisteredObject<Mesh>();
    MeshRenderNodeData none;
    FillMeshRenderNodeData(none, *empty, nullptr);
    // A mesh without vertices or indices has nothing to draw; the caller learns this from the
    // result and must not use info.
    EXPECT_FALSE(Mesh::PrepareSubMeshDraw(none, Device(), positions, 0, info));
    // Filling the node data leaves a reference in its mesh field, which the user of the data has
    // to release, also for the mesh that could not be drawn.
    data.mesh->Release();
    none.mesh->Release();
}
using MeshWithoutDeviceTest = ObjectModelTest;

TEST_F(MeshWithoutDeviceTest, ReleasingTheBuffersWithoutADeviceNeverMadeOrAlreadyGoneDropsThem)
{
    ASSERT_FALSE(IsGfxDeviceCreated());
    const int32_t indices[3] = {0, 1, 2};
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    auto makeMesh = [&indices] {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        EXPECT_TRUE(mesh->SetVertices(kCorners, 4));
        EXPECT_TRUE(mesh->SetIndices(indices, 3, 0, kMeshTopologyTriangles, true, 0));
        return mesh;
    };
    Mesh* never = makeMesh();
    never->ReleaseGpuBuffers();
    EXPECT_EQ(never->GetGpuIndexBuffer(), nullptr);
    DestroySingleObject(never);

    // The device took its buffers with it: the mesh must not hand them back to nothing.
    Mesh* outlived = makeMesh();
    {
        // The device ends with this block while the mesh still holds pointers to buffers made on
        // it.
        ScopedNullGfxDevice scope;
        outlived->CreateGpuBuffers();
        ASSERT_NE(outlived->GetGpuIndexBuffer(), nullptr);
        ASSERT_NE(outlived->GetGpuVertexBuffer(0), nullptr);
    }
    ASSERT_FALSE(IsGfxDeviceCreated());
    // With no device to give the buffers to, releasing can do no more than forget the pointers;
    // both getters must return null afterwards.
    outlived->ReleaseGpuBuffers();
    EXPECT_EQ(outlived->GetGpuIndexBuffer(), nullptr);
    EXPECT_EQ(outlived->GetGpuVertexBuffer(0), nullptr);
    DestroySingleObject(outlived);
}
} // namespace MeshBuffersTests
