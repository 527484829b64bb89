// Immediate-mode drawing as scripts use it, read from the null device's
// recorded calls and draws: mode mapping, one open batch, the material-pass
// check, the vertices drawn, the matrix stacks, viewport rounding and clears.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/ImmediateModeGL.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Graphics/ScriptBindings/GLScriptBindings.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace ImmediateModeGLTests
{
// Drives immediate mode through the script bindings and ImmediateModeGL on the null device, then
// checks what the device recorded. The fixture's SetPass stands in for a material pass. A test
// then opens a batch, sends vertices and ends it, and reads the result back as log lines through
// Lines or as topology and vertex count through ImmediateDraws. The open batch, the last set pass
// and the matrix stacks are shared by the whole process, so SetUp and TearDown reset what they
// touch. Tests that loop over cases clear the log first, because both readers scan all of it.
class ImmediateModeGLTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        // A batch left open by an earlier test would swallow this test's first Begin, and matrices
        // left on the stacks would shift its depths.
        ImmediateModeGL::ResetForTests();
        // Lines and ImmediateDraws read logged calls, so with logging off every expected draw
        // would be absent.
        device().SetLogging(true);
    }
    void TearDown() override
    {
        ImmediateModeGL::ResetForTests();
        // Without this the next test would inherit a valid pass, and the case that expects End to
        // refuse would draw instead.
        SetLastSetPass(0, -1);
        // The shaders are unbound before the program is destroyed, so the device isn't left with a
        // bound program that no longer exists.
        device().SetShadersThreadable(nullptr, nullptr, nullptr);
        if (m_FragmentProgram)
            device().DestroyGpuProgram(m_FragmentProgram);
    }
    // A pass set by a material: its channels, and a fragment program bound.
    void SetPass(int32_t channels)
    {
        // The channels given here come back as the last number of the "ImmediateBegin" line.
        SetLastSetPass(1, channels);
        // Made on the first call and reused by later ones in the same test; TearDown destroys it.
        if (!m_FragmentProgram)
            m_FragmentProgram = device().CreateGpuProgram(1, "immediate", nullptr);
        // Zero-initialised, so each stage other than the fragment stage is null.
        GpuProgram* programs[kShaderTypeCount] = {};
        programs[kShaderFragment] = m_FragmentProgram;
        device().SetShadersThreadable(programs, nullptr, nullptr);
    }
    // The immediate draws: the chunk's topology and vertex count of each.
    std::vector<std::pair<int32_t, uint32_t>> ImmediateDraws()
    {
        // The log supplies only the number of draws. Mode and vertex count are read from the
        // dynamic buffer at the time of this call, so with two draws in the log both entries would
        // carry the same values. Callers therefore keep to one drawn batch per cleared log.
        std::vector<std::pair<int32_t, uint32_t>> draws;
        const DynamicVBO& vbo = device().GetDynamicVBO();
        for (const GfxDeviceCall& call : device().GetLoggedCalls())
            if (call.op == GfxDeviceOp::kDrawBuffers)
                draws.emplace_back(vbo.renderMode, vbo.actualVertices);
        return draws;
    }
    // Null until SetPass is first called, which is why TearDown checks it.
    GpuProgram* m_FragmentProgram = nullptr;
    std::vector<std::string> Lines(GfxDeviceOp op)
    {
        // Full text of the calls of one kind, in the order they were logged.
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : device().GetLoggedCalls())
            if (call.op == op)
                lines.push_back(call.line.c_str());
        return lines;
    }
};

// Sixteen consecutive values starting at the seed. Seeds 100 and 150 give 100 to 115 and 150 to
// 165, so matrices from different seeds differ in each element and a mix-up can't pass unnoticed.
Matrix4x4f ImmediateTestMatrix(float seed)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = seed + static_cast<float>(i);
    return m;
}

// Compares exactly, without a tolerance: the matrices checked are stored and handed back, or built
// from the same inputs, so rounding is no excuse for a difference.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

TEST_F(ImmediateModeGLTest, ValidModesStartTheirKindWithThePassChannelsAndInvalidOnesStartNothing)
{
    SetPass(5);
    struct Case
    {
        int32_t mode;
        int32_t kind; // -1: invalid
    };
    // Script modes and device kinds are numbered differently: 7 becomes 2 and 1 becomes 3. The
    // gaps 0, 3 and 6 are tried as well as the values just outside the range, -1 and 8.
    const Case cases[] = {{1, 3}, {2, 4}, {4, 0}, {5, 1}, {7, 2}, {0, -1}, {3, -1}, {6, -1}, {8, -1}, {-1, -1}};
    for (const Case& c : cases)
    {
        // Leaves only this case's begin in the log, so the count below is 0 or 1.
        device().ClearLog();
        const bool started = ImmediateModeGL::Begin(c.mode);
        EXPECT_EQ(started, c.kind >= 0) << c.mode;
        EXPECT_EQ(ImmediateModeGL::IsBatchOpen(), c.kind >= 0) << c.mode;
        const std::vector<std::string> begins = Lines(GfxDeviceOp::kImmediateBegin);
        if (c.kind >= 0)
        {
            ASSERT_EQ(begins.size(), 1u) << c.mode;
            // For mode 7 the line is "ImmediateBegin 2 5": the mapped kind, then the channels
            // passed to SetPass.
            EXPECT_EQ(begins[0], "ImmediateBegin " + std::to_string(c.kind) + " 5");
        }
        else
            EXPECT_TRUE(begins.empty()) << c.mode;
        // Closes the batch so that the next Begin isn't taken for a second one. After a rejected
        // mode there is no batch and the call does nothing.
        ImmediateModeGL::End();
    }
}

TEST_F(ImmediateModeGLTest, ASecondBeginKeepsTheFirstBatchAndSixQuadVerticesDrawOneQuad)
{
    SetPass(1);
    ASSERT_TRUE(ImmediateModeGL::Begin(ImmediateModeGL::kModeQuads));
    // Returns true although a batch is already open, but the line mode is dropped: the log holds
    // one begin and the draw below is still made of triangles.
    ASSERT_TRUE(ImmediateModeGL::Begin(ImmediateModeGL::kModeLines));
    // Colour and texture coordinate are current values that each following vertex picks up, so
    // they are set once, ahead of the loop.
    GLBindings::ImmediateColor(0.5f, 0.25f, 0, 1);
    GLBindings::MultiTexCoord3(0, 0.75f, 1, 0);
    for (int i = 0; i < 6; ++i)
        GLBindings::Vertex3(static_cast<float>(i), 0, 0);
    GLBindings::End();
    EXPECT_FALSE(ImmediateModeGL::IsBatchOpen());
    EXPECT_EQ(Lines(GfxDeviceOp::kImmediateBegin).size(), 1u);
    // The device draws no quads: one quad's two triangles, the last two vertices left out.
    EXPECT_EQ(ImmediateDraws(), (std::vector<std::pair<int32_t, uint32_t>>{{kPrimitiveTriangles, 6}}));
    // Six vertices hold one whole quad (6 / 4 = 1), and its two triangles take 2 * 3 = 6 indices.
    // The vertex count of 6 above still includes the two that no index uses.
    EXPECT_EQ(device().GetDynamicVBO().actualIndices, 6u);
    const std::vector<std::string> vertices = Lines(GfxDeviceOp::kImmediateVertex);
    ASSERT_EQ(vertices.size(), 6u);
    // The position 5 0 0 leads the line; the colour 0.5 0.25 0 1 and the coordinate 0.75 1 0 set
    // before the loop close it.
    EXPECT_EQ(vertices[5], "ImmediateVertex 5 0 0 0 0 0 0.5 0.25 0 1 0.75 1 0");

    // The next batch starts from the default attributes again.
    device().ClearLog();
    ASSERT_TRUE(ImmediateModeGL::Begin(ImmediateModeGL::kModeTriangles));
    GLBindings::Vertex3(0, 0, 0);
    ImmediateModeGL::End();
    // The defaults are white and a zero coordinate. One vertex is too few for a triangle, but it
    // is logged when it is sent, before End decides whether to draw.
    EXPECT_EQ(Lines(GfxDeviceOp::kImmediateVertex), std::vector<std::string>{"ImmediateVertex 0 0 0 0 0 0 1 1 1 1 0 0 0"});
}

TEST_F(ImmediateModeGLTest, EndWithoutAMaterialPassLogsDrawsNothingAndClosesTheBatch)
{
    ScopedLogCapture capture;
    ImmediateModeGL::End(); // no batch: nothing
    EXPECT_EQ(capture.Count(), 0u);
    // Begin succeeds with no pass set; the pass is checked only in End.
    ASSERT_TRUE(ImmediateModeGL::Begin(ImmediateModeGL::kModeTriangles));
    for (int i = 0; i < 3; ++i)
        GLBindings::Vertex3(0, 0, 0);
    ImmediateModeGL::End();
    EXPECT_FALSE(ImmediateModeGL::IsBatchOpen());
    EXPECT_TRUE(ImmediateDraws().empty());
    GLBindings::Vertex3(1, 1, 1); // no batch: reaches nothing
    // The three vertices of the batch, without the stray fourth.
    EXPECT_EQ(Lines(GfxDeviceOp::kImmediateVertex).size(), 3u);
    // One message in all: neither the first End nor the stray vertex logs anything.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "GL.End requires material.SetPass before!");
    EXPECT_EQ(capture.Entry(0).logType, LogType::Error);

    // The batch was released: a pass set now draws a fresh one.
    SetPass(1);
    ASSERT_TRUE(ImmediateModeGL::Begin(ImmediateModeGL::kModeLines));
    GLBindings::Vertex3(0, 0, 0);
    GLBindings::Vertex3(1, 0, 0);
    ImmediateModeGL::End();
    // The log was not cleared, so a single entry also confirms that the refused batch left no draw
    // behind.
    EXPECT_EQ(ImmediateDraws(), (std::vector<std::pair<int32_t, uint32_t>>{{kPrimitiveLines, 2}}));
}

TEST_F(ImmediateModeGLTest, EachKindDrawsItsVerticesOnlyWhenTheyMakeAPrimitive)
{
    SetPass(1);
    struct Case
    {
        int32_t mode;
        int32_t vertices;
        int32_t kind;
        bool drawn;
    };
    // A strip of 1 vertex, a quad of 3 and an empty line strip fall short of one primitive and
    // draw nothing. Counts with a remainder are not cut down: 7 triangle vertices make two
    // triangles with one over and 3 line vertices one line with one over, yet 7 and 3 are
    // reported.
    const Case cases[] = {
        {4, 7, kPrimitiveTriangles, true}, {5, 1, kPrimitiveTriangleStrip, false}, {5, 5, kPrimitiveTriangleStrip, true},
        {7, 3, kPrimitiveQuads, false},    {1, 3, kPrimitiveLines, true},          {2, 0, kPrimitiveLineStrip, false},
        {2, 4, kPrimitiveLineStrip, true},
    };
    for (const Case& c : cases)
    {
        // ImmediateDraws has to see this case's draw alone.
        device().ClearLog();
        ASSERT_TRUE(ImmediateModeGL::Begin(c.mode));
        for (int32_t i = 0; i < c.vertices; ++i)
            GLBindings::Vertex3(0, 0, 0);
        ImmediateModeGL::End();
        const std::vector<std::pair<int32_t, uint32_t>> draws = ImmediateDraws();
        // Fatal on a mismatch, because draws[0] is read next.
        ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u) << c.mode << " " << c.vertices;
        if (c.drawn)
        {
            EXPECT_EQ(draws[0], (std::pair<int32_t, uint32_t>{c.kind, static_cast<uint32_t>(c.vertices)})) << c.mode;
        }
    }
}

TEST_F(ImmediateModeGLTest, TheSixteenthPushLogsOnceAndPopsRestoreFifteenLevels)
{
    ScopedLogCapture capture;
    GfxDevice& gfx = GetGfxDevice();
    // A stack starts at depth 1, so fifteen pushes reach kMaxDepth and the sixteenth, at level 15,
    // is refused.
    for (int level = 0; level < 16; ++level)
    {
        // The offset of 50 keeps view and world apart at every level, so restoring one into the
        // other would show.
        gfx.SetViewMatrix(ImmediateTestMatrix(100.0f * level + 50.0f));
        gfx.SetWorldMatrix(ImmediateTestMatrix(100.0f * level));
        GLBindings::PushMatrix();
    }
    // The refused push covers several stacks but reports the full depth once.
    EXPECT_EQ(capture.CountContaining("Matrix stack full depth reached"), 1u);
    EXPECT_EQ(capture.Count(), 1u);
    EXPECT_EQ(ImmediateModeGL::GetMatrixStack(0).GetDepth(), MatrixStack::kMaxDepth);
    // Level 15 was never stored, so the first pop brings back level 14 and the fifteenth level 0.
    for (int level = 14; level >= 0; --level)
    {
        GLBindings::PopMatrix();
        EXPECT_TRUE(SameMatrix(gfx.GetWorldMatrix(), ImmediateTestMatrix(100.0f * level))) << level;
        EXPECT_TRUE(SameMatrix(gfx.GetViewMatrix(), ImmediateTestMatrix(100.0f * level + 50.0f))) << level;
    }
    // The fifteen pops are all within range and add no message.
    EXPECT_EQ(capture.Count(), 1u);
    // At depth 1 a pop logs and sets the matrices of the first push again.
    GLBindings::PopMatrix();
    EXPECT_EQ(capture.CountContaining("Matrix stack empty"), 1u);
    EXPECT_TRUE(SameMatrix(gfx.GetWorldMatrix(), ImmediateTestMatrix(0)));
}

TEST_F(ImmediateModeGLTest, APopOnFreshStacksLogsAndSetsIdentities)
{
    ScopedLogCapture capture;
    GfxDevice& gfx = GetGfxDevice();
    // None of the three starts as identity, so the identities checked below can only come from the
    // pop.
    gfx.SetProjectionMatrix(ImmediateTestMatrix(3));
    gfx.SetViewMatrix(ImmediateTestMatrix(2));
    gfx.SetWorldMatrix(ImmediateTestMatrix(1));
    GLBindings::PopMatrix();
    // One message for the whole pop, not one for each stack.
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Matrix stack empty");
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(SameMatrix(gfx.GetWorldMatrix(), identity));
    EXPECT_TRUE(SameMatrix(gfx.GetViewMatrix(), identity));
    EXPECT_TRUE(SameMatrix(gfx.GetProjectionMatrix(), identity));
}

TEST_F(ImmediateModeGLTest, LoadOrthoSetsProjectionAndViewAndKeepsTheWorld)
{
    GfxDevice& gfx = GetGfxDevice();
    // A world matrix that isn't identity shows whether LoadOrtho leaves it alone while it replaces
    // the view.
    gfx.SetWorldMatrix(ImmediateTestMatrix(7));
    GLBindings::LoadOrtho();
    Matrix4x4f ortho;
    // The unit square with planes at -1 and 100; the exact comparison below needs these same six
    // values.
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(SameMatrix(gfx.GetProjectionMatrix(), ortho));
    EXPECT_TRUE(SameMatrix(gfx.GetViewMatrix(), identity));
    EXPECT_TRUE(SameMatrix(gfx.GetWorldMatrix(), ImmediateTestMatrix(7)));
}

TEST_F(ImmediateModeGLTest, ViewportRoundsTheEndsAndHoldsUnrepresentableValues)
{
    struct Case
    {
        Rectf rect;
        RectInt expected;
    };
    const float nan = std::nanf("");
    // Both ends are rounded and the size is their difference, so equal sizes can differ in pixels.
    // In the second case x runs from 1.6 to 4.9, rounded 2 to 5, width 3, while y runs from 2.4 to
    // 5.7, rounded 2 to 6, height 4. A NaN gives 0. In the last case the ends lie outside the
    // integer range, and the width is held at INT32_MAX instead of wrapping.
    const Case cases[] = {
        {{0.5f, 0, 10.4f, 5}, {1, 0, 10, 5}},
        {{1.6f, 2.4f, 3.3f, 3.3f}, {2, 2, 3, 4}},
        {{-0.4f, -2.6f, 1, 1}, {0, -3, 1, 2}}, // the far ends truncate toward zero
        {{nan, 0, nan, 4}, {0, 0, 0, 4}},
        {{-1e30f, 0, 2e30f, 1}, {INT32_MIN, 0, INT32_MAX, 1}},
    };
    for (const Case& c : cases)
    {
        GLBindings::Viewport_Injected(c.rect);
        EXPECT_EQ(device().GetViewport(), c.expected) << c.rect.x << " " << c.rect.width;
    }
    // The first entry belongs to the first case: 0.5 rounds up to 1, the far end 10.9 to 11, and
    // the width is 11 - 1 = 10.
    EXPECT_EQ(Lines(GfxDeviceOp::kSetViewport)[0], "SetViewport 1 0 10 5");
}

TEST_F(ImmediateModeGLTest, ClearSetsColourOrDepthAndStencilBitsWithStencilZero)
{
    const ColorRGBAf background(0.25f, 0.5f, 0.75f, 1);
    // The first flag selects depth and stencil, the second colour. Colour alone gives bits 1,
    // depth with stencil 6, both together 7. The colour is passed on even when its bit is off, and
    // each line ends with depth 1 and stencil 0.
    GLBindings::GLClear_Injected(false, true, background, 1.0f);
    GLBindings::GLClear_Injected(true, false, background, 1.0f);
    GLBindings::GLClear_Injected(true, true, background, 1.0f);
    EXPECT_EQ(Lines(GfxDeviceOp::kClear),
              (std::vector<std::string>{"Clear 1 0.25 0.5 0.75 1 1 0", "Clear 6 0.25 0.5 0.75 1 1 0", "Clear 7 0.25 0.5 0.75 1 1 0"}));
}

TEST(GraphicsBindingsTest, InstancedDrawsTakeAtMost1023Instances)
{
    EXPECT_EQ(GraphicsBindings::Internal_GetMaxDrawMeshInstanceCount(), 1023);
}
TEST(MatrixStackTest, PopsReturnThePushedMatricesInReverseAndTheEndsAreRefused)
{
    MatrixStack stack;
    Matrix4x4f identity;
    identity.SetIdentity();
    EXPECT_TRUE(SameMatrix(stack.GetTop(), identity));
    // The bottom level can't be popped, so a fresh stack refuses at once.
    EXPECT_FALSE(stack.Pop());
    EXPECT_TRUE(stack.Push(ImmediateTestMatrix(1)));
    EXPECT_TRUE(stack.Push(ImmediateTestMatrix(2)));
    EXPECT_TRUE(stack.Pop());
    // After a pop the top is the matrix given to the push being undone, not the one beneath it:
    // undoing the push of 2 yields 2, and the next pop yields 1.
    EXPECT_TRUE(SameMatrix(stack.GetTop(), ImmediateTestMatrix(2)));
    EXPECT_TRUE(stack.Pop());
    EXPECT_TRUE(SameMatrix(stack.GetTop(), ImmediateTestMatrix(1)));
    // The two pops brought the depth back to 1, so exactly fifteen more pushes fit.
    for (int32_t i = 0; i < 15; ++i)
        EXPECT_TRUE(stack.Push(ImmediateTestMatrix(float(i)))) << i;
    EXPECT_FALSE(stack.Push(ImmediateTestMatrix(99)));
    // The refused push leaves the depth as it was.
    EXPECT_EQ(stack.GetDepth(), MatrixStack::kMaxDepth);
}

TEST_F(ImmediateModeGLTest, PushAndPopKeepTheSixStereoMatricesInStepAndPopSetsProjectionViewWorld)
{
    GfxDevice& gfx = GetGfxDevice();
    gfx.SetStereoActive(true);
    // The device's numbers for the three stereo matrices. The stereo stacks are indexed 0 to 2
    // instead, so stack k belongs to kinds[k].
    const int32_t kinds[] = {0, 1, 4};
    for (int32_t eye = 0; eye < 2; ++eye)
        for (int32_t kind : kinds)
            gfx.SetStereoMatrix(eye, kind, ImmediateTestMatrix(float(10 * eye + kind)));
    GLBindings::PushMatrix();
    for (int32_t eye = 0; eye < 2; ++eye)
        for (int32_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ(ImmediateModeGL::GetStereoMatrixStack(eye, k).GetDepth(), 2);
            // Overwritten after the push, so the values checked later must have been set by the
            // pop.
            gfx.SetStereoMatrix(eye, kinds[k], ImmediateTestMatrix(500));
        }
    // Drops the setup's own calls, leaving only those made by the pop for the order check.
    device().ClearLog();
    GLBindings::PopMatrix();
    for (int32_t eye = 0; eye < 2; ++eye)
        for (int32_t kind : kinds)
        {
            Matrix4x4f restored;
            gfx.GetStereoMatrix(eye, kind, restored);
            EXPECT_TRUE(SameMatrix(restored, ImmediateTestMatrix(float(10 * eye + kind)))) << eye << " " << kind;
        }
    std::vector<GfxDeviceOp> order;
    for (const GfxDeviceCall& call : device().GetLoggedCalls())
        if (call.op == GfxDeviceOp::kSetProjectionMatrix || call.op == GfxDeviceOp::kSetViewMatrix || call.op == GfxDeviceOp::kSetWorldMatrix)
            order.push_back(call.op);
    EXPECT_EQ(order, (std::vector<GfxDeviceOp>{GfxDeviceOp::kSetProjectionMatrix, GfxDeviceOp::kSetViewMatrix, GfxDeviceOp::kSetWorldMatrix}));
    // This fixture's SetUp and TearDown don't touch the stereo flag, so the test turns it off
    // itself.
    gfx.SetStereoActive(false);
}

TEST_F(ImmediateModeGLTest, LoadOrthoMapsTheUnitSquareAndFarPlaneAndSetsTheStereoProjections)
{
    GfxDevice& gfx = GetGfxDevice();
    gfx.SetStereoActive(true);
    GLBindings::LoadOrtho();
    const Matrix4x4f& projection = gfx.GetProjectionMatrix();
    // One row of the projection times the point (x, y, z, 1), that is, one clip coordinate before
    // the divide.
    const auto clip = [&](float x, float y, float z, int row) {
        return projection.Get(row, 0) * x + projection.Get(row, 1) * y + projection.Get(row, 2) * z + projection.Get(row, 3);
    };
    // The middle of the unit square lands on the middle of clip space: 2 * 0.5 - 1 = 0 on both
    // axes.
    EXPECT_NEAR(clip(0.5f, 0.5f, 0.0f, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(clip(0.5f, 0.5f, 0.0f, 1), 0.0f, 1e-6f);
    // View space looks down -z: a vertex at z = 100 (distance -100) is on the far plane.
    EXPECT_NEAR(std::fabs(clip(0.0f, 0.0f, -100.0f, 2) / clip(0.0f, 0.0f, -100.0f, 3)), 1.0f, 1e-5f);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f stereo;
        gfx.GetStereoMatrix(eye, 0, stereo);
        EXPECT_TRUE(SameMatrix(stereo, projection)) << eye;
        // Kind 0 takes the projection, while the other two are reset to identity for both eyes.
        for (int32_t kind : {1, 4})
        {
            gfx.GetStereoMatrix(eye, kind, stereo);
            EXPECT_TRUE(SameMatrix(stereo, identity)) << eye << " " << kind;
        }
    }
    gfx.SetStereoActive(false);
}

} // namespace ImmediateModeGLTests
