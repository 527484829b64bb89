// The canvas's job chain: which elements become records, how the prepare job splits them, the
// vertex format and its buffers, the vertices and indices the geometry job writes into the
// canvas's buffers on real workers, and the mesh references it gives back when the map fails.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/UI/CanvasJobs.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Shaders/Material.h"
#include "tests/Modules/UI/CanvasTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace CanvasJobsTests
{
using namespace CanvasTestSupport;
using UI::CanvasElement;

// The canvas vertex without extra channels.
struct PlainCanvasVertex
{
    // Position takes bytes 0 to 11, colour 12 to 15 and uv 16 to 23. Some tests read raw bytes by
    // these offsets.
    float position[3];
    uint8_t color[4];
    float uv[2];
};
// 12 + 4 + 8 bytes without padding. The tests copy raw buffer bytes into this struct, so its size
// must equal the stride of a canvas without extra channels.
static_assert(sizeof(PlainCanvasVertex) == 24);

// Drives the job chain with elements made by hand, without a live canvas. ElementFor builds the
// input and takes a mesh reference, Run schedules the jobs, waits and copies both buffers back,
// Vertex and Index decode the copies, and Release gives the references back. Some tests skip the
// chain and call the geometry writer directly on their own memory.
class CanvasJobsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // Held by pointer so that tear-down can end its life at a chosen point, between the
        // generator's buffers and the object model.
        m_Device = new ScopedNullGfxDevice();
        m_Material = NewRegisteredObject<Material>();
    }
    void TearDown() override
    {
        // The generator's buffers belong to the device and have to be released while it still
        // exists.
        UI::ReleaseCanvasBatches(m_Generator);
        delete m_Device;
        ObjectModelTest::TearDown();
    }

    // One element per mesh, at x offsets 0, 100, 200 ..., drawing slot 0 with the test material.
    CanvasElement ElementFor(Mesh* mesh, float x)
    {
        CanvasElement element;
        // Takes a reference that the element owns until Release is called. The records made by the
        // jobs take further ones of their own.
        element.meshData = mesh->AcquireSharedMeshData();
        // An element has a fixed number of material slots, so sub-meshes past that number are left
        // out.
        element.slotCount = std::min<int32_t>(mesh->GetSubMeshCount(), UI::kMaxCanvasMaterialSlots);
        for (int32_t s = 0; s < element.slotCount; ++s)
        {
            element.subMeshes[s] = mesh->GetSharedMeshData()->GetSubMeshes()[s];
            element.materialIDs[s] = m_Material->GetInstanceID();
        }
        element.transform.SetTranslate(Vector3f(x, 0.0f, 0.0f));
        // The rectangle runs from x to x plus the mesh's right edge and has a fixed height of 1.
        // It has to have some width, or a canvas that culls empty rectangles would drop the
        // element.
        element.canvasMin = Vector3f(x, 0.0f, 0.0f);
        element.canvasMax = Vector3f(x + mesh->GetBounds().GetMax().x, 1.0f, 0.0f);
        element.rect = UI::MakeCanvasRectForms(element.canvasMin, element.canvasMax);
        return element;
    }
    void Release(std::vector<CanvasElement>& elements)
    {
        for (CanvasElement& element : elements)
        {
            // Elements that were already released are passed over, since the pointer is set to
            // null below.
            if (element.meshData)
                element.meshData->Release();
            element.meshData = nullptr;
        }
    }
    // Runs the chain to the end and reads back the vertex and index buffers.
    void Run(std::vector<CanvasElement>& elements, int32_t channels = 0, bool cullEmpty = true)
    {
        // The totals count every slot, including those the prepare step may drop, so they are an
        // upper limit for the buffers and not the exact amount drawn.
        uint32_t vertices = 0;
        uint32_t indices = 0;
        for (const CanvasElement& element : elements)
        {
            for (int32_t s = 0; s < element.slotCount; ++s)
            {
                vertices += element.subMeshes[s].vertexCount;
                indices += element.subMeshes[s].indexCount;
            }
        }
        const UI::CanvasJobSettings settings{static_cast<uint8_t>(cullEmpty), 0.0f, 120, channels};
        UI::ScheduleCanvasJobs(m_Generator, static_cast<uint32_t>(elements.size()), elements.data(), vertices, indices, settings);
        UI::WaitForCanvasJobs(m_Generator);
        // Without buffers both copies end up empty. Otherwise they have the size of the whole
        // buffer, which can be more than the part in use.
        m_VertexBytes.assign(m_Generator.m_Buffers ? m_Generator.m_Buffers->vertexBuffer->desc.size : 0, 0);
        m_IndexBytes.assign(m_Generator.m_Buffers ? m_Generator.m_Buffers->indexBuffer->desc.size : 0, 0);
        if (m_Generator.m_Buffers)
        {
            m_Device->Device().GetComputeBufferData(m_Generator.m_Buffers->vertexBuffer, m_VertexBytes.data(), m_VertexBytes.size(), 0);
            m_Device->Device().GetComputeBufferData(m_Generator.m_Buffers->indexBuffer, m_IndexBytes.data(), m_IndexBytes.size(), 0);
        }
    }
    PlainCanvasVertex Vertex(uint32_t i) const
    {
        PlainCanvasVertex vertex;
        // Copied out instead of cast because the byte vector promises no alignment for the struct.
        // The step is 24 bytes, so this works for runs without extra channels.
        std::memcpy(&vertex, m_VertexBytes.data() + i * sizeof(vertex), sizeof(vertex));
        return vertex;
    }
    uint16_t Index(uint32_t i) const
    {
        uint16_t index;
        std::memcpy(&index, m_IndexBytes.data() + i * 2, 2);
        return index;
    }

    ScopedNullGfxDevice* m_Device = nullptr;
    Material* m_Material = nullptr;
    UI::BatchGenerator m_Generator;
    std::vector<uint8_t> m_VertexBytes;
    std::vector<uint8_t> m_IndexBytes;
};

// Each case changes one thing in an element that would otherwise draw, then asks for a record. The
// mesh has two sub-meshes so that slot 1 can be tested too. An empty rectangle drops the element
// when empty ones are culled and keeps it when they are not; a nested canvas gets its record even
// with a colour alpha of 0.
TEST_F(CanvasJobsTest, OnlyElementsThatDrawSomethingBecomeRecords)
{
    Mesh* mesh = NewQuadMesh(2);
    struct Case
    {
        const char* what;
        void (*change)(CanvasElement&);
        int32_t slot;
        bool cullEmpty;
        bool valid;
    };
    const Case cases[] = {
        {"plain", [](CanvasElement&) {}, 0, true, true},
        {"culled", [](CanvasElement& e) { e.cull = 1; }, 0, true, false},
        {"colour alpha 0", [](CanvasElement& e) { e.color[3] = 0.0f; }, 0, true, false},
        {"group alpha 0", [](CanvasElement& e) { e.inheritedAlpha = 0.0f; }, 0, true, false},
        {"empty rect on a screen canvas", [](CanvasElement& e) { e.canvasMax.x = e.canvasMin.x; }, 0, true, false},
        {"empty rect on a world canvas", [](CanvasElement& e) { e.canvasMax.x = e.canvasMin.x; }, 0, false, true},
        {"slot past the count", [](CanvasElement& e) { e.slotCount = 1; }, 1, true, false},
        {"no material", [](CanvasElement& e) { e.materialIDs[1] = 0; }, 1, true, false},
        {"no vertices in the slot", [](CanvasElement& e) { e.subMeshes[0].vertexCount = 0; }, 0, true, false},
        {"a nested canvas always", [](CanvasElement& e) { e.nestedCanvas = 1; e.color[3] = 0.0f; }, 0, true, true},
    };
    for (const Case& c : cases)
    {
        CanvasElement element = ElementFor(mesh, 0.0f);
        c.change(element);
        // Taken after the change, so the difference measures what the record itself adds.
        const int32_t before = element.meshData->GetRefCount();
        UI::ElementDrawRecord record;
        EXPECT_EQ(UI::PrepareElementDrawRecord(element, c.slot, c.cullEmpty, record), c.valid) << c.what;
        // A drawing record takes one mesh reference that the caller must give back. For a nested
        // canvas the test expects and releases none.
        if (c.valid && !element.nestedCanvas)
        {
            EXPECT_EQ(element.meshData->GetRefCount(), before + 1) << c.what;
            record.meshData->Release();
        }
        element.meshData->Release();
    }
}

TEST_F(CanvasJobsTest, AMeshIsFullyTransparentOnlyWhenEveryColourAlphaIsZero)
{
    Mesh* mesh = NewQuadMesh(1);
    EXPECT_FALSE(UI::IsMeshFullyTransparent(*mesh->GetSharedMeshData())) << "no colours";
    // The red, green and blue values differ on purpose: they must not matter as long as the alpha
    // is 0.
    const ColorRGBA clear[4] = {{255, 255, 255, 0}, {0, 0, 0, 0}, {9, 9, 9, 0}, {1, 2, 3, 0}};
    mesh->SetColors32(clear, 4);
    EXPECT_TRUE(UI::IsMeshFullyTransparent(*mesh->GetSharedMeshData()));
    const ColorRGBAf faint[4] = {{1, 1, 1, 0.001f}, {1, 1, 1, 0.0f}, {1, 1, 1, 0.0005f}, {1, 1, 1, 0.0f}};
    mesh->SetColors(faint, 4);
    EXPECT_TRUE(UI::IsMeshFullyTransparent(*mesh->GetSharedMeshData())) << "float alphas at most 0.001";
    // One vertex at 0.002, just over the 0.001 limit, is enough to make the mesh count as visible.
    const ColorRGBAf visible[4] = {{1, 1, 1, 0.0f}, {1, 1, 1, 0.002f}, {1, 1, 1, 0.0f}, {1, 1, 1, 0.0f}};
    mesh->SetColors(visible, 4);
    EXPECT_FALSE(UI::IsMeshFullyTransparent(*mesh->GetSharedMeshData()));
}

// A normal adds 12 bytes to the plain 24, a tangent 16 and a second uv 8. The value 31 sets five
// flags: 24 + 12 + 16 leaves 24 bytes for the other three, UV1's 8 among them, which makes 76.
TEST_F(CanvasJobsTest, TheVertexFormatGrowsWithTheChannelsAndBuffersAreKeptWhileTheyFit)
{
    const struct
    {
        int32_t flag;
        uint32_t stride;
    } strides[] = {{0, 24}, {UI::kCanvasChannelNormal, 36}, {UI::kCanvasChannelTangent, 40}, {UI::kCanvasChannelUV1, 32}, {31, 76}};
    for (const auto& row : strides)
        EXPECT_EQ(UI::CanvasVertexStride(row.flag), row.stride) << row.flag;
    // 0x19 has bits 0, 3 and 4 set, three channels for the three attributes of the plain vertex.
    EXPECT_EQ(UI::CanvasVertexChannelMask(0), 0x19u);

    // 100 vertices of 24 bytes give the 2400 checked below. Growing to 101 gives exactly 2424, so
    // no spare room is added.
    UI::EnsureCanvasGeometryBuffers(m_Generator, 100, 150, 0);
    UI::CanvasGeometryBuffers* first = m_Generator.m_Buffers;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->vertexBuffer->desc.size, 2400u);
    UI::EnsureCanvasGeometryBuffers(m_Generator, 50, 150, 0);
    EXPECT_EQ(m_Generator.m_Buffers, first) << "still fits";
    UI::EnsureCanvasGeometryBuffers(m_Generator, 101, 150, 0);
    EXPECT_EQ(m_Generator.m_Buffers->vertexBuffer->desc.size, 2424u) << "grown";
    // Ten vertices would easily fit in the 2424 bytes already there, but a buffer has one stride,
    // so a change from 24 to 36 makes a new one of 360 bytes.
    UI::EnsureCanvasGeometryBuffers(m_Generator, 10, 10, UI::kCanvasChannelNormal);
    EXPECT_EQ(m_Generator.m_Buffers->vertexBuffer->desc.stride, 36u) << "another stride";
    EXPECT_EQ(m_Generator.m_Buffers->vertexBuffer->desc.size, 360u);
    UI::CanvasGeometryBuffers* shared = m_Generator.m_Buffers;
    // Stands in for a draw that still uses the buffers. Writing into them would change what that
    // draw shows, so the generator must move to new ones and drop its own reference, which leaves
    // the count at 1 for the test to release.
    UI::RetainCanvasGeometryBuffers(*shared);
    UI::EnsureCanvasGeometryBuffers(m_Generator, 10, 10, UI::kCanvasChannelNormal);
    EXPECT_NE(m_Generator.m_Buffers, shared) << "held by a draw: replaced";
    EXPECT_EQ(shared->referenceCount, 1);
    UI::ReleaseCanvasGeometryBuffers(shared);
}

// The element pointer and the totals are filled in and the count alone is 0, so it is the count
// that stops the scheduling. The job ID then stays at -1.
TEST_F(CanvasJobsTest, NothingIsScheduledWithoutElements)
{
    std::vector<CanvasElement> elements = {ElementFor(NewQuadMesh(1), 0.0f)};
    const UI::CanvasJobSettings settings{1, 0.0f, 120, 0};
    UI::ScheduleCanvasJobs(m_Generator, 0, elements.data(), 4, 6, settings);
    EXPECT_EQ(m_Generator.m_GeometryJobID, -1);
    EXPECT_TRUE(m_Generator.GetBatches().empty());
    Release(elements);
}

// The two quads share a material and lie 100 apart, and they come out as one batch with one
// sub-batch of eight vertices. The first has colours and uvs, the second neither, so both the
// copied and the filled-in values can be checked in one run.
TEST_F(CanvasJobsTest, TheGeometryJobWritesColouredVerticesAndRebasedIndices)
{
    Mesh* coloured = NewQuadMesh(1);
    const ColorRGBA colours[4] = {{128, 255, 0, 255}, {128, 255, 0, 255}, {128, 255, 0, 255}, {128, 255, 0, 128}};
    coloured->SetColors32(colours, 4);
    const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    coloured->SetUVs(0, uvs, 2, 4);
    Mesh* plain = NewQuadMesh(1);
    std::vector<CanvasElement> elements = {ElementFor(coloured, 0.0f), ElementFor(plain, 100.0f)};
    elements[1].color[0] = 0.5f;
    // Counted after the elements took their references, so any surplus at the end would come from
    // the jobs.
    const int32_t references = plain->GetSharedMeshData()->GetRefCount();
    Run(elements);

    ASSERT_EQ(m_Generator.GetBatches().size(), 1u);
    ASSERT_EQ(m_Generator.GetUsedSubBatchCount(), 1u);
    EXPECT_EQ(m_Generator.GetSubBatches()[0].range.vertexCount, 8u);
    EXPECT_EQ(Vertex(0).color[0], 128);
    EXPECT_EQ(Vertex(3).color[3], 128);
    EXPECT_EQ(Vertex(2).uv[0], 1.0f);
    EXPECT_FLOAT_EQ(Vertex(4).position[0], 100.0f) << "through the element's transform";
    // 0.5 * 255 = 127.5 is rounded to 128; cutting it off would give 127.
    EXPECT_EQ(Vertex(4).color[0], 128) << "no colours: the item colour (0.5 of white)";
    EXPECT_EQ(Vertex(4).color[1], 255);
    EXPECT_EQ(Vertex(5).uv[1], 0.0f) << "no uvs: (0, 0)";
    // The second quad's 0, 1, 2, 2, 3, 0 are moved up by the four vertices written before it.
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    for (uint32_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Index(i), expected[i]) << i;
    EXPECT_EQ(plain->GetSharedMeshData()->GetRefCount(), references) << "the jobs gave their references back";
    Release(elements);
}

// Grey 128 stays 128 in gamma space. In linear space 128 / 255 becomes about 0.2159, which times
// 255 plus 0.5 gives 55. Alpha stays at 128 both times.
TEST_F(CanvasJobsTest, LinearSpaceLinearisesTheVertexColourBeforeMultiplying)
{
    Mesh* mesh = NewQuadMesh(1);
    const ColorRGBA grey[4] = {{128, 128, 128, 128}, {128, 128, 128, 128}, {128, 128, 128, 128}, {128, 128, 128, 128}};
    mesh->SetColors32(grey, 4);
    UI::BatchDrawItem item{};
    // Items made by hand borrow the mesh data without taking a reference. The mesh stays alive
    // through the test.
    item.meshData = mesh->GetSharedMeshData();
    item.vertexCount = 4;
    item.indexCount = 6;
    item.transform = Matrix4x4f::identity;
    item.color[0] = item.color[1] = item.color[2] = 1.0f;
    item.alpha = 1.0f;
    item.valid = 1;
    std::vector<uint8_t> vertices(4 * 24);
    std::vector<uint16_t> indices(6, 0xBEEF);
    for (const uint8_t linear : {0, 1})
    {
        // Both sizes are in bytes: 96 is four vertices of 24 and 12 is six 16-bit indices.
        UI::CanvasGeometryWrite write{&item, 1, linear, 0, 24, vertices.data(), 96, indices.data(), 12};
        UI::WriteCanvasGeometry(write);
        const uint8_t expected = linear ? static_cast<uint8_t>(GammaToLinearSpace(128.0f / 255.0f) * 255.0f + 0.5f) : 128;
        // Byte 12 is the first vertex's red and byte 15 its alpha.
        EXPECT_EQ(vertices[12], expected) << int(linear);
        EXPECT_EQ(vertices[15], 128) << "alpha is never converted";
    }
    EXPECT_NEAR(GammaToLinearSpace(128.0f / 255.0f), 0.2159f, 1e-4f);

    // A failed map writes nothing.
    std::vector<uint16_t> untouched(6, 0xBEEF);
    // Only the vertex pointer is null. The index memory is real, so the check shows that the
    // writer leaves it alone as well instead of writing half of the geometry.
    UI::CanvasGeometryWrite failed{&item, 1, 0, 0, 24, nullptr, 0, untouched.data(), 12};
    UI::WriteCanvasGeometry(failed);
    EXPECT_EQ(untouched[0], 0xBEEF);
}

// After the change the raw indices are 0, 900, 6, 6, 7, 4 and the item starts at vertex 4. 0 lies
// below its range and 900 above it, so both become 0; the rest have 4 taken off, giving 2, 2, 3,
// 0.
TEST_F(CanvasJobsTest, AnIndexOutsideTheItemsVerticesIsWrittenAsItsFirstVertex)
{
    Mesh* mesh = NewQuadMesh(2);
    // Sub-mesh 1 covers vertices 4..7; its first index is made to point at vertex 0 and another past the mesh.
    SharedMeshData& data = *mesh->GetSharedMeshData();
    const SubMesh& second = data.GetSubMeshes()[1];
    // firstByte is an offset in bytes, so it is added before the cast to 16-bit indices.
    uint16_t* raw = reinterpret_cast<uint16_t*>(data.GetIndexBuffer().data() + second.firstByte);
    raw[0] = 0;
    raw[1] = 900;
    UI::BatchDrawItem item{};
    item.meshData = &data;
    item.firstVertex = second.firstVertex;
    item.vertexCount = second.vertexCount;
    item.firstIndexByte = second.firstByte;
    item.indexCount = second.indexCount;
    item.transform = Matrix4x4f::identity;
    item.valid = 1;
    std::vector<uint8_t> vertices(4 * 24);
    std::vector<uint16_t> indices(6);
    UI::CanvasGeometryWrite write{&item, 1, 0, 0, 24, vertices.data(), 96, indices.data(), 12};
    UI::WriteCanvasGeometry(write);
    const std::vector<uint16_t> expected = {0, 0, 2, 2, 3, 0};
    EXPECT_EQ(indices, expected) << "every index stays within the four vertices written";
}

// A sub-mesh's first byte counts in the mesh's own index size.
TEST_F(CanvasJobsTest, ALaterSubMeshOfA32BitIndexMeshReadsItsOwnIndices)
{
    Mesh* mesh = NewQuadMesh(2);
    // The format change drops the indices: the two quads' sub-meshes again, in 32 bits.
    mesh->SetIndexFormat(kMeshIndexFormat32);
    mesh->SetSubMeshCount(2);
    for (int32_t s = 0; s < 2; ++s)
    {
        // The second quad stores 4, 5, 6, 6, 7, 4: indices count from the start of the mesh, not
        // of the sub-mesh.
        const int32_t quad[6] = {4 * s, 4 * s + 1, 4 * s + 2, 4 * s + 2, 4 * s + 3, 4 * s};
        ASSERT_TRUE(mesh->SetIndices(quad, 6, s, kMeshTopologyTriangles, true, 0));
    }
    SharedMeshData& data = *mesh->GetSharedMeshData();
    ASSERT_EQ(data.GetIndexSize(), 4u);
    const SubMesh& second = data.GetSubMeshes()[1];
    // Six indices of 4 bytes come before it. In a 16-bit mesh the same sub-mesh would start at
    // byte 12.
    ASSERT_EQ(second.firstByte, 24u);
    UI::BatchDrawItem item{};
    item.meshData = &data;
    item.firstVertex = second.firstVertex;
    item.vertexCount = second.vertexCount;
    item.firstIndexByte = second.firstByte;
    item.indexCount = second.indexCount;
    item.transform = Matrix4x4f::identity;
    item.valid = 1;
    std::vector<uint8_t> vertices(4 * 24);
    std::vector<uint16_t> indices(6);
    UI::CanvasGeometryWrite write{&item, 1, 0, 0, 24, vertices.data(), 96, indices.data(), 12};
    UI::WriteCanvasGeometry(write);
    // The mesh has 32-bit indices, the canvas gets 16-bit ones, counted from the item's own first
    // vertex.
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 3, 0};
    EXPECT_EQ(indices, expected);
}

// The expected positions come from MultiplyPoint3 and are compared by their bytes, so a faster
// path in the writer has to round exactly as that function does. A change in the order of its
// additions could already break this.
TEST_F(CanvasJobsTest, ThePlainVerticesOfEveryLayoutAreTheTransformsPointsBitForBit)
{
    // Seven vertices (pairs and an odd last one) at uneven places, through a rotating, scaling
    // and moving transform, with positions alone, with uvs and with normals and uvs, so that the
    // positions lie 12, 20 or more bytes apart in whichever layout the mesh keeps them.
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Vector3f> normals(kMemTempAlloc);
    float uvs[14];
    for (int32_t v = 0; v < 7; ++v)
    {
        // Fractions that binary floats cannot hold exactly make differences in rounding visible;
        // round numbers could hide them.
        positions.push_back(Vector3f(0.1f * float(v * v) - 0.37f, 1.0f / float(v + 3), 0.013f * float(v)));
        normals.push_back(Vector3f(0.0f, 0.0f, -1.0f));
        uvs[2 * v] = 0.125f * float(v);
        uvs[2 * v + 1] = 1.0f - 0.0625f * float(v);
    }
    // Three triangles that together use all seven vertices.
    const int32_t triangles[9] = {0, 1, 2, 2, 3, 4, 4, 5, 6};
    Matrix4x4f transform;
    // The rotation is close to unit length: 0.01 + 0.04 + 0.09 + 0.86 = 1.
    transform.SetTRS(Vector3f(13.7f, -2.25f, 0.3f), Quaternionf(0.1f, 0.2f, 0.3f, 0.927362f), Vector3f(1.7f, 0.9f, 1.1f));
    for (int32_t layout = 0; layout < 3; ++layout)
    {
        SCOPED_TRACE(layout);
        Mesh* mesh = NewRegisteredObject<Mesh>();
        mesh->SetVertices(positions.data(), 7);
        if (layout == 2)
            mesh->SetNormals(normals.data(), 7);
        if (layout >= 1)
            mesh->SetUVs(0, uvs, 2, 7);
        mesh->SetIndices(triangles, 9, 0, kMeshTopologyTriangles, true, 0);
        UI::BatchDrawItem item{};
        item.meshData = mesh->GetSharedMeshData();
        item.vertexCount = 7;
        item.indexCount = 9;
        item.transform = transform;
        item.color[0] = 0.5f;
        item.color[1] = item.color[2] = 1.0f;
        item.alpha = 0.25f;
        item.valid = 1;
        std::vector<PlainCanvasVertex> vertices(7);
        std::vector<uint16_t> indices(9);
        UI::CanvasGeometryWrite write{&item, 1, 0, 0, 24, vertices.data(), 7 * 24, indices.data(), 18};
        UI::WriteCanvasGeometry(write);
        for (int32_t v = 0; v < 7; ++v)
        {
            // Calculated separately for each vertex, as the reference for both the paired vertices
            // and the odd last one.
            const Vector3f expected = transform.MultiplyPoint3(positions[v]);
            EXPECT_EQ(std::memcmp(vertices[size_t(v)].position, &expected, 12), 0) << v;
            EXPECT_EQ(vertices[size_t(v)].color[0], 128) << v;
            // 0.25 * 255 = 63.75, which rounds to 64.
            EXPECT_EQ(vertices[size_t(v)].color[3], 64) << v;
            // The uvs are multiples of 1/8 and 1/16, which floats hold exactly, so plain equality
            // is enough. Layout 0 has none and must get zeros.
            EXPECT_EQ(vertices[size_t(v)].uv[0], layout >= 1 ? uvs[2 * v] : 0.0f) << v;
            EXPECT_EQ(vertices[size_t(v)].uv[1], layout >= 1 ? uvs[2 * v + 1] : 0.0f) << v;
        }
    }
}

// Consecutive items of one mesh range and colour are written as a run: every byte must be what
// writing each item alone gives, across quads and an odd five-vertex fan, passed-over items,
// colour changes and buffers that end inside a run.
TEST_F(CanvasJobsTest, ItemsWrittenAsARunGetTheBytesEachItemGetsAlone)
{
    Mesh* quad = NewQuadMesh(1);
    const float quadUVs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    quad->SetUVs(0, quadUVs, 2, 4);
    Mesh* fan = NewRegisteredObject<Mesh>();
    const Vector3f fanPositions[5] = {{0, 0, 0}, {1, 0, 0.5f}, {1.3f, 1, 0}, {0.2f, 1.7f, -0.25f}, {-0.9f, 0.6f, 0}};
    const float fanUVs[10] = {0.5f, 0.5f, 1, 0.5f, 1, 1, 0.5f, 1, 0, 0.75f};
    const int32_t fanTriangles[9] = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    fan->SetVertices(fanPositions, 5);
    fan->SetUVs(0, fanUVs, 2, 5);
    fan->SetIndices(fanTriangles, 9, 0, kMeshTopologyTriangles, true, 0);
    std::vector<UI::BatchDrawItem> items;
    // Items 0 to 13 are quads and 14 to 23 fans, so the mesh changes once. Every item has its own
    // transform, since a run shares the mesh range and colour but not the place.
    for (int32_t i = 0; i < 24; ++i)
    {
        SharedMeshData& data = *(i < 14 ? quad : fan)->GetSharedMeshData();
        UI::BatchDrawItem item{};
        item.meshData = &data;
        item.vertexCount = data.GetSubMeshes()[0].vertexCount;
        item.indexCount = data.GetSubMeshes()[0].indexCount;
        item.transform.SetTRS(Vector3f(3.7f * float(i), -1.3f * float(i % 5), 0.1f), Quaternionf(0.0f, 0.0f, 0.0998f * float(i % 3), 0.995f),
                              Vector3f(1.0f + 0.25f * float(i % 4), 0.75f, 1.0f));
        // Items 9 to 11 differ in red, which ends one run of quads before them and starts another
        // after them.
        item.color[0] = i >= 9 && i < 12 ? 0.5f : 1.0f;
        item.color[1] = item.color[2] = 1.0f;
        item.alpha = 0.75f;
        // Items 5 and 17 are invalid, and item 7 loses its mesh below. A gap of either kind must
        // take no room in the output.
        item.valid = i == 5 || i == 17 ? 0 : 1;
        items.push_back(item);
    }
    items[7].meshData = nullptr;
    // These totals include the three items that are passed over, so the full buffers have room to
    // spare: 12 quads and 9 fans use 93 of 106 vertices and 153 of 174 indices.
    const uint32_t vertexTotal = 14 * 4 + 10 * 5;
    const uint32_t indexTotal = 14 * 6 + 10 * 9;
    // Each item alone, into the place the item loop gives it, until one does not fit.
    const auto writeAlone = [&](uint32_t vertexRoom, uint32_t indexRoom, std::vector<PlainCanvasVertex>& vertices, std::vector<uint16_t>& indices) {
        uint32_t vertexAt = 0;
        uint32_t indexAt = 0;
        for (const UI::BatchDrawItem& item : items)
        {
            if (!item.valid || !item.meshData)
                continue;
            // Stops at the first item that does not fit instead of trying later ones. Both limits
            // count, so an item goes in whole or not at all.
            if (vertexAt + item.vertexCount > vertexRoom || indexAt + item.indexCount > indexRoom)
                break;
            std::vector<PlainCanvasVertex> one(item.vertexCount);
            std::vector<uint16_t> oneIndices(item.indexCount);
            UI::CanvasGeometryWrite write{&item, 1, 0, 0, 24, one.data(), item.vertexCount * 24, oneIndices.data(), item.indexCount * 2};
            UI::WriteCanvasGeometry(write);
            std::memcpy(&vertices[vertexAt], one.data(), one.size() * 24);
            // An item written alone has indices from 0, so they are moved up by the vertices
            // placed before it.
            for (uint32_t j = 0; j < item.indexCount; ++j)
                indices[indexAt + j] = static_cast<uint16_t>(oneIndices[j] + vertexAt);
            vertexAt += item.vertexCount;
            indexAt += item.indexCount;
        }
    };
    // The short rooms end inside a run. With 26 vertices, six quads take 24 and a seventh would
    // need 28. With 40 indices, six quads take 36 and a seventh would need 42. With 74 vertices,
    // twelve quads and five fans take 73 and the next fan would need 78.
    const struct
    {
        uint32_t vertexRoom, indexRoom;
    } rooms[] = {{vertexTotal, indexTotal}, {26, indexTotal}, {vertexTotal, 40}, {74, indexTotal}};
    for (const auto& room : rooms)
    {
        SCOPED_TRACE(testing::Message() << room.vertexRoom << " vertices, " << room.indexRoom << " indices");
        std::vector<PlainCanvasVertex> together(vertexTotal);
        std::vector<uint16_t> togetherIndices(indexTotal, 0xBEEF);
        // Filled before the second pair is copied from it, so places nobody writes compare equal.
        // The memory is larger than the room the writer is told about, so a write past that room
        // shows up as a difference.
        std::memset(static_cast<void*>(together.data()), 0xCD, together.size() * 24);
        std::vector<PlainCanvasVertex> alone(together);
        std::vector<uint16_t> aloneIndices(togetherIndices);
        UI::CanvasGeometryWrite write{items.data(), static_cast<uint32_t>(items.size()), 0, 0, 24, together.data(), room.vertexRoom * 24,
                                      togetherIndices.data(), room.indexRoom * 2};
        UI::WriteCanvasGeometry(write);
        writeAlone(room.vertexRoom, room.indexRoom, alone, aloneIndices);
        EXPECT_EQ(std::memcmp(together.data(), alone.data(), together.size() * 24), 0);
        EXPECT_EQ(togetherIndices, aloneIndices);
    }
}

// Each element stands at twice its number, so the x of its first vertex tells which element ended
// up there. The numbers checked are the first, both sides of 1024 and the last; a block that put
// its records in the wrong place would move them.
TEST_F(CanvasJobsTest, ThousandsOfElementsArePreparedInBlocksAndKeepTheirOrder)
{
    Mesh* mesh = NewQuadMesh(1);
    std::vector<CanvasElement> elements;
    for (int32_t i = 0; i < 3000; ++i)
        elements.push_back(ElementFor(mesh, static_cast<float>(i) * 2.0f));
    Run(elements);
    ASSERT_EQ(m_VertexBytes.size(), 3000u * 4u * 24u);
    for (const uint32_t element : {0u, 1023u, 1024u, 2999u})
        EXPECT_FLOAT_EQ(Vertex(element * 4).position[0], static_cast<float>(element) * 2.0f) << element;
    // The last index of a quad is its first vertex, here 2999 * 4 = 11996.
    EXPECT_EQ(Index(2999 * 6 + 5), 2999 * 4 % 65536) << "16-bit arithmetic";
    Release(elements);
}

// 2047 elements stay in one block because two would hold fewer than 1024 each, while 3000 can be
// split in two. Without workers 3000 stay in one block, and ten million elements with 64 workers
// stop at sixteen.
TEST(CanvasPrepareBlocks, EachBlockHoldsAtLeast1024ElementsAndThereAreAtMostSixteen)
{
    struct Case
    {
        uint32_t elements;
        int32_t workers;
        int32_t blocks;
    } const cases[] = {{1, 7, 1}, {1023, 7, 1}, {2047, 7, 1}, {3000, 7, 2}, {3000, 0, 1}, {100000, 3, 8}, {10000000, 64, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.elements << " elements, " << c.workers << " workers");
        BlockRange ranges[kMaxBlockRanges];
        const int32_t blocks = UI::SplitCanvasPrepareBlocks(ranges, c.elements, c.workers);
        EXPECT_EQ(blocks, c.blocks);
        uint64_t covered = 0;
        for (int32_t b = 0; b < blocks; ++b)
        {
            // Each block must start where the one before it ended. Together with the total below
            // this shows that there are no gaps and no overlaps.
            EXPECT_EQ(ranges[b].startIndex, covered);
            // With fewer than 1024 elements in all, the one block may be as small as the element
            // count.
            EXPECT_GE(ranges[b].rangeSize, std::min<uint64_t>(1024, c.elements)) << b;
            covered += ranges[b].rangeSize;
        }
        EXPECT_EQ(covered, c.elements);
    }
}

// The null device whose buffer writes cannot be mapped.
class UnmappableNullDevice : public GfxDeviceNull
{
public:
    // A null pointer is how a failed map is reported. The rest is inherited from the null device.
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
};

// The records take their mesh references before the geometry job finds out that it cannot write.
// The job therefore has to give them back on this path too, or the mesh data would be kept alive
// for good.
TEST_F(CanvasJobsTest, AGeometryJobWhoseBuffersCannotBeMappedWritesNothingAndGivesBackItsMeshReferences)
{
    Mesh* mesh = NewQuadMesh(1);
    std::vector<CanvasElement> elements = {ElementFor(mesh, 0.0f), ElementFor(mesh, 100.0f)};
    SharedMeshData* shared = mesh->GetSharedMeshData();
    // Includes the two references held by the elements, which are released at the end of the test.
    const int32_t held = shared->GetRefCount();
    UnmappableNullDevice unmappable;
    GfxDevice* const previous = &GetGfxDevice();
    GfxDevice* const previousReal = &GetRealGfxDevice();
    // Both device pointers are swapped, so whichever of them the jobs go through leads to the
    // device that cannot map.
    SetRealGfxDevice(&unmappable);
    SetGfxDevice(&unmappable);
    UI::ReleaseCanvasBatches(m_Generator);
    const UI::CanvasJobSettings settings{1, 0.0f, 120, 0};
    UI::ScheduleCanvasJobs(m_Generator, 2, elements.data(), 8, 12, settings);
    UI::WaitForCanvasJobs(m_Generator);
    EXPECT_EQ(shared->GetRefCount(), held) << "every reference the records took is given back";
    // Any buffers made during the test came from the local device, so they are released before the
    // fixture's device is put back and the local one goes out of scope.
    UI::ReleaseCanvasBatches(m_Generator);
    SetGfxDevice(previous);
    SetRealGfxDevice(previousReal);
    Release(elements);
}
} // namespace CanvasJobsTests
