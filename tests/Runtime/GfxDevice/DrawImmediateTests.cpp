/*
 * Checks immediate mode drawing by feeding vertices to a test device and reading back the draws
 * that come out. Emit and End call the device and then NoteDraws, which turns new buffer draws in
 * the device's call log into records of topology, vertex count and first positions. The records
 * are taken straight after each call because the vertex bytes are read from the buffer of the
 * latest chunk. BindPass has to come before any vertices that are expected to be drawn.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace DrawImmediateTests
{
struct ImmediateChunkDraw
{
    // Compared directly with the GfxPrimitiveType passed to ImmediateBegin.
    int32_t topology;
    uint32_t vertices;
    // Position x of the chunk's first vertices.
    float firstX[3];
};

class DrawImmediateTest : public GfxDeviceTest
{
protected:
    // NoteDraws learns about draws from the call log, so without logging no draw would be
    // recorded.
    void SetUp() override { device().SetLogging(true); }
    void TearDown() override
    {
        // The program is unbound first so that it is not destroyed while still set on the device.
        device().SetShadersThreadable(nullptr, nullptr, nullptr);
        if (m_Fragment)
            device().DestroyGpuProgram(m_Fragment);
    }
    // Sets a fragment program and leaves the other stages null, which is enough for a flush to
    // draw. Call it at most once per test, since TearDown destroys just the program held in
    // m_Fragment.
    void BindPass()
    {
        m_Fragment = device().CreateGpuProgram(1, "fragment", nullptr);
        GpuProgram* programs[kShaderTypeCount] = {};
        programs[kShaderFragment] = m_Fragment;
        device().SetShadersThreadable(programs, nullptr, nullptr);
    }
    // Draws through the device, noting each chunk as it is drawn.
    void Emit(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // The x position is the vertex's own number, so the first x of a chunk tells which
            // emitted vertex it starts with.
            device().ImmediateVertex(static_cast<float>(i), 0, 0);
            NoteDraws();
        }
    }
    void End()
    {
        device().ImmediateEnd();
        NoteDraws();
    }
    // Each new DrawBuffers line: one stream, one range (topology, first
    // index byte, index count, base vertex, first vertex, vertex count, ...).
    void NoteDraws()
    {
        const auto& calls = device().GetLoggedCalls();
        // The position in the log is kept between calls, so a draw is recorded once. Clearing
        // draws does not rewind it.
        for (; m_SeenCalls < calls.size(); ++m_SeenCalls)
        {
            if (calls[m_SeenCalls].op != GfxDeviceOp::kDrawBuffers)
                continue;
            std::istringstream line(calls[m_SeenCalls].line.c_str());
            std::vector<std::string> tokens;
            for (std::string token; line >> token;)
                tokens.push_back(token);
            // The range starts at token 7 with the topology, which puts the first vertex at token
            // 11 and the vertex count at token 12.
            ImmediateChunkDraw draw{std::stoi(tokens[7]), static_cast<uint32_t>(std::stoul(tokens[12])), {}};
            const uint32_t firstVertex = static_cast<uint32_t>(std::stoul(tokens[11]));
            const uint8_t* bytes = device().GetBufferBytes(device().GetDynamicVBO().GetLastVertexChunk().buffer);
            // The first vertex counts from the start of the buffer, so no chunk offset is added.
            // Three positions are copied whatever the draw's size; entries at or beyond its vertex
            // count do not belong to it.
            for (int i = 0; i < 3; ++i)
                std::memcpy(&draw.firstX[i], bytes + (firstVertex + i) * sizeof(ImmediateVertexData), sizeof(float));
            draws.push_back(draw);
        }
    }

    std::vector<ImmediateChunkDraw> draws;
    size_t m_SeenCalls = 0;
    GpuProgram* m_Fragment = nullptr;
};

// A chunk is drawn as soon as it holds 768 vertices. A triangle strip repeats its last two
// vertices in the next chunk: 1000 - 768 = 232 new ones plus 2 make 234, starting at x 766. A line
// strip repeats one, giving 233 from x 767. Separate triangles and lines repeat none, as 768
// divides by both 3 and 2.
TEST_F(DrawImmediateTest, FullChunksDrawAtOnceAndStripsCarryTheirLastVerticesIntoTheNext)
{
    BindPass();
    struct Case
    {
        GfxPrimitiveType type;
        int32_t vertices;
        std::vector<uint32_t> chunkVertices;
        float secondChunkFirstX; // -1: no second chunk drawn
    };
    const Case cases[] = {
        {kPrimitiveTriangles, 768, {768}, -1},
        {kPrimitiveTriangles, 770, {768}, -1}, // two vertices left: no triangle
        {kPrimitiveTriangles, 771, {768, 3}, 768},
        {kPrimitiveTriangleStrip, 1000, {768, 234}, 766}, // 766 + 232 triangles
        {kPrimitiveLineStrip, 1000, {768, 233}, 767},     // 767 + 232 segments: all 999
        {kPrimitiveLines, 1000, {768, 232}, 768},
    };
    for (const Case& c : cases)
    {
        draws.clear();
        device().ImmediateBegin(c.type, 0x1);
        Emit(c.vertices);
        End();
        std::vector<uint32_t> counts;
        for (const ImmediateChunkDraw& draw : draws)
        {
            counts.push_back(draw.vertices);
            EXPECT_EQ(draw.topology, c.type);
        }
        EXPECT_EQ(counts, c.chunkVertices) << c.type << " " << c.vertices;
        // A wrong number of chunks does not stop the test above, so the size is checked before the
        // second draw is indexed.
        if (c.secondChunkFirstX >= 0 && draws.size() == 2)
        {
            EXPECT_EQ(draws[1].firstX[0], c.secondChunkFirstX) << c.type;
            EXPECT_EQ(draws[1].firstX[1], c.secondChunkFirstX + 1) << c.type;
        }
    }
}

// The flush comes with the 768th vertex itself, not with a 769th. End then finds an open chunk
// with no vertices, releases it with a count of 0 and adds no draw.
TEST_F(DrawImmediateTest, AFullChunkOfTrianglesLeavesAnEmptyOpenChunk)
{
    BindPass();
    device().ImmediateBegin(kPrimitiveTriangles, 0x1);
    Emit(768);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices, 768u);
    EXPECT_EQ(device().GetDynamicVBO().chunkState, 1) << "the next chunk is open";
    End();
    EXPECT_EQ(draws.size(), 1u);
    EXPECT_EQ(device().GetDynamicVBO().actualVertices, 0u);
}

TEST_F(DrawImmediateTest, WithoutAPassEachFlushLogsAndNothingIsDrawn)
{
    ScopedLogCapture capture;
    device().ImmediateBegin(kPrimitiveTriangles, 0x1);
    // 800 vertices fill one chunk of 768 and leave 32 for End, so the missing pass is reported
    // twice.
    Emit(800);
    End();
    EXPECT_TRUE(draws.empty());
    ASSERT_EQ(capture.Count(), 2u) << "the automatic flush and the end";
    EXPECT_EQ(capture.Entry(0).message, "GL.End requires material.SetPass before!");

    // Two triangle vertices with a pass: released, not drawn, nothing said.
    BindPass();
    capture.Clear();
    device().ImmediateBegin(kPrimitiveTriangles, 0x1);
    Emit(2);
    End();
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(device().GetDynamicVBO().chunkState, 2) << "released";
    // The released chunk still reports the two vertices written to it, although they made no
    // triangle.
    EXPECT_EQ(device().GetDynamicVBO().actualVertices, 2u);
}

TEST_F(DrawImmediateTest, OutOfOrderCallsAndUnknownUnitsChangeNothingAndInvalidateStateResetsTheColour)
{
    BindPass();
    device().ImmediateVertex(1, 2, 3); // no begin
    device().ImmediateEnd();
    EXPECT_TRUE(draws.empty());

    device().ImmediateBegin(kPrimitiveLines, 0x1);
    device().ImmediateColor(0.5f, 0.5f, 0.5f, 0.5f);
    // Units 4 and -1 are out of range. Had either been written to a real unit, its 9 would show up
    // in the texture coordinates checked below.
    device().ImmediateTexCoord(4, 9, 9, 9);
    device().ImmediateTexCoord(-1, 9, 9, 9);
    // If this begin took effect, two vertices would be too few for a triangle and nothing would be
    // drawn. A single draw with line topology shows that it was ignored.
    device().ImmediateBegin(kPrimitiveTriangles, 0x3); // ignored: lines stay open
    Emit(2);
    End();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].topology, kPrimitiveLines);
    const DynamicVBOChunkHandle chunk = device().GetDynamicVBO().GetLastVertexChunk();
    ImmediateVertexData vertex;
    std::memcpy(&vertex, device().GetBufferBytes(chunk.buffer) + chunk.offset, sizeof(vertex));
    EXPECT_EQ(vertex.color[0], 0.5f) << "the colour is kept; the begin did not reset it";
    for (const auto& unit : vertex.texCoords)
        EXPECT_EQ(unit[0], 0.0f);

    // The colour is set outside a begin and end pair, then reset by InvalidateState. Red must go
    // from 0.25 to 1 and alpha from 0 to 1.
    device().ImmediateColor(0.25f, 0, 0, 0);
    device().InvalidateState();
    device().ImmediateBegin(kPrimitivePoints, 0x1);
    Emit(1);
    End();
    // The offset is the new chunk's but the buffer is the earlier one's, so this relies on both
    // chunks lying in the same buffer.
    std::memcpy(&vertex, device().GetBufferBytes(chunk.buffer) + device().GetDynamicVBO().GetLastVertexChunk().offset, sizeof(vertex));
    EXPECT_EQ(vertex.color[0], 1.0f);
    EXPECT_EQ(vertex.color[3], 1.0f);
}

TEST_F(DrawImmediateTest, WithoutAChunkTheVerticesDropSilently)
{
    BindPass();
    ScopedLogCapture capture;
    // The buffer creation that the begin needs fails, so there is no chunk to write to. A pass is
    // bound and three vertices would make a whole triangle, which leaves the missing chunk as the
    // reason that nothing is drawn.
    device().FailNthCreation(GfxNullObjectKind::kBuffer, 1);
    device().ImmediateBegin(kPrimitiveTriangles, 0x1);
    Emit(3);
    End();
    EXPECT_TRUE(draws.empty());
    EXPECT_EQ(capture.Count(), 0u);
}
} // namespace DrawImmediateTests
