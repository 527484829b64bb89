// Procedural draws on the null device: quads as indexed triangles where the
// device has no quads, the instancing and indirect checks, the statistics,
// and mesh draws under a temporary world matrix.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Format.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace DrawUtilTests
{
// Joins the object model set up by the base class with a null device that records its calls. The
// device belongs to m_Scope, a member, so it exists before SetUp runs and outlives TearDown, which
// still needs it to release the hull program.
class DrawUtilTest : public ObjectModelTest
{
protected:
    // Starts each test from the same capabilities: no quads, 16-bit indices only, but instancing
    // and indirect draws present. Tests overwrite single flags in the shared caps, so setting them
    // all again here keeps one test's changes from reaching the next. Logging must be on because
    // Draws reads the logged calls.
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasNativeQuads = false;
        caps.has32BitIndexBuffer = false;
        caps.hasInstancing = true;
        caps.hasIndirectDraw = true;
        Device().SetLogging(true);
    }
    void TearDown() override
    {
        // Unbinds the programs first, so the device holds no pointer to the hull program when it
        // is destroyed.
        Device().SetShadersThreadable(nullptr, nullptr, nullptr);
        if (m_Hull)
            Device().DestroyGpuProgram(m_Hull);
        ObjectModelTest::TearDown();
    }
    GfxDeviceNull& Device() { return m_Scope.Device(); }
    // The draw lines the device logged, in order.
    std::vector<std::string> Draws()
    {
        std::vector<std::string> lines;
        // Filters by operation, so buffer creation and state changes in the log do not disturb
        // comparisons with a list of expected draws.
        for (const GfxDeviceCall& call : Device().GetLoggedCalls())
            if (call.op == GfxDeviceOp::kDrawNullGeometry || call.op == GfxDeviceOp::kDrawNullGeometryIndexed ||
                call.op == GfxDeviceOp::kDrawNullGeometryIndirect || call.op == GfxDeviceOp::kDrawNullGeometryIndexedIndirect ||
                call.op == GfxDeviceOp::kDrawBuffers)
                lines.push_back(call.line.c_str());
        return lines;
    }
    // Names a buffer the way the device's log lines do, for example "buffer#3", so expected lines
    // can be built without knowing the number in advance.
    static std::string Ordinal(const GfxBuffer* buffer) { return Format("buffer#%u", GfxDeviceNull::GetOrdinal(buffer)).c_str(); }
    void BindHullProgram()
    {
        // Only the hull slot is filled; the other entries stay null. That is enough for
        // DrawProcedural to treat tessellation as active.
        m_Hull = Device().CreateGpuProgram(1, "hull", nullptr);
        GpuProgram* programs[kShaderTypeCount] = {};
        programs[kShaderHull] = m_Hull;
        Device().SetShadersThreadable(programs, nullptr, nullptr);
    }

    ScopedNullGfxDevice m_Scope;
    // Stays null unless BindHullProgram ran. It holds one program, which TearDown destroys, so a
    // test should bind at most once.
    GpuProgram* m_Hull = nullptr;
};

// The index count of a one-range DrawBuffers line: "DrawBuffers <indices>
// <index size> <streams> (<buffer> <stride>)... <ranges> <topology> <first
// byte> <index count> ...".
uint32_t DrawnIndexCount(const std::string& line)
{
    std::vector<std::string> words;
    size_t start = 0;
    while (start < line.size())
    {
        const size_t end = line.find(' ', start);
        // The last word has no space after it: find returns npos, and the rest of the line is
        // taken before the loop ends.
        words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The stream count is the fourth word, so a shorter line cannot be read any further.
    if (words.size() < 4)
        return 0;
    const size_t streams = std::stoul(words[3]);
    // Skips the four leading words, two words per stream, then the range count, topology and first
    // byte. With one stream that is 4 + 2 + 3 = 9, the tenth word.
    const size_t countAt = 4 + 2 * streams + 3;
    // A line that is too short gives 0, which matches none of the counts the mesh test expects.
    return countAt < words.size() ? uint32_t(std::stoul(words[countAt])) : 0;
}

struct QuadCase
{
    int32_t vertices;
    bool has32BitIndices;
    // Quads drawn (6 indices each); 0: nothing drawn.
    int32_t quads;
    // Null when nothing may be logged. That is separate from quads being 0: three vertices make no
    // whole quad and are dropped silently.
    const char* error;
};

TEST_F(DrawUtilTest, QuadsBecomeIndexedTrianglesFromTheQuadIndexBufferWithoutQuadSupport)
{
    const char* const kTooMany = "Too much quads for DrawProcedural (platform does not support 32bits index buffer)";
    const char* const kNoIndexBuffer = "Unable to create ProceduralQuad Index Buffer";
    // Quads are vertices / 4, rounded down. 65539 vertices still make 16384 quads, whose highest
    // index is 65535 and fits 16 bits; 65540 make 16385 and need index 65539, so the draw depends
    // on 32-bit support. At the upper limit, 2^23 + 3 vertices give exactly 2^21 quads, and one
    // vertex more gives 2^21 + 1.
    const QuadCase cases[] = {
        {6, false, 1, nullptr},      {3, false, 0, nullptr},         {4, false, 1, nullptr},
        {65536, false, 16384, nullptr}, {65539, false, 16384, nullptr}, {65540, false, 0, kTooMany},
        {65540, true, 16385, nullptr},
        // Past the largest quad index buffer (2^21 quads) the draw is refused
        // instead of allocating gigabytes.
        {(1 << 23) + 3, true, 2097152, nullptr}, {(1 << 23) + 4, true, 0, kNoIndexBuffer},
        {0x40000000, true, 0, kNoIndexBuffer},
    };
    for (const QuadCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, 32-bit indices " << c.has32BitIndices);
        GetGraphicsCaps().has32BitIndexBuffer = c.has32BitIndices;
        Device().ClearLoggedCalls();
        // The frame statistics keep growing over the cases, so each case compares against the
        // value before its own draw.
        const uint64_t verticesBefore = Device().GetFrameStats().vertices;
        ScopedLogCapture capture;
        DrawProcedural(kPrimitiveQuads, c.vertices, 1);
        if (c.error)
        {
            // An assertion rather than an expectation, because the next lines read entry 0.
            ASSERT_EQ(capture.Count(), 1u);
            EXPECT_EQ(capture.Entry(0).message, c.error);
            EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
        }
        else
            EXPECT_EQ(capture.Count(), 0u);
        const std::vector<std::string> draws = Draws();
        if (c.quads == 0)
        {
            EXPECT_TRUE(draws.empty());
            EXPECT_EQ(Device().GetFrameStats().vertices, verticesBefore);
            continue;
        }
        // Asked for after the draw, so the lookup cannot prepare the buffer for it. The comparison
        // relies on the device returning the same buffer for the same quad count.
        GfxBuffer* const indices = Device().GetQuadIndexBuffer(c.quads);
        ASSERT_NE(indices, nullptr);
        ASSERT_EQ(draws.size(), 1u);
        // The topology is 0, triangles, although quads were requested. Six vertices give one quad
        // and so 6 indices, with one instance.
        EXPECT_EQ(draws[0], Format("DrawNullGeometryIndexed 0 %s %d 1 0", Ordinal(indices).c_str(), c.quads * 6).c_str());
        // The statistics count the vertices passed in, not the indices drawn: 65539 vertices add
        // 65539, though only 65536 belong to whole quads.
        EXPECT_EQ(Device().GetFrameStats().vertices, verticesBefore + uint64_t(c.vertices));
    }
}

TEST_F(DrawUtilTest, SixVerticesDrawTheFirstQuadsTwoTriangles)
{
    DrawProcedural(kPrimitiveQuads, 6, 1);
    // SetUp turned 32-bit indices off, so this buffer holds 16-bit ones. The two triangles share
    // the diagonal from 0 to 2; vertices 4 and 5 do not fill a second quad and are not referenced.
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(Device().GetBufferBytes(Device().GetQuadIndexBuffer(1)));
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(DrawUtilTest, QuadsDrawDirectlyWithQuadSupportOrTessellationAndOtherTopologiesAlways)
{
    DrawProcedural(kPrimitiveTriangles, 3, 1);
    DrawProcedural(kPrimitiveLineStrip, 3, 1);
    // With a hull program bound the quads go out as topology 2 with all 6 vertices, neither
    // converted nor cut down to whole quads.
    BindHullProgram();
    DrawProcedural(kPrimitiveQuads, 6, 1);
    // Removes the hull program so that the last draw goes out directly because of native quad
    // support alone. Its 3 vertices are passed on as they are, whereas the conversion would have
    // drawn nothing.
    Device().SetShadersThreadable(nullptr, nullptr, nullptr);
    GetGraphicsCaps().hasNativeQuads = true;
    DrawProcedural(kPrimitiveQuads, 3, 1);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawNullGeometry 0 3 1", "DrawNullGeometry 4 3 1", "DrawNullGeometry 2 6 1",
                                                 "DrawNullGeometry 2 3 1"}));
}

TEST_F(DrawUtilTest, SeveralInstancesNeedInstancingSupportOneNever)
{
    GfxBuffer* const indices = Device().GetQuadIndexBuffer(1);
    Device().ClearLoggedCalls();
    GetGraphicsCaps().hasInstancing = false;
    ScopedLogCapture capture;
    // The second round shows that the error is not reported just once: 2 rounds x 2 draws = 4
    // messages.
    for (int repeat = 0; repeat < 2; ++repeat)
    {
        DrawProcedural(kPrimitiveTriangles, 3, 2);
        DrawProceduralIndexed(kPrimitiveTriangles, indices, 6, 2, 0);
    }
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(capture.CountContaining("Can't do instanced Graphics.DrawProcedural"), 4u) << "logged every time";
    capture.Clear();
    // Instancing is still off here, so these two draws show that a single instance passes without
    // it. The final 4 of the indexed draw must come out unchanged at the end of its log line.
    DrawProcedural(kPrimitiveTriangles, 3, 1);
    DrawProceduralIndexed(kPrimitiveTriangles, indices, 6, 1, 4);
    GetGraphicsCaps().hasInstancing = true;
    DrawProcedural(kPrimitiveTriangles, 3, 2);
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawNullGeometry 0 3 1", "DrawNullGeometryIndexed 0 " + Ordinal(indices) + " 6 1 4",
                                                 "DrawNullGeometry 0 3 2"}));
}

struct IndirectCase
{
    bool instancing;
    bool indirect;
    bool quadSupport;
    // When false, the plain form gets a null buffer and the indexed form gets 0; both count as
    // invalid.
    bool withArguments;
    GfxPrimitiveType topology;
    // Null: drawn.
    const char* error;
    // The indexed form skips the quad check.
    const char* indexedError;
};

TEST_F(DrawUtilTest, IndirectDrawsCheckCapabilitiesTheArgumentsAndQuads)
{
    const char* const kNoIndirect = "Can't do indirect Graphics.DrawProcedural";
    const char* const kInvalid = "Graphics.DrawProceduralIndirect with invalid buffer";
    const char* const kQuads = "DrawProceduralIndirect can't draw quads if platform does not support quad topology";
    // The fourth row lacks both instancing and arguments and expects the capability error, which
    // fixes the order of the checks. The fifth row is the one where the two forms differ: quads
    // without quad support stop the plain draw, while the indexed one goes through.
    const IndirectCase cases[] = {
        {false, true, false, true, kPrimitiveTriangles, kNoIndirect, kNoIndirect},
        {true, false, false, true, kPrimitiveTriangles, kNoIndirect, kNoIndirect},
        {true, true, false, false, kPrimitiveTriangles, kInvalid, kInvalid},
        {false, true, false, false, kPrimitiveTriangles, kNoIndirect, kNoIndirect},
        {true, true, false, true, kPrimitiveQuads, kQuads, nullptr},
        {true, true, true, true, kPrimitiveQuads, nullptr, nullptr},
        {true, true, false, true, kPrimitiveTriangles, nullptr, nullptr},
    };
    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* const arguments = Device().CreateBuffer(desc);
    GfxBuffer* const indices = Device().GetQuadIndexBuffer(1);
    for (const IndirectCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "instancing " << c.instancing << ", indirect " << c.indirect << ", quads " << c.quadSupport
                                        << ", arguments " << c.withArguments << ", topology " << c.topology);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasInstancing = c.instancing;
        caps.hasIndirectDraw = c.indirect;
        caps.hasNativeQuads = c.quadSupport;
        Device().ClearLoggedCalls();
        const uint32_t callsBefore = Device().GetFrameStats().drawCalls;
        ScopedLogCapture capture;
        // Both forms run for each row, plain first, and the expected lists below are filled in
        // that same order. The 9 given to the indexed form is just a nonzero value that has to
        // reappear in its log line.
        DrawProceduralIndirect(c.topology, c.withArguments ? arguments : nullptr, 4);
        DrawProceduralIndexedIndirect(c.topology, indices, c.withArguments ? 9 : 0, 8);

        std::vector<std::string> expectedDraws;
        std::vector<std::string> expectedErrors;
        if (c.error)
            expectedErrors.push_back(c.error);
        else
            expectedDraws.push_back(Format("DrawNullGeometryIndirect %d %s 4", int(c.topology), Ordinal(arguments).c_str()).c_str());
        if (c.indexedError)
            expectedErrors.push_back(c.indexedError);
        else
            expectedDraws.push_back(Format("DrawNullGeometryIndexedIndirect %d %s 9 8", int(c.topology), Ordinal(indices).c_str()).c_str());
        std::vector<std::string> errors;
        for (const CapturedLogEntry& entry : capture.Entries())
            errors.push_back(entry.message);
        EXPECT_EQ(errors, expectedErrors);
        EXPECT_EQ(Draws(), expectedDraws);
        // A refused draw must not count as a draw call, so the counter grows only by the number of
        // lines expected, from 0 to 2 per row.
        EXPECT_EQ(Device().GetFrameStats().drawCalls, callsBefore + uint32_t(expectedDraws.size()));
    }
    Device().DeleteBuffer(arguments);
}

TEST_F(DrawUtilTest, DrawsCountVerticesTimesInstancesAsPrimitivesIndirectDrawsOnlyTheCall)
{
    GfxBuffer* const indices = Device().GetQuadIndexBuffer(1);
    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* const arguments = Device().CreateBuffer(desc);
    // Done after the buffers are created, so the running totals below start from zero.
    Device().ResetFrameStats();
    struct Step
    {
        // A plain function pointer, which the lambdas convert to because they capture nothing.
        // Each step gets both buffers and uses what it needs.
        void (*draw)(GfxBuffer* indices, GfxBuffer* arguments);
        uint64_t counted;
    };
    // Direct draws count vertices or indices times instances, so 3 x 4 = 12 and 6 x 3 = 18. The
    // quad draw counts its 10 vertices twice, 20, although its two whole quads are drawn with 12
    // indices. Indirect draws add 0 here.
    const Step steps[] = {
        {[](GfxBuffer*, GfxBuffer*) { DrawProcedural(kPrimitiveTriangles, 3, 4); }, 12},
        {[](GfxBuffer*, GfxBuffer*) { DrawProcedural(kPrimitiveQuads, 10, 2); }, 20},
        {[](GfxBuffer* i, GfxBuffer*) { DrawProceduralIndexed(kPrimitiveTriangles, i, 6, 3, 0); }, 18},
        {[](GfxBuffer*, GfxBuffer* a) { DrawProceduralIndirect(kPrimitiveTriangles, a, 0); }, 0},
        {[](GfxBuffer* i, GfxBuffer*) { DrawProceduralIndexedIndirect(kPrimitiveTriangles, i, 5, 0); }, 0},
    };
    uint64_t expected = 0;
    uint32_t calls = 0;
    for (const Step& step : steps)
    {
        step.draw(indices, arguments);
        expected += step.counted;
        ++calls;
        EXPECT_EQ(Device().GetFrameStats().vertices, expected);
        // Primitives must equal the vertex total, so 12 vertices in triangles count as 12 and not
        // 4.
        EXPECT_EQ(Device().GetFrameStats().primitives, expected);
        EXPECT_EQ(Device().GetFrameStats().drawCalls, calls) << "one draw call each";
    }
    Device().DeleteBuffer(arguments);
}

TEST_F(DrawUtilTest, MeshDrawsUnderTheMatrixThenPutTheWorldMatrixBack)
{
    Mesh* mesh = MakeTwoSubMeshQuad();

    // The two matrices differ only in their translation, which is enough to tell them apart in the
    // log and in the final comparison.
    Matrix4x4f saved = Matrix4x4f::identity;
    saved.SetTranslate(Vector3f(1, 2, 3));
    Device().SetWorldMatrix(saved);
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetTranslate(Vector3f(5, 6, 7));
    const uint32_t positions = 1u << kShaderChannelPosition;

    struct Case
    {
        // -1 draws all sub-meshes. An index past the end, such as 9, draws the last one.
        int32_t subMesh;
        // Bit 4 turns on the odd negative scale state; the values 0 and 1 leave it off.
        uint32_t transformType;
        // Index counts of the sub-meshes drawn.
        std::vector<uint32_t> drawn;
    };
    // The mesh has two sub-meshes with 6 and 3 indices, so the counts show which of them were
    // drawn and in what order.
    const Case cases[] = {{-1, 4, {6, 3}}, {1, 1, {3}}, {0, 0, {6}}, {9, 1, {3}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "sub-mesh " << c.subMesh);
        Device().ClearLoggedCalls();
        DrawMeshWithMatrix(positions, *mesh, c.subMesh, matrix, c.transformType);
        std::vector<std::string> sequence;
        std::vector<uint32_t> drawn;
        for (const GfxDeviceCall& call : Device().GetLoggedCalls())
        {
            // Recognises the temporary matrix by its translation 5, 6, 7 at the end of the logged
            // line. Any other matrix is labelled as the saved one; the memcmp at the end of the
            // loop checks its real value.
            if (call.op == GfxDeviceOp::kSetWorldMatrix)
                sequence.push_back(std::strstr(call.line.c_str(), " 5 6 7 1]") ? "world M" : "world saved");
            else if (call.op == GfxDeviceOp::kSetOddNegativeScale)
                sequence.push_back(call.line.c_str());
            else if (call.op == GfxDeviceOp::kDrawBuffers)
            {
                sequence.push_back("draw");
                drawn.push_back(DrawnIndexCount(call.line.c_str()));
            }
        }
        // The matrix and the scale state must both be set before the first draw, and the old
        // matrix may return only after the last. Both are set once per call, not once per
        // sub-mesh, as the -1 case with its two draws shows.
        std::vector<std::string> expected = {"world M", c.transformType & 4 ? "SetOddNegativeScale true" : "SetOddNegativeScale false"};
        for (size_t i = 0; i < c.drawn.size(); ++i)
            expected.push_back("draw");
        expected.push_back("world saved");
        EXPECT_EQ(sequence, expected);
        EXPECT_EQ(drawn, c.drawn);
        // Compares the bytes, so the old matrix has to come back exactly and not merely within a
        // tolerance.
        EXPECT_EQ(std::memcmp(&Device().GetWorldMatrix(), &saved, sizeof(saved)), 0);
    }
}
} // namespace DrawUtilTests
