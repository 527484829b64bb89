// Clearing the region in use: when the device clears (under a scissor it
// gets back as it was), when the clear shader draws its quad and with which
// pass, and what counts as covering the target at a mip level.
#include <sstream>
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/Graphics/RenderClear.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"
#include "tests/Support/BuiltinShaderFiles.h"

namespace RenderClearTesting
{
// Checks how the region in use is cleared by reading the call log of the test device. A test makes
// the mip-mapped target active, sets viewport, capabilities and stereo state, empties the log and
// clears. The lines written then show a device clear, perhaps under a scissor, or a quad drawn
// with the clear shader. The log must be emptied after the set-up calls, or they would be counted
// too. The VR stub replaces the coverage test with an answer of its own.
struct ClearDecidingVRDevice : IVRDevice
{
    bool covers = false;
    void BeforeSceneLoad() override {}
    // Returning true makes the value in out the answer, in place of the comparison of viewport and
    // target.
    bool DecidesClearCoverage(bool& out) const override
    {
        out = covers;
        return true;
    }
};

class RenderClearTest : public RenderTextureTest
{
protected:
    // The target's sides differ, so they shrink to 1 at different mip levels, the width at 8 and
    // the height at 7. The coverage cases rely on this.
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        RenderTextureDesc desc = Desc(256, 128);
        desc.flags |= kRenderTextureMipMap;
        m_Target = Make(desc);
        ASSERT_TRUE(m_Target->Create());
        RenderTexture::SetActive(m_Target, 0, -1, 0, 0);
    }
    // Puts shared state back here, because a failed assertion can end a test early. The eye mask
    // is not reset; the test that changes it does that itself.
    void TearDown() override
    {
        SetIVRDevice(nullptr);
        GetGraphicsCaps().clearsViewportOnly = false;
        GetGraphicsCaps().requiresShaderClears = false;
        Device().SetSinglePassStereo(0);
        // The clear shader's programs go while their device is still there.
        CleanupShaderDefaults();
        DestroyDefaultRuntimeShader();
        RenderTextureTest::TearDown();
        ForgetBuiltinErrorShaderForTests();
    }
    size_t Count(const char* prefix) { return Lines(prefix).size(); }
    // The render states each pass of the clear shader sets, applied directly.
    std::vector<std::string> PassStates(int32_t pass)
    {
        Shader* shader = GetClearShader();
        const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
        if (!form)
            return {};
        // Emptied so that the returned lines come from this Apply alone. They later serve as the
        // reference for what ClearWithShader logs.
        Device().ClearLog();
        form->GetSubShader(form->activeSubShader).GetPass(pass)->Apply(0, shader->GetDefaultProperties(), m_Context, nullptr, nullptr,
                                                                       nullptr, nullptr);
        return States();
    }
    // Groups the lines by kind, not by call order: blend, depth, then stencil. Two lists can
    // therefore be equal even if the kinds were set in a different order.
    std::vector<std::string> States()
    {
        std::vector<std::string> states;
        for (const char* prefix : {"SetBlendState", "SetDepthState", "SetStencilState"})
        {
            for (const std::string& line : Lines(prefix))
                states.push_back(line);
        }
        return states;
    }

    RenderTexture* m_Target = nullptr;
    ShaderPassContext m_Context;
};

TEST_F(RenderClearTest, TheViewportCoversTheTargetAtTheActiveMipLevel)
{
    // A level's size is the base size halved per level and held at 1: level 2 is 64 x 32, level 7
    // is 2 x 1, and at level 8 the height 128 >> 8 = 0 becomes 1. The viewport must also start at
    // the origin: x 1 with width 255 reaches the right edge but does not cover.
    const struct
    {
        int32_t mip;
        RectInt viewport;
        bool covers;
    } cases[] = {
        {0, {0, 0, 256, 128}, true},  {0, {0, 0, 255, 128}, false}, {0, {1, 0, 255, 128}, false}, {0, {0, 1, 256, 127}, false},
        {2, {0, 0, 64, 32}, true},    {2, {0, 0, 64, 31}, false},   {7, {0, 0, 2, 1}, true},     {8, {0, 0, 1, 1}, true},
        {8, {0, 0, 1, 2}, false},
    };
    for (const auto& c : cases)
    {
        RenderTexture::SetActive(m_Target, c.mip, -1, 0, 0);
        Device().SetViewport(c.viewport);
        EXPECT_EQ(ViewportCoversTarget(), c.covers) << "mip " << c.mip << " width " << c.viewport.width;
    }
    // The last case left level 8 active with a 1 x 2 viewport, which does not cover, so a true
    // answer below has to come from the VR device.
    ClearDecidingVRDevice vr;
    SetIVRDevice(&vr);
    for (const bool covers : {false, true})
    {
        vr.covers = covers;
        EXPECT_EQ(ViewportCoversTarget(), covers) << "a VR device that decides is asked";
    }
}

TEST_F(RenderClearTest, TheDeviceClearsWhenItCanClearExactlyTheRegionElseTheShaderDraws)
{
    ScopedBuiltinShaders shaders({{68, "Internal-Clear"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    const RectInt whole(0, 0, 256, 128), part(8, 8, 64, 32);
    // A whole-target device clears if the viewport covers the target; a viewport device can also
    // clear a part, held by a scissor. Required shader clears overrule this even for the whole
    // target. On a whole-target device, single-pass stereo with one eye active goes to the shader
    // too, but mask 1 without single-pass stereo changes nothing.
    const struct
    {
        const char* what;
        RectInt viewport;
        bool viewportOnly, shaderClears;
        int32_t stereoMode, eyeMask;
        bool deviceClears, scissored;
    } cases[] = {
        {"whole target", whole, false, false, 0, 3, true, false},
        {"part on a whole-target device", part, false, false, 0, 3, false, false},
        {"part on a viewport device", part, true, false, 0, 3, true, true},
        {"shader clears required", whole, true, true, 0, 3, false, false},
        {"single-pass stereo, both eyes", whole, false, false, 2, 3, true, false},
        {"single-pass stereo, one eye", whole, false, false, 2, 1, false, false},
        {"one eye without single-pass stereo", whole, false, false, 0, 1, true, false},
    };
    for (const auto& c : cases)
    {
        GetGraphicsCaps().clearsViewportOnly = c.viewportOnly;
        GetGraphicsCaps().requiresShaderClears = c.shaderClears;
        Device().SetSinglePassStereo(c.stereoMode);
        Device().SetStereoActiveEyeMask(c.eyeMask);
        // The target is made active before the viewport is set, so the case's rectangle is the one
        // in force during the clear.
        RenderTexture::SetActive(m_Target, 0, -1, 0, 0);
        Device().SetViewport(c.viewport);
        Device().ClearLog();
        ClearWithStereoSupport(7, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 3, m_Context);
        // The trailing space keeps the prefix to the Clear call itself. One of the two ways must
        // be taken in each case, not both and not neither.
        EXPECT_EQ(Count("Clear "), c.deviceClears ? 1u : 0u) << c.what;
        EXPECT_EQ(Count("ImmediateBegin"), c.deviceClears ? 0u : 1u) << c.what;
        EXPECT_EQ(Count("SetScissorRect"), c.scissored ? 1u : 0u) << c.what;
        if (c.deviceClears)
        {
            EXPECT_EQ(Lines("Clear ")[0], "Clear 7 0.25 0.5 0.75 1 1 3") << c.what;
        }
        // The stereo cases can leave one eye active, and TearDown resets the stereo mode but not
        // this mask.
        Device().SetStereoActiveEyeMask(3);
    }
}

TEST_F(RenderClearTest, AScissoredDeviceClearPutsThePreviousScissorBackExactly)
{
    GetGraphicsCaps().clearsViewportOnly = true;
    const RectInt viewport(8, 4, 64, 32), previous(1, 2, 30, 40);
    for (const bool scissorWasOn : {false, true})
    {
        if (scissorWasOn)
            Device().SetScissorRect(previous);
        else
            Device().DisableScissor();
        Device().SetViewport(viewport);
        // Emptied after the scissor was set up, so the first SetScissorRect line belongs to the
        // clear and not to the test.
        Device().ClearLog();
        ClearWithStereoSupport(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, m_Context);
        const std::vector<std::string> scissor = Lines("SetScissorRect");
        ASSERT_GE(scissor.size(), 1u) << scissorWasOn;
        EXPECT_EQ(scissor[0], "SetScissorRect 8 4 64 32") << "the clear is held to the viewport";
        EXPECT_EQ(Device().IsScissorEnabled(), scissorWasOn);
        if (scissorWasOn)
        {
            const RectInt now = Device().GetScissorRect();
            EXPECT_TRUE(now.x == previous.x && now.y == previous.y && now.width == previous.width && now.height == previous.height);
        }
        else
            EXPECT_EQ(Count("DisableScissor"), 1u);
    }
}

TEST_F(RenderClearTest, TheShaderClearAppliesThePassOfTheFlagsAndDrawsTheQuadBehindEverything)
{
    {
        // This has to run before the built-in shaders are set up below, while there is no clear
        // shader to find.
        ClearWithShader(7, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), m_Context);
        EXPECT_EQ(Count("ImmediateBegin"), 0u) << "without the clear shader nothing is drawn";
    }
    ScopedBuiltinShaders shaders({{68, "Internal-Clear"}});
    ASSERT_TRUE(shaders.IsReady()) << shaders.Error();
    std::vector<std::vector<std::string>> passStates;
    for (int32_t pass = 0; pass < 8; ++pass)
        passStates.push_back(PassStates(pass));
    // Neighbours alone are compared. If two of them set the same states, the checks below could
    // not tell which pass was applied.
    for (int32_t pass = 1; pass < 8; ++pass)
        EXPECT_NE(passStates[pass], passStates[pass - 1]) << "the passes differ in their states";

    // Wireframe, view and projection get values other than off and identity, so a clear that does
    // not put them back shows up at the end.
    Device().SetWireframe(true);
    const Matrix4x4f world = Matrix4x4f::identity;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Device().SetWorldMatrix(world);
    Device().SetViewMatrix(view);
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 50.0f);
    Device().SetProjectionMatrix(projection);
    m_Context.stencilStateEnabled = false;
    // The low three bits of the flags pick the pass: 8 & 7 = 0 and 15 & 7 = 7. Flags of 0 still
    // draw the quad, with pass 0.
    for (uint32_t flags : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 15u})
    {
        Device().ClearLog();
        // The quad is the unit square at z -100 for each flag value, whatever view and projection
        // were set above.
        ClearWithShader(flags, ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f), m_Context);
        std::vector<std::string> states = States();
        EXPECT_EQ(states, passStates[flags & 7]) << flags;
        EXPECT_EQ(Lines("ImmediateColor"), std::vector<std::string>{"ImmediateColor 0.5 0.25 0.125 1"}) << flags;
        // Position, normal, colour, texture coordinate.
        EXPECT_EQ(Lines("ImmediateVertex"), (std::vector<std::string>{"ImmediateVertex 0 0 -100 0 0 0 0.5 0.25 0.125 1 0 0 0",
                                                                      "ImmediateVertex 0 1 -100 0 0 0 0.5 0.25 0.125 1 0 0 0",
                                                                      "ImmediateVertex 1 1 -100 0 0 0 0.5 0.25 0.125 1 0 0 0",
                                                                      "ImmediateVertex 1 0 -100 0 0 0 0.5 0.25 0.125 1 0 0 0"}))
            << flags;
        // Drawn as lines, the quad would not fill its area, so wireframe goes off for the clear
        // and then on again.
        EXPECT_EQ(Lines("SetWireframe"), (std::vector<std::string>{"SetWireframe false", "SetWireframe true"})) << flags;
    }
    EXPECT_FALSE(m_Context.stencilStateEnabled) << "the context's stencil flag is put back";
    EXPECT_TRUE(Device().GetWireframe());
    // One sample stands for each matrix: the view's position, and the projection's first element,
    // 2 / (2 - -2) = 0.5, where an identity matrix has 1.
    EXPECT_EQ(Device().GetViewMatrix().GetPosition(), view.GetPosition()) << "the matrices are put back";
    EXPECT_EQ(Device().GetProjectionMatrix().Get(0, 0), projection.Get(0, 0));
}
} // namespace RenderClearTesting
