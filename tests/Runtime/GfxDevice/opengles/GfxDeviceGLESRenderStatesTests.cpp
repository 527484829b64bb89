// The OpenGL ES device's render states, counted on the recording GL: what
// reaches GL when a state is set, and what a repeat leaves out.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/FakeGL.h"

namespace gles_fake_device
{
// Drives a GfxDeviceGLES over a GL that records its calls as text, and compares that text with the
// exact list each state change should cause. State objects come from the device's Create functions
// and go back in through its Set functions, so the tests see both the object cache and the filter
// that drops unchanged GL state. Clearing the recording between steps ties each list to the steps
// just before it. The order of steps inside a test matters, because every expectation builds on
// the state that earlier calls left in the device.
class GfxDeviceGLESRenderStatesTest : public GfxDeviceGLESFakeTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESFakeTest::SetUp();
        // A fatal failure in SetUp keeps googletest from running the test body, so Device() is not
        // reached with a null pointer.
        ASSERT_NE(Create(), nullptr);
        // Creating the device may record calls of its own; dropping them lets a test compare its
        // first list exactly.
        m_Fake.ClearCalls();
    }
    // Not to be called between Destroy() and the next successful Create(), since it dereferences
    // m_Device.
    GfxDeviceGLES& Device() { return *m_Device; }
};

// Colour and alpha share the same factors and both add, which is why the expected
// glBlendFuncSeparate calls repeat their pair, as in 770, 771, 770, 771.
BlendTargetDesc RenderStateTestTarget(uint8_t mask, uint8_t src, uint8_t dst)
{
    return BlendTargetDesc{mask, src, dst, src, dst, kBlendOpAdd, kBlendOpAdd};
}

TEST_F(GfxDeviceGLESRenderStatesTest, ABlendStateIsSentOnceAndTarget0WithoutWritesIsTheDefault)
{
    BlendStateDesc alpha;
    alpha.renderTarget[0] = RenderStateTestTarget(kColorWriteAll, kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    const CachedBlendState* state = Device().CreateBlendState(alpha);
    // An equal description yields the same pointer, so states can be compared by address.
    EXPECT_EQ(Device().CreateBlendState(alpha), state);
    Device().SetBlendState(state);
    // 3042 is GL_BLEND, 770 and 771 are GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, 32774 is
    // GL_FUNC_ADD. Colour and alpha use the same operation, so the plain glBlendEquation is
    // enough.
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glColorMask(1, 1, 1, 1)", "glEnable(3042)", "glBlendFuncSeparate(770, 771, 770, 771)",
                                                        "glBlendEquation(32774)"}));
    m_Fake.ClearCalls();
    Device().SetBlendState(state);
    EXPECT_TRUE(m_Fake.Calls().empty());

    // Whatever else it asks, a state writing nothing to target 0 is the default one.
    BlendStateDesc silent = alpha;
    silent.renderTarget[0].writeMask = 0;
    Device().SetBlendState(Device().CreateBlendState(silent));
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glColorMask(0, 0, 0, 0)", "glDisable(3042)"}));
    m_Fake.ClearCalls();
    // Another source factor makes a different description, but with the write mask still 0 it ends
    // in the default state that is already set, so nothing is sent.
    silent.renderTarget[0].srcBlend = kBlendOne;
    Device().SetBlendState(Device().CreateBlendState(silent));
    EXPECT_TRUE(m_Fake.Calls().empty());
}

TEST_F(GfxDeviceGLESRenderStatesTest, ATargetWithoutColourStorageWritesNoColour)
{
    RenderSurfaceDesc size;
    size.width = size.height = 4;
    RenderSurfaceGLES* color = Device().CreateDummySurface(true, size);
    RenderTargetSetup setup;
    InitRenderTargetSetup(setup, color, nullptr);
    Device().SetRenderTargets(setup);
    BlendStateDesc alpha;
    alpha.renderTarget[0] = RenderStateTestTarget(kColorWriteAll, kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    Device().SetBlendState(Device().CreateBlendState(alpha));
    // The state asks for all four channels, yet the mask goes out as zero because of the bound
    // target; the blend factors are still sent as asked.
    EXPECT_EQ(m_Fake.CallsTo("glColorMask"), (std::vector<std::string>{"glColorMask(0, 0, 0, 0)"}));
    EXPECT_EQ(m_Fake.CallsTo("glBlendFuncSeparate"), (std::vector<std::string>{"glBlendFuncSeparate(770, 771, 770, 771)"}));
    // Moves the device off the dummy surface first, so that the surface being destroyed is not the
    // active target.
    Device().SetBackBufferActive();
    Device().DestroyRenderSurface(color);
}

TEST_F(GfxDeviceGLESRenderStatesTest, SeparateBlendingSendsOnlyTheTargetsThatDiffer)
{
    // Per-target blending needs OpenGL ES 3.2.
    Destroy();
    // Set between Destroy() and Create(), so that the new device is made with this API rather than
    // the one SetUp used.
    gRecordingShellAPI = 7;
    ASSERT_NE(Create(), nullptr);
    m_Fake.ClearCalls();
    BlendStateDesc first;
    first.separateMRTBlend = 1;
    first.renderTarget[0] = RenderStateTestTarget(kColorWriteAll, kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    first.renderTarget[1] = RenderStateTestTarget(kColorWriteAll, kBlendOne, kBlendOne);
    Device().SetBlendState(Device().CreateBlendState(first));
    // Two targets are described but one indexed call goes out, for target 0.
    EXPECT_EQ(m_Fake.CountCalls("glBlendFuncSeparatei"), 1u);

    // Target 1 is not drawn to: a change there sends nothing.
    BlendStateDesc second = first;
    second.renderTarget[1].dstBlend = kBlendZero;
    m_Fake.ClearCalls();
    Device().SetBlendState(Device().CreateBlendState(second));
    EXPECT_TRUE(m_Fake.Calls().empty());

    BlendStateDesc third = second;
    third.renderTarget[0].writeMask = 0x8;
    third.renderTarget[0].blendOp = kBlendOpSub;
    m_Fake.ClearCalls();
    Device().SetBlendState(Device().CreateBlendState(third));
    // Mask 0x8 comes out as red alone. Just the colour operation changed, so the equation is sent
    // as 32778 (GL_FUNC_SUBTRACT) for colour and 32774 (GL_FUNC_ADD) for alpha, and the unchanged
    // factors are left out.
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glColorMaski(0, 1, 0, 0, 0)", "glBlendEquationSeparatei(0, 32778, 32774)"}));
}

TEST_F(GfxDeviceGLESRenderStatesTest, DepthAndStencilStatesSendOnlyTheirChanges)
{
    DepthStateDesc less;
    less.depthWrite = 1;
    less.depthFunc = kFuncLess;
    Device().SetDepthState(Device().CreateDepthState(less));
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glDepthFunc(513)", "glDepthMask(1)"}));
    m_Fake.ClearCalls();
    Device().SetDepthState(Device().CreateDepthState(less));
    DepthStateDesc lessEqual = less;
    lessEqual.depthFunc = kFuncLessEqual;
    Device().SetDepthState(Device().CreateDepthState(lessEqual));
    // This list covers two sets: the repeated state adds nothing, and the second differs in its
    // function alone, so 515 (GL_LEQUAL) goes out without another glDepthMask.
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glDepthFunc(515)"}));

    StencilStateDesc stencil;
    stencil.stencilEnable = 1;
    stencil.readMask = stencil.writeMask = 0xFF;
    stencil.stencilFuncFront = stencil.stencilFuncBack = kFuncEqual;
    const CachedStencilState* object = Device().CreateStencilState(stencil);
    Device().SetStencilState(object, 1);
    m_Fake.ClearCalls();
    Device().SetStencilState(object, 1);
    EXPECT_TRUE(m_Fake.Calls().empty());
    // The reference value is passed beside the state object, not stored in it. The same object
    // with a new reference therefore sends the function again, once for front faces and once for
    // back faces.
    Device().SetStencilState(object, 2);
    EXPECT_EQ(m_Fake.CountCalls("glStencilFuncSeparate"), 2u);
}

TEST_F(GfxDeviceGLESRenderStatesTest, ForcedCullingAndDepthBiasVaryTheRasterState)
{
    RasterStateDesc back;
    back.cullMode = kCullBack;
    back.depthClip = 1;
    const CachedRasterState* state = Device().CreateRasterState(back);
    Device().SetRasterState(state);
    m_Fake.ClearCalls();
    // A zero global bias leaves the state as it is.
    Device().SetGlobalDepthBias(0.0f, 0.0f);
    Device().SetRasterState(state);
    EXPECT_TRUE(m_Fake.Calls().empty());

    // Forcing a cull mode acts at once on the state already set, without another SetRasterState;
    // 2884 is GL_CULL_FACE.
    Device().SetForceCullMode(kCullOff);
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glDisable(2884)"}));
    m_Fake.ClearCalls();
    // -1 lifts the override, and the state's own back-face culling (1029, GL_BACK) returns.
    Device().SetForceCullMode(-1);
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glCullFace(1029)", "glEnable(2884)"}));

    m_Fake.ClearCalls();
    Device().SetGlobalDepthBias(1.0f, 2.0f);
    Device().SetRasterState(state);
    // glPolygonOffset takes the factor first and the units second, so the arguments 1 and 2 arrive
    // swapped: the first is the units, the second the factor. 32823 is GL_POLYGON_OFFSET_FILL.
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glPolygonOffset(2, 1)", "glEnable(32823)"}));
    // The global bias does not touch the cached object: the unbiased description still finds the
    // same pointer.
    EXPECT_EQ(Device().CreateRasterState(back), state);
}

TEST_F(GfxDeviceGLESRenderStatesTest, FrontFaceFollowsFlipAndOddNegativeScale)
{
    // One of the two flips alone gives 2305 (GL_CCW); adding the other below returns to 2304
    // (GL_CW).
    Device().SetUserBackfaceMode(true);
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glFrontFace(2305)"}));
    m_Fake.ClearCalls();
    // Both set: they cancel out.
    Device().SetOddNegativeScale(true);
    // The repeat must add no second glFrontFace to the list.
    Device().SetOddNegativeScale(true);
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glFrontFace(2304)"}));
}

TEST_F(GfxDeviceGLESRenderStatesTest, SRGBWritesNeedSRGBFramebuffers)
{
    GetGraphicsCaps().hasSRGBReadWrite = false;
    Device().SetSRGBWrite(true);
    // Without the capability the request is dropped altogether: the getter stays false too, not
    // just the GL state.
    EXPECT_FALSE(Device().GetSRGBWrite());
    EXPECT_EQ(m_Fake.CountCalls("glEnable"), 0u);

    GetGraphicsCaps().hasSRGBReadWrite = true;
    GetGraphicsCapsGLES().hasSRGBWriteControl = true;
    Device().SetSRGBWrite(true);
    EXPECT_TRUE(Device().GetSRGBWrite());
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glEnable(36281)"}));
}

TEST_F(GfxDeviceGLESRenderStatesTest, MatricesViewportAndScissor)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Device().SetStereoActive(true);
    // Emptied first, so that the view bit checked below can only come from SetViewMatrix.
    Device().ClearBuiltinParamsDirtyMask();
    Device().SetViewMatrix(view);
    EXPECT_NE(Device().GetBuiltinParamsDirtyMask() & kBuiltinDirtyView, 0u);
    Matrix4x4f rightEye;
    Device().GetStereoMatrix(1, kStereoMatrixView, rightEye);
    // With stereo active, the matrix just set is also what eye 1 reports; row 0, column 3 holds
    // the x translation, 1.
    EXPECT_EQ(rightEye.Get(0, 3), 1.0f);
    Device().SetStereoActive(false);

    // With the target bound, viewport and scissor go out at once.
    Device().GetFrameBuffer()->PrepareForRender(false);
    m_Fake.ClearCalls();
    Device().SetViewport(RectInt(1, 2, 30, 40));
    Device().SetScissorRect(RectInt(0, 0, 8, 8));
    Device().SetScissorRect(RectInt(0, 0, 4, 4));
    Device().DisableScissor();
    Device().DisableScissor();
    // Seven words of state for six calls would be too many: the second rectangle needs no new
    // glEnable(3089), and the second DisableScissor() sends nothing.
    EXPECT_EQ(m_Fake.Calls(), (std::vector<std::string>{"glViewport(1, 2, 30, 40)", "glEnable(3089)", "glScissor(0, 0, 8, 8)",
                                                        "glScissor(0, 0, 4, 4)", "glDisable(3089)"}));
    EXPECT_EQ(Device().GetViewport(), RectInt(1, 2, 30, 40));
    // Disabling the scissor keeps the last rectangle, so it can still be queried.
    EXPECT_EQ(Device().GetScissorRect(), RectInt(0, 0, 4, 4));
    EXPECT_FALSE(Device().IsScissorEnabled());
}
} // namespace gles_fake_device
