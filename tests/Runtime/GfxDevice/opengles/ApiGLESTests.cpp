// The GL call layer on the recording GL: which entry points a level and its
// extensions fill, what the caches keep off the driver, the reset's call
// list, draws, clears, and the error, compile and link reports.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
#include <thread>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/CommandLine.h"
#include "tests/Support/FakeGL.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Makes the fake driver report the version that belongs to a level. The level is used directly as
// the row index, so it must lie between 0 and 13. Rows 3 and 4 both give 3.1 and rows 5 and 6 both
// give 3.2, so the version numbers alone do not tell those levels apart.
void SetDriverVersionForLevel(FakeGL& fake, int32_t level)
{
    static const int32_t kVersions[][2] = {{0, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 1}, {3, 2}, {3, 2}, {3, 3},
                                           {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}};
    fake.SetInteger(GL_MAJOR_VERSION, kVersions[level][0]);
    fake.SetInteger(GL_MINOR_VERSION, kVersions[level][1]);
}

// Gives each test a fake driver with a call layer on top of it. m_Fake is declared before m_Api,
// so it is constructed first and destroyed last, and the driver side outlives the layer that calls
// it. The capability structs are shared by the whole process; the constructor and destructor both
// reset them, so flags set by one test do not reach the next.
class ApiGLESFakeTest : public ::testing::Test
{
protected:
    ApiGLESFakeTest()
    {
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
    }
    ~ApiGLESFakeTest() override
    {
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
        // The collected extension set is shared state as well, and an empty list clears what the
        // last Init put there.
        BuildGLESExtensionSets(nullptr, 0);
    }
    // Init on a driver of the level, with the capabilities the test set up
    // put back over what Init decided, then a reset with every cache known
    // and an empty call log.
    void Start(int32_t level)
    {
        // Both structs are copied before Init, because Init writes its own findings into them. A
        // flag set before Start therefore survives, and one the test left alone keeps its default
        // even where the level would have turned it on. What Init did to the entry points and the
        // extension set stays in place.
        const GraphicsCapsGLES injected = GetGraphicsCapsGLES();
        const GraphicsCaps injectedCaps = GetGraphicsCaps();
        SetDriverVersionForLevel(m_Fake, level);
        m_Level = level;
        m_Api.Init(m_Level);
        GetGraphicsCapsGLES() = injected;
        // The restored copy dates from before Init and still carries the old level, so the level
        // in use is written over it.
        GetGraphicsCapsGLES().level = m_Level;
        GetGraphicsCaps() = injectedCaps;
        m_Api.Reset();
        m_Fake.ClearCalls();
    }
    FakeGL m_Fake;
    ApiGLES m_Api;
    int32_t m_Level = kGLESLevelES30;
};

using Call = std::vector<std::string>;

TEST_F(ApiGLESFakeTest, EntryPointsAreFilledOnlyWhereTheLevelOrAListedExtensionPromisesThem)
{
    struct Case
    {
        int32_t level;
        std::initializer_list<const char*> extensions;
        bool texBuffer, textureView, dispatchCompute, baseVertex, texImage3D, vertexArray;
    };
    // Each row is a level, the extensions added to it, and which of six entry points must then be
    // filled. ES 2 with GL_OES_texture_view gets glTextureView, while plain ES 3.2 does not.
    // glTexBuffer comes from GL_EXT_texture_buffer in the ES 3.1 row and from the level itself in
    // the ES 3.2 row.
    const Case cases[] = {
        {kGLESLevelES20, {}, false, false, false, false, false, false},
        {kGLESLevelES20, {"GL_OES_texture_view", "GL_OES_texture_3D", "GL_OES_vertex_array_object"}, false, true, false, false, true, true},
        {kGLESLevelES20, {"GL_EXT_draw_elements_base_vertex"}, false, false, false, true, false, false},
        {kGLESLevelES30, {}, false, false, false, false, true, true},
        {kGLESLevelES31, {"GL_EXT_texture_buffer"}, true, false, true, false, true, true},
        {kGLESLevelES32, {}, true, false, true, true, true, true},
        {kGLESLevelGL43, {}, true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        // Has to precede Init, which reads the extension list while it decides what to look up.
        m_Fake.SetExtensions(c.extensions);
        int32_t level = c.level;
        // A new layer for each row, so that a pointer filled by an earlier row cannot pass for one
        // filled by this row.
        ApiGLES api;
        api.Init(level);
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        EXPECT_EQ(api.gl.glTexBuffer != nullptr, c.texBuffer);
        EXPECT_EQ(api.gl.glTextureView != nullptr, c.textureView);
        EXPECT_EQ(api.gl.glDispatchCompute != nullptr, c.dispatchCompute);
        EXPECT_EQ(api.gl.glDrawElementsBaseVertex != nullptr, c.baseVertex);
        EXPECT_EQ(api.gl.glTexImage3D != nullptr, c.texImage3D);
        EXPECT_EQ(api.gl.glBindVertexArray != nullptr, c.vertexArray);
        EXPECT_NE(api.gl.glDrawArrays, nullptr);
    }
}

TEST_F(ApiGLESFakeTest, TheMultisampleRenderbufferAlternateIsLookedUpOnlyWithItsExtension)
{
    // The slot is filled with or without the extension, so its value cannot show the difference.
    // The fake's record of looked-up names can: the lambda returns whether the EXT name was asked
    // for during this one Init.
    auto looksUp = [&](std::initializer_list<const char*> extensions) {
        m_Fake.SetExtensions(extensions);
        // The lookup record keeps growing from one Init to the next, so only the names added after
        // this point are searched. Without the offset, names from the layer's earlier runs would
        // count too.
        const size_t before = m_Fake.Lookups().size();
        int32_t level = kGLESLevelES30;
        ApiGLES api;
        api.Init(level);
        const std::vector<std::string> lookups(m_Fake.Lookups().begin() + static_cast<ptrdiff_t>(before), m_Fake.Lookups().end());
        EXPECT_NE(api.gl.glRenderbufferStorageMultisample, nullptr);
        return std::find(lookups.begin(), lookups.end(), "glRenderbufferStorageMultisampleEXT") != lookups.end();
    };
    EXPECT_FALSE(looksUp({}));
    EXPECT_TRUE(looksUp({"GL_EXT_multisampled_render_to_texture"}));
}

TEST_F(ApiGLESFakeTest, AnAbsentEntryPointLeavesItsSlotNull)
{
    // Must come before Start, since the lookups happen in its Init. The missing name costs its own
    // slot and no more: glDrawElementsInstanced is still filled.
    m_Fake.RemoveEntryPoint("glDrawArraysInstanced");
    Start(kGLESLevelES30);
    EXPECT_EQ(m_Api.gl.glDrawArraysInstanced, nullptr);
    EXPECT_NE(m_Api.gl.glDrawElementsInstanced, nullptr);
}

TEST_F(ApiGLESFakeTest, ARepeatedStateChangeIssuesNoCallAndEveryCallWithCachingOff)
{
    GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    // These flags and limits go in before Start so that it carries them past Init. The changes
    // below use the last slot under each limit, 63 of 64, 23 of 24 and 7 of 8, so a cache that is
    // one entry short would show up.
    caps.hasUniformBuffer = caps.hasCompute = caps.hasSamplerObjects = caps.hasVertexArrayObject = true;
    caps.maxUniformBufferBindings = 64;
    caps.maxShaderStorageBindings = 24;
    caps.maxAtomicCounterBindings = 8;
    Start(kGLESLevelES31);
    StencilStateDesc stencilDesc;
    stencilDesc.stencilEnable = 1;
    stencilDesc.readMask = stencilDesc.writeMask = 255;
    stencilDesc.stencilFuncFront = stencilDesc.stencilFuncBack = kFuncEqual;
    // Static because the lambda that uses it captures nothing, and because the layer is handed its
    // address. The value is assigned in a separate statement so that it is translated anew on each
    // run of the test, where a static initialiser would run just once.
    static GLESStencilState kStencil;
    kStencil = TranslateStencilState(stencilDesc);
    // The entries run in order on one layer. Each must therefore ask for something that neither
    // the reset nor an earlier entry has already set, or its first pass would issue no call and
    // fail the check that the count is above zero.
    const std::pair<const char*, std::function<void(ApiGLES&)>> changes[] = {
        {"draw framebuffer", [](ApiGLES& api) { api.BindFramebuffer(kGLESFramebufferDraw, {7, api.GetCurrentContext()}); }},
        {"read framebuffer", [](ApiGLES& api) { api.BindFramebuffer(kGLESFramebufferRead, {7, api.GetCurrentContext()}); }},
        {"array buffer", [](ApiGLES& api) { api.BindBuffer(5, kGLESBufferArray); }},
        {"element buffer", [](ApiGLES& api) { api.BindElementArrayBuffer(5); }},
        {"copy write buffer", [](ApiGLES& api) { api.BindBuffer(5, kGLESBufferCopyWrite); }},
        {"draw indirect buffer", [](ApiGLES& api) { api.BindBuffer(5, kGLESBufferDrawIndirect); }},
        {"uniform slot 63", [](ApiGLES& api) { api.BindUniformBuffer(63, 5); }},
        {"uniform range", [](ApiGLES& api) { api.BindUniformBufferRange(3, 5, 256, 64); }},
        {"storage slot 23", [](ApiGLES& api) { api.BindShaderStorageBuffer(23, 5); }},
        {"counter slot 7", [](ApiGLES& api) { api.BindAtomicCounterBuffer(7, 5); }},
        {"vertex array", [](ApiGLES& api) { api.BindVertexArray({9, api.GetCurrentContext()}); }},
        {"attribute 14", [](ApiGLES& api) { api.EnableVertexAttrib(14, 5, 0, 3, 12, 0); }},
        {"texture unit 31", [](ApiGLES& api) { api.BindTexture(31, 4, GL_TEXTURE_3D); }},
        {"sampler unit 31", [](ApiGLES& api) { api.BindSampler(31, 6); }},
        {"program", [](ApiGLES& api) { api.UseProgram(8); }},
        {"blend", [](ApiGLES& api) { api.Enable(kGLESCapBlend); }},
        {"cull mode", [](ApiGLES& api) { api.SetCullMode(1); }},
        {"stencil", [](ApiGLES& api) { api.SetStencilState(&kStencil, 2); }},
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE(what);
        m_Fake.ClearCalls();
        change(m_Api);
        // The number of calls the change needs when it is new. It is the yardstick for the pass
        // with caching off.
        const size_t first = m_Fake.Calls().size();
        EXPECT_GT(first, 0u);
        m_Fake.ClearCalls();
        change(m_Api);
        EXPECT_EQ(m_Fake.Calls(), Call{}) << "a repeat reaches the driver";
        // With caching off the same change must cost at least as many calls as the first time. It
        // may cost more, because the first pass could still skip a part that an earlier entry had
        // set, such as a binding of buffer 5.
        m_Api.SetCaching(false);
        change(m_Api);
        EXPECT_GE(m_Fake.Calls().size(), first) << "caching off skips a call";
        // Caching goes back on for the next entry, whose repeated change has to be absorbed.
        m_Api.SetCaching(true);
    }
}

TEST_F(ApiGLESFakeTest, NamesOfAnotherContextBindAsTheInvalidNameAndNameZeroAsZero)
{
    GetGraphicsCapsGLES().hasVertexArrayObject = true;
    // Set before Start, so that names tagged 11 below belong to the layer's own context and names
    // tagged 12 do not.
    m_Fake.currentContext = 11;
    Start(kGLESLevelES30);
    m_Api.BindFramebuffer(kGLESFramebufferDraw, {7, 12});
    m_Api.BindFramebuffer(kGLESFramebufferRead, {0, 12});
    m_Api.BindVertexArray({9, 12});
    m_Api.BindVertexArray({0, 12});
    m_Api.BindFramebuffer(kGLESFramebufferDraw, {7, 11});
    // Five binds give four calls. Framebuffer 7 of context 12 goes out as 0xFFFFFFFF, and so does
    // vertex array 9. Name 0 means no object in whatever context, so it stays 0: for the read
    // framebuffer that is already bound and needs no call, for the vertex array it replaces the
    // invalid name. The last bind repeats the name 7, this time from context 11, and must not be
    // mistaken for a repeat of the first.
    EXPECT_EQ(m_Fake.Calls(), (Call{FakeGLCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 0xFFFFFFFF}),
                                    FakeGLCall("glBindVertexArray", {0xFFFFFFFF}), FakeGLCall("glBindVertexArray", {0}),
                                    FakeGLCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 7})}))
        << "read name 0 of another context is the bound 0";
}

TEST_F(ApiGLESFakeTest, ADeletedBufferIsUnboundFromEverySlotFirstAndReadsMinusOne)
{
    GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    caps.hasUniformBuffer = caps.hasCompute = true;
    caps.maxUniformBufferBindings = 64;
    caps.maxShaderStorageBindings = 24;
    Start(kGLESLevelES31);
    uint32_t buffer = m_Api.CreateBuffer(kGLESBufferUniform, 64, nullptr, GL_DYNAMIC_DRAW);
    // The buffer sits in the last slot of each kind, 63 of 64 and 23 of 24, so the search for its
    // bindings has to run to the end of both ranges.
    m_Api.BindUniformBuffer(63, buffer);
    m_Api.BindShaderStorageBuffer(23, buffer);
    m_Fake.ClearCalls();
    m_Api.DeleteBuffer(buffer);
    // The unbinding has to come before the delete. GL may hand a deleted name out again, and a
    // slot that still remembered the old buffer would then treat binding the new one as a repeat
    // and skip the call.
    EXPECT_EQ(m_Fake.Calls(), (Call{FakeGLCall("glBindBufferBase", {GL_UNIFORM_BUFFER, 63, 0}),
                                    FakeGLCall("glBindBufferBase", {GL_SHADER_STORAGE_BUFFER, 23, 0}),
                                    "glDeleteBuffers(1, &)"}));
    // DeleteBuffer overwrites the caller's variable as well, so the old name cannot be used again
    // by accident through it.
    EXPECT_EQ(buffer, kGLESNoName);
    EXPECT_EQ(m_Api.GetBoundUniformBuffer(63), 0u);
    EXPECT_EQ(m_Api.GetBoundShaderStorageBuffer(23), 0u);
    EXPECT_EQ(m_Fake.LiveNames(), 0u);
}

TEST_F(ApiGLESFakeTest, DeletingTheCurrentProgramStopsUsingItFirst)
{
    Start(kGLESLevelES30);
    // Variables instead of literals, because DeleteProgram writes kGLESNoName back into its
    // argument.
    uint32_t program = 8;
    uint32_t other = 9;
    m_Api.UseProgram(program);
    m_Fake.ClearCalls();
    // Program 9 is not in use, so its delete stands alone in the log. Program 8 is current and
    // gets glUseProgram(0) first: GL only marks a current program for deletion and keeps it until
    // it is no longer in use.
    m_Api.DeleteProgram(other);
    m_Api.DeleteProgram(program);
    EXPECT_EQ(m_Fake.Calls(), (Call{"glDeleteProgram(9)", "glUseProgram(0)", "glDeleteProgram(8)"}));
    EXPECT_EQ(program, kGLESNoName);
    EXPECT_EQ(m_Api.GetCurrentProgram(), 0u);
}

TEST_F(ApiGLESFakeTest, ResetIssuesItsStepsInOrderWithCachingOffAndCachesAfterwards)
{
    int32_t level = kGLESLevelES30;
    // Init and Reset are called directly here, because Start would run a reset of its own and
    // clear the very calls this test compares.
    m_Api.Init(level);
    GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    // Starts again from default capabilities after Init, so the call list depends on nothing but
    // the flags set here. Limits of 2 keep it short: two samplers, two uniform slots, two texture
    // units and two attributes.
    caps = GraphicsCapsGLES();
    caps.level = level;
    caps.hasSamplerObjects = caps.hasUniformBuffer = caps.hasBufferCopy = caps.hasVertexArrayObject = true;
    caps.maxUniformBufferBindings = 2;
    caps.maxTextureUnits = 2;
    caps.maxVertexAttribs = 2;
    // The targets are already GL_TEXTURE_2D before the first reset, and that is the target the
    // reset's texture unbinds go to.
    for (int32_t unit = 0; unit < kGLESTextureUnits; ++unit)
        EXPECT_EQ(m_Api.GetBoundTextureTarget(unit), static_cast<uint32_t>(GL_TEXTURE_2D));
    m_Fake.ClearCalls();
    // The two arguments are names to return to, not to clear: 5 becomes the draw framebuffer and 6
    // the vertex array at the end of the list, while the read framebuffer goes to 0.
    m_Api.Reset(5, 6);
    // The order matters in several places. Texture units are cleared from the highest down, which
    // leaves unit 0 active. Vertex array 6 is bound before the attributes are disabled, because GL
    // keeps those switches in the bound vertex array. GL_DEPTH_TEST is first disabled and then
    // enabled with GL_ALWAYS, and both calls appear because nothing is cached during the reset.
    const Call golden = {
        FakeGLCall("glDisable", {GL_DEPTH_TEST}), FakeGLCall("glDisable", {GL_BLEND}),
        FakeGLCall("glDisable", {GL_SAMPLE_ALPHA_TO_COVERAGE}), FakeGLCall("glDisable", {GL_STENCIL_TEST}),
        FakeGLCall("glDisable", {GL_POLYGON_OFFSET_FILL}), FakeGLCall("glDisable", {GL_SCISSOR_TEST}),
        FakeGLCall("glEnable", {GL_DITHER}),
        FakeGLCall("glDepthMask", {0}), FakeGLCall("glEnable", {GL_DEPTH_TEST}), FakeGLCall("glDepthFunc", {GL_ALWAYS}),
        FakeGLCall("glColorMask", {1, 1, 1, 1}), FakeGLCall("glBlendFuncSeparate", {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}),
        FakeGLCall("glBlendEquationSeparate", {GL_FUNC_ADD, GL_FUNC_ADD}),
        FakeGLCall("glStencilFuncSeparate", {GL_FRONT, GL_ALWAYS, 0, 255}),
        FakeGLCall("glStencilOpSeparate", {GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP}),
        FakeGLCall("glStencilFuncSeparate", {GL_BACK, GL_ALWAYS, 0, 255}),
        FakeGLCall("glStencilOpSeparate", {GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP}), FakeGLCall("glStencilMask", {255}),
        FakeGLCall("glCullFace", {GL_BACK}), FakeGLCall("glEnable", {GL_CULL_FACE}), FakeGLCall("glFrontFace", {GL_CW}),
        FakeGLCall("glBindSampler", {0, 0}), FakeGLCall("glBindSampler", {1, 0}),
        FakeGLCall("glBindBuffer", {GL_ARRAY_BUFFER, 0}), FakeGLCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 0}),
        FakeGLCall("glBindBuffer", {GL_COPY_READ_BUFFER, 0}), FakeGLCall("glBindBuffer", {GL_COPY_WRITE_BUFFER, 0}),
        FakeGLCall("glBindBufferBase", {GL_UNIFORM_BUFFER, 0, 0}), FakeGLCall("glBindBufferBase", {GL_UNIFORM_BUFFER, 1, 0}),
        FakeGLCall("glUseProgram", {0}),
        FakeGLCall("glActiveTexture", {GL_TEXTURE1}), FakeGLCall("glBindTexture", {GL_TEXTURE_2D, 0}),
        FakeGLCall("glActiveTexture", {GL_TEXTURE0}), FakeGLCall("glBindTexture", {GL_TEXTURE_2D, 0}),
        FakeGLCall("glPixelStorei", {GL_UNPACK_ROW_LENGTH, 0}), FakeGLCall("glPixelStorei", {GL_PACK_ALIGNMENT, 1}),
        FakeGLCall("glPixelStorei", {GL_UNPACK_ALIGNMENT, 1}),
        FakeGLCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 5}), FakeGLCall("glBindFramebuffer", {GL_READ_FRAMEBUFFER, 0}),
        FakeGLCall("glBindVertexArray", {6}),
        FakeGLCall("glDisableVertexAttribArray", {0}), FakeGLCall("glDisableVertexAttribArray", {1}),
    };
    EXPECT_EQ(m_Fake.Calls(), golden);
    m_Fake.ClearCalls();
    // Each of these asks for exactly what the reset has just set, including framebuffer 5. Silence
    // shows that the caches hold the reset's values, not merely that caching is on.
    m_Api.UseProgram(0);
    m_Api.BindTexture(0, 0, GL_TEXTURE_2D);
    m_Api.Disable(kGLESCapBlend);
    m_Api.BindFramebuffer(kGLESFramebufferDraw, {5, m_Api.GetCurrentContext()});
    EXPECT_EQ(m_Fake.Calls(), Call{}) << "caching is on after the reset";
}

TEST_F(ApiGLESFakeTest, DrawsChooseTheirFormByIndexSizeBaseVertexAndInstances)
{
    struct Case
    {
        bool has32Bit, hasBaseVertex, instancing;
        int32_t baseVertex, instances, indexSize;
        const char* expected;
    };
    // In the expected text 4 is GL_TRIANGLES, 5123 and 5125 are the unsigned short and unsigned
    // int index types chosen by an index size of 2 or 4, 6 is the index count and 8 the offset.
    // Base vertex 3 with 5 instances takes the combined form. With instancing off the same draw
    // uses the base vertex form without an instance count, and a base vertex of 0 with one
    // instance takes the plainest form.
    const Case cases[] = {
        {true, true, true, 0, 1, 2, "glDrawElements(4, 6, 5123, 8)"},
        {true, true, true, 0, 1, 4, "glDrawElements(4, 6, 5125, 8)"},
        {true, true, true, 3, 1, 2, "glDrawElementsBaseVertex(4, 6, 5123, 8, 3)"},
        {true, true, true, 3, 5, 2, "glDrawElementsInstancedBaseVertex(4, 6, 5123, 8, 5, 3)"},
        {true, true, false, 3, 5, 2, "glDrawElementsBaseVertex(4, 6, 5123, 8, 3)"},
        {true, false, true, 3, 5, 2, "glDrawElementsInstanced(4, 6, 5123, 8, 5)"},
        {true, false, true, 3, 1, 2, "glDrawElements(4, 6, 5123, 8)"},
    };
    for (const Case& c : cases)
    {
        // The capabilities go in before Start, which puts them back after Init. The instancing
        // flag belongs to the layer's device, not to those structs, and is set once Start is done.
        GetGraphicsCaps().has32BitIndexBuffer = c.has32Bit;
        GetGraphicsCapsGLES().hasDrawBaseVertex = c.hasBaseVertex;
        Start(kGLESLevelES32);
        m_Api.device.instancingEnabled = c.instancing;
        m_Api.DrawElements(kGLESTopologyTriangles, 8, 6, c.baseVertex, c.instances, c.indexSize);
        EXPECT_EQ(m_Fake.Calls(), Call{c.expected});
    }
    m_Fake.ClearCalls();
    m_Api.device.instancingEnabled = true;
    m_Api.DrawArrays(kGLESTopologyLineStrip, 2, 9, 1);
    m_Api.DrawArrays(kGLESTopologyPoints, 2, 9, 4);
    // The second argument changes how later draws go out: the triangles drawn next are sent as
    // GL_PATCHES, the one primitive type GL accepts while a program with tessellation stages is in
    // use. One instance gives glDrawArrays and four give glDrawArraysInstanced.
    m_Api.UseProgram(3, true);
    m_Api.DrawArrays(kGLESTopologyTriangles, 0, 3, 1);
    EXPECT_EQ(m_Fake.Calls(), (Call{"glDrawArrays(3, 2, 9)", "glDrawArraysInstanced(0, 2, 9, 4)", "glUseProgram(3)",
                                    FakeGLCall("glDrawArrays", {GL_PATCHES, 0, 3})}));
}

TEST_F(ApiGLESFakeTest, DrawsCountAsStencilWritesWithTheStencilTestOnOrUnderAStateNotSetHere)
{
    Start(kGLESLevelES32);
    StencilStateDesc off;
    StencilStateDesc on = off;
    on.stencilEnable = 1;
    on.writeMask = 255;
    // Static so that the states outlive the layer, which is given their addresses.
    static GLESStencilState kOff, kOn;
    kOff = TranslateStencilState(off);
    kOn = TranslateStencilState(on);
    // Later counts are compared with this one, so it does not matter what the counter held after
    // the reset.
    const uint64_t start = m_Api.GetStencilWriteCount();
    // Before a state has been set through the layer it cannot rule out a stencil write, so this
    // draw counts. After that, two draws under kOff add nothing and one under kOn adds one, which
    // makes two in all.
    m_Api.DrawArrays(kGLESTopologyTriangles, 0, 3, 1);
    EXPECT_EQ(m_Api.GetStencilWriteCount(), start + 1) << "no state set yet";
    m_Api.SetStencilState(&kOff, 0);
    m_Api.DrawArrays(kGLESTopologyTriangles, 0, 3, 1);
    m_Api.DrawElements(kGLESTopologyTriangles, 0, 6, 0, 1, 2);
    EXPECT_EQ(m_Api.GetStencilWriteCount(), start + 1);
    m_Api.SetStencilState(&kOn, 1);
    m_Api.DrawElements(kGLESTopologyTriangles, 0, 6, 0, 1, 2);
    EXPECT_EQ(m_Api.GetStencilWriteCount(), start + 2);
}

TEST_F(ApiGLESFakeTest, FourByteIndicesWithoutSupportLogAndSkipEachDraw)
{
    GetGraphicsCaps().has32BitIndexBuffer = false;
    Start(kGLESLevelES20);
    ScopedLogCapture log;
    // The same draw is made twice to show that the message comes with each skipped draw and not
    // just once. ES 2 by itself has no 32-bit index type, so passing the draw on would only raise
    // a GL error.
    m_Api.DrawElements(kGLESTopologyTriangles, 0, 6, 0, 1, 4);
    m_Api.DrawElements(kGLESTopologyTriangles, 0, 6, 0, 1, 4);
    EXPECT_EQ(m_Fake.Calls(), Call{});
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call");
    EXPECT_EQ(log.Entry(0).file, "Runtime/GfxDevice/opengles/ApiGLES");
}

TEST_F(ApiGLESFakeTest, ClearsSetOnlyTheValuesOfTheirBitsAndBracketAnAlphaOnlyClear)
{
    const float color[4] = {0.25f, 0.5f, 1, 0};
    struct Case
    {
        uint32_t bits;
        bool alphaOnly, clearDepthf;
        Call expected;
    };
    // A clear with no bits issues nothing, and even the alpha-only flag leaves the colour mask
    // alone. With the colour bit, that flag narrows the mask to alpha and opens it again
    // afterwards, so later draws still write all four channels. In the expected text 16384 is the
    // colour bit and 1280 is depth plus stencil, 256 + 1024.
    const Case cases[] = {
        {0, true, true, {}},
        {GL_COLOR_BUFFER_BIT, false, true, {"glClearColor(0.25, 0.5, 1, 0)", "glClear(16384)"}},
        {GL_COLOR_BUFFER_BIT, true, true,
         {"glColorMask(0, 0, 0, 1)", "glClearColor(0.25, 0.5, 1, 0)", "glClear(16384)", "glColorMask(1, 1, 1, 1)"}},
        {GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, false, true, {"glClearDepthf(0.75)", "glClearStencil(3)", "glClear(1280)"}},
        {GL_DEPTH_BUFFER_BIT, false, false, {"glClearDepth(0.75)", "glClear(256)"}},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCapsGLES().hasClearDepthf = c.clearDepthf;
        // A desktop level serves all the rows, because the last one needs glClearDepth, the double
        // version, which ES does not have.
        Start(kGLESLevelGL45);
        m_Api.Clear(c.bits, color, c.alphaOnly, 0.75f, 3);
        EXPECT_EQ(m_Fake.Calls(), c.expected) << "bits " << c.bits;
    }
}

TEST_F(ApiGLESFakeTest, AnAttributeWithoutDataGetsTheConstantOfItsFormatAndOffset)
{
    Start(kGLESLevelES30);
    struct Case
    {
        int32_t format;
        uintptr_t offset;
        const char* value;
    };
    // With buffer 0 the offset is no address but selects a constant, and the format decides what
    // it means: offset 4 gives (1, 0, 0, -1) for format 0 and (1, 1, 1, 1) for format 2, where 1
    // << 2 is the same 4. For format 6, the offsets 12 and 16 have constants of their own, while
    // 20 and 1 both give zeros.
    const Case cases[] = {
        {0, 4, "1, 0, 0, -1"}, {0, 0, "0, 0, -1, 0"}, {2, 1 << 2, "1, 1, 1, 1"}, {2, 2 << 2, "0, 0, 1, 0"},
        {6, 3 << 2, "1, 0, 0, 1"}, {6, 4 << 2, "1, 0, 0, 0"}, {6, 5 << 2, "0, 0, 0, 0"}, {6, 1, "0, 0, 0, 0"},
    };
    for (const Case& c : cases)
    {
        m_Fake.ClearCalls();
        // GL feeds a shader input from the attribute's current value while its array is disabled,
        // so the constant has to be sent explicitly. The check looks at glVertexAttrib4fv alone,
        // leaving out any other call made on the way.
        m_Api.EnableVertexAttrib(3, 0, c.format, 4, 0, c.offset);
        EXPECT_EQ(m_Fake.CallsTo("glVertexAttrib4fv"), Call{std::string("glVertexAttrib4fv(3, ") + c.value + ")"})
            << "format " << c.format << " offset " << c.offset;
    }
    m_Fake.ClearCalls();
    // With a real buffer the offset is a byte offset again. Format 6 goes through
    // glVertexAttribIPointer, which hands integers to the shader without converting them to float.
    // The second, identical call adds nothing to the three expected.
    m_Api.EnableVertexAttrib(2, 5, 6, 4, 8, 16);
    m_Api.EnableVertexAttrib(2, 5, 6, 4, 8, 16);
    EXPECT_EQ(m_Fake.Calls(), (Call{"glEnableVertexAttribArray(2)", FakeGLCall("glBindBuffer", {GL_ARRAY_BUFFER, 5}),
                                    FakeGLCall("glVertexAttribIPointer", {2, 4, GL_UNSIGNED_BYTE, 8, 16})}));
}

TEST_F(ApiGLESFakeTest, CheckErrorLogsElevenPendingErrorsThenStops)
{
    Start(kGLESLevelES30);
    EXPECT_TRUE(m_Api.CheckError("quiet", "file", 1));
    // Twelve errors are queued and eleven are logged: the count exceeds 10 at the eleventh, and
    // reporting stops there. The limit keeps the loop finite on a driver that goes on returning
    // errors. The twelfth, GL_INVALID_VALUE, stays queued for the second half of the test.
    const uint32_t errors[] = {GL_INVALID_ENUM, GL_INVALID_VALUE, GL_INVALID_OPERATION, GL_STACK_OVERFLOW, GL_STACK_UNDERFLOW,
                               GL_OUT_OF_MEMORY, GL_INVALID_FRAMEBUFFER_OPERATION, 0x1234, GL_INVALID_ENUM, GL_INVALID_ENUM,
                               GL_INVALID_ENUM, GL_INVALID_VALUE};
    for (uint32_t error : errors)
        m_Fake.PushError(error);
    ScopedLogCapture log;
    ScopedConsoleCapture console;
    EXPECT_FALSE(m_Api.CheckError("Draw", "Some/File", 42));
    ASSERT_EQ(log.Count(), 11u);
    const char* texts[] = {"GL_INVALID_ENUM: enum argument out of range", "GL_INVALID_VALUE: Numeric argument out of range",
                           "GL_INVALID_OPERATION: Operation illegal in current state",
                           "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow", "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow",
                           "GL_OUT_OF_MEMORY: Not enough memory left to execute command",
                           "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command",
                           "Unknown error"};
    // The first eight errors cover each text once. The value 0x1234 is no GL error code and ends
    // up as "Unknown error". Entries 8 to 10 repeat the first kind and serve only to reach the
    // limit.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(log.Entry(i).message, std::string("Draw: ") + texts[i]);
    EXPECT_EQ(log.Entry(10).file, "Some/File");
    EXPECT_EQ(log.Entry(10).line, 42);
    EXPECT_NE(console.Text().find("GLES: error count exceeds 10, stop reporting errors\n"), std::string::npos);
    EXPECT_EQ(m_Fake.PendingErrors(), 1u);

    log.Clear();
    // Picks up the error left over from above, so exactly one entry is expected. Without a context
    // name the message starts directly with the error's text.
    EXPECT_FALSE(m_Api.CheckError(nullptr, "f", 1));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "GL_INVALID_VALUE: Numeric argument out of range") << "no context text, no colon";
}

TEST_F(ApiGLESFakeTest, FailedCompilesAndLinksReportTheirLogOrTheFixedTextAndDeleteTheObject)
{
    Start(kGLESLevelES30);
    ScopedLogCapture log;
    ScopedConsoleCapture console;
    // The status is set before the shader is created, and CheckShader then finds the failure. The
    // driver's own text goes to the console and leaves the log empty, whereas a failure with no
    // text is reported in the log by a fixed message.
    m_Fake.compileStatus = 0;
    m_Fake.infoLog = "0:1: syntax error";
    uint32_t shader = m_Api.CreateShader(GL_VERTEX_SHADER, "void main() {}");
    EXPECT_FALSE(m_Api.CheckShader(shader));
    EXPECT_EQ(shader, kGLESNoName);
    EXPECT_EQ(console.Text(), "0:1: syntax error\n");
    EXPECT_EQ(log.Count(), 0u);

    m_Fake.infoLog.clear();
    shader = m_Api.CreateShader(GL_FRAGMENT_SHADER, "x");
    EXPECT_FALSE(m_Api.CheckShader(shader));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "GLSL compilation failed, no infolog provided");

    m_Fake.linkStatus = 0;
    m_Fake.infoLog = "missing main";
    uint32_t program = 40;
    // Program 40 is made current so that the failed check has to do more than delete it: it must
    // also stop using it, as the current program of 0 shows further down.
    m_Api.UseProgram(program);
    EXPECT_FALSE(m_Api.CheckProgram(program));
    m_Fake.infoLog.clear();
    uint32_t second = 41;
    EXPECT_FALSE(m_Api.CheckProgram(second));
    // One entry is from the compile without a text and two are from the links. Unlike a compile
    // error, a link error goes to the log even when the driver supplies a text.
    ASSERT_EQ(log.Count(), 3u);
    EXPECT_EQ(log.Entry(1).message, "-------- GLSL link error: missing main\n\n");
    EXPECT_EQ(log.Entry(2).message, "-------- GLSL link failed, no info log provided.");
    EXPECT_EQ(program, kGLESNoName);
    EXPECT_EQ(m_Api.GetCurrentProgram(), 0u);
    EXPECT_EQ(m_Fake.LiveNames(), 0u) << "both shaders are deleted";

    // With both statuses good again the shader passes and keeps its name, so the check deletes on
    // failure only.
    m_Fake.compileStatus = m_Fake.linkStatus = 1;
    shader = m_Api.CreateShader(GL_VERTEX_SHADER, "void main() {}");
    EXPECT_TRUE(m_Api.CheckShader(shader));
    EXPECT_NE(shader, kGLESNoName);
}

TEST_F(ApiGLESFakeTest, QueryExtensionAtES2MatchesWholeNamesOnly)
{
    struct Case
    {
        const char* extensions;
        bool expected;
    };
    // The name asked for is also the beginning of a longer one. A plain substring search would
    // wrongly accept the first row, and one that gave up after that false hit would miss the
    // second. The fourth row has the name at the end of another word, so the character before a
    // match matters as well as the one after it.
    const Case cases[] = {
        {"GL_OES_texture_float_linear", false},
        {"GL_OES_texture_float_linear GL_OES_texture_float", true},
        {"GL_OES_texture_float GL_OES_texture_float_linear", true},
        {"XGL_OES_texture_float", false},
        {"", false},
    };
    // One Start is enough for all the rows: at this level the layer asks the driver for the string
    // on each query, so a string set afterwards takes effect at once.
    Start(kGLESLevelES20);
    for (const Case& c : cases)
    {
        m_Fake.SetExtensionString(c.extensions);
        EXPECT_EQ(m_Api.QueryExtension("GL_OES_texture_float"), c.expected) << c.extensions;
    }
}

TEST_F(ApiGLESFakeTest, ExtensionsComeFromTheSingleStringAtES2AndOnAdreno3xx)
{
    struct Case
    {
        int32_t level;
        const char* renderer;
        bool singleString;
    };
    // The middle row is the special case: its level is the same as in the last row, and the
    // renderer name alone sends it to the single string.
    const Case cases[] = {
        {kGLESLevelES20, "Mali-400", true},
        {kGLESLevelES30, "Adreno (TM) 330", true},
        {kGLESLevelES30, "Mali-G72", false},
    };
    for (const Case& c : cases)
    {
        m_Fake.renderer = c.renderer;
        // The two sources name different extensions, so the set that Init ends up with tells which
        // of them it read. GL_EXT_texture_rg can come only from the string and GL_OES_texture_3D
        // only from the indexed list.
        m_Fake.SetExtensions({"GL_OES_texture_3D"});
        m_Fake.SetExtensionString("GL_EXT_texture_rg");
        m_Fake.ClearCalls();
        int32_t level = c.level;
        ApiGLES api;
        api.Init(level);
        EXPECT_EQ(HasExtension(kGL_EXT_texture_rg), c.singleString) << c.renderer;
        EXPECT_EQ(HasExtension(kGL_OES_texture_3D), !c.singleString) << c.renderer;
        // glGetStringi belongs to the indexed list. It must not be called at all where the single
        // string is used, and must be called where it is not.
        EXPECT_EQ(m_Fake.CountCalls("glGetStringi") == 0, c.singleString) << c.renderer;
    }
}

TEST_F(ApiGLESFakeTest, NoExtensionsCollectsAndAnswersNothing)
{
    const char* arguments[] = {"player", "-no-extensions"};
    // Must be in place before Init, because Init collects the extensions. The switch stops the
    // collection itself, so glGetStringi is not called, and QueryExtension then denies even a name
    // the driver lists.
    SetupCommandLine(2, arguments);
    m_Fake.SetExtensions({"GL_OES_texture_3D", "GL_KHR_debug"});
    int32_t level = kGLESLevelES30;
    m_Api.Init(level);
    EXPECT_FALSE(HasExtension(kGL_OES_texture_3D));
    EXPECT_FALSE(m_Api.QueryExtension("GL_KHR_debug"));
    EXPECT_EQ(m_Fake.CountCalls("glGetStringi"), 0u);
    // The fixture does not undo the command line, so the test does. Left in place, the switch
    // would make later tests run without extensions. The checks above do not abort on failure, so
    // this line is still reached.
    ResetCommandLineForTests();
}

TEST_F(ApiGLESFakeTest, AFailedMapWritesNothingAndReportsOneError)
{
    Start(kGLESLevelES30);
    uint32_t buffer = m_Api.CreateBuffer(kGLESBufferArray, 16, nullptr, GL_STATIC_DRAW);
    ScopedLogCapture log;
    // Switched on after the buffer exists, so the only step that can fail is the mapping inside
    // ClearBuffer. Unmapping a buffer that is not mapped is itself a GL error, hence the count of
    // 0 for glUnmapBuffer. Once mapping works again, the clear makes one unmap and the log stays
    // at its single entry.
    m_Fake.failMaps = true;
    EXPECT_FALSE(m_Api.ClearBuffer(buffer, kGLESBufferArray, 0, 16));
    EXPECT_EQ(m_Fake.CountCalls("glUnmapBuffer"), 0u);
    EXPECT_EQ(log.Count(), 1u);
    m_Fake.failMaps = false;
    EXPECT_TRUE(m_Api.ClearBuffer(buffer, kGLESBufferArray, 4, 8));
    EXPECT_EQ(m_Fake.CountCalls("glUnmapBuffer"), 1u);
    EXPECT_EQ(log.Count(), 1u);
}
TEST_F(ApiGLESFakeTest, SparseStorageRefusesASizeThatIsNotWholePages)
{
    m_Fake.SetExtensions({"GL_EXT_sparse_texture"});
    Start(kGLESLevelES32);
    // The page size is asked for when storage is made, so it can be set after Start.
    m_Fake.SetInteger(GL_VIRTUAL_PAGE_SIZE_X_EXT, 128);
    m_Fake.SetInteger(GL_VIRTUAL_PAGE_SIZE_Y_EXT, 64);
    ScopedLogCapture log;
    int32_t pageWidth = 0, pageHeight = 0;
    // The height of 128 is two pages of 64, but the width of 200 is one page of 128 and 72 left
    // over, so the texture is refused before any storage is made. The page size still reaches the
    // caller through the last two arguments.
    EXPECT_FALSE(m_Api.SparseTextureStorage(5, GL_RGBA8, 200, 128, 3, pageWidth, pageHeight));
    EXPECT_EQ(pageWidth, 128);
    EXPECT_EQ(pageHeight, 64);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message,
              "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 128x64; trying to create "
              "texture of size 200x128");
    EXPECT_EQ(m_Fake.CountCalls("glTexStorage2D"), 0u);

    // With one sparse level, level 0 is left uncommitted and the tail begins at level 1. For a
    // 256x128 texture that level is 128x64, the size in the commit call. The value 3553 there is
    // GL_TEXTURE_2D and the final 1 asks for commitment.
    m_Fake.SetInteger(GL_NUM_SPARSE_LEVELS_EXT, 1);
    EXPECT_TRUE(m_Api.SparseTextureStorage(5, GL_RGBA8, 256, 128, 3, pageWidth, pageHeight));
    EXPECT_EQ(m_Fake.CallsTo("glTexStorage2D"), Call{FakeGLCall("glTexStorage2D", {GL_TEXTURE_2D, 3, GL_RGBA8, 256, 128})});
    EXPECT_EQ(m_Fake.CallsTo("glTexPageCommitment"), Call{"glTexPageCommitment(3553, 1, 0, 0, 0, 128, 64, 1, 1)"})
        << "the mip tail from the first level that is not sparse";
    EXPECT_EQ(m_Api.GetBoundTexture(0), 0u) << "the unit's binding is restored";
}
TEST_F(ApiGLESFakeTest, AForeignTexturesTargetNeedsTestTexturesOnlyWhenItsDimensionHasSeveralTargets)
{
    Start(kGLESLevelES30);
    EXPECT_EQ(m_Api.GetNativeTextureTarget(2, 77), static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(m_Api.GetNativeTextureTarget(4, 77), static_cast<uint32_t>(GL_TEXTURE_CUBE_MAP));
    EXPECT_EQ(m_Fake.CountCalls("glGenTextures"), 0u) << "one candidate target: no test texture";

    // With this extension listed, dimension 2 has two possible targets. The layer reads extensions
    // in Init, so a new one is set up instead of reusing m_Api.
    m_Fake.SetExtensions({"GL_OES_EGL_image"});
    ApiGLES api;
    int32_t level = kGLESLevelES30;
    api.Init(level);
    api.Reset();
    m_Fake.ClearCalls();
    // Gives unit 0 a texture of its own, so that it shows if the trial binds are not undone.
    api.BindTexture(0, 12, GL_TEXTURE_2D);
    EXPECT_EQ(api.GetNativeTextureTarget(2, 77), static_cast<uint32_t>(GL_TEXTURE_2D));
    EXPECT_EQ(m_Fake.CountCalls("glGenTextures"), 2u) << "one test texture per candidate";
    EXPECT_EQ(m_Fake.CountCalls("glDeleteTextures"), 2u);
    EXPECT_EQ(api.GetBoundTexture(0), 12u) << "the unit's binding is restored";
    m_Fake.ClearCalls();
    // A different name, 78, still needs no test textures. What is remembered is the method of
    // asking, not the answer for texture 77.
    api.GetNativeTextureTarget(2, 78);
    EXPECT_EQ(m_Fake.CountCalls("glGenTextures"), 0u) << "the way found is kept";
}
TEST_F(ApiGLESFakeTest, TheElementArrayRebindHookBindsTheLastArrayBufferAgain)
{
    GetGraphicsCapsGLES().requiresElementArrayRebind = true;
    Start(kGLESLevelES30);
    // Buffer 5 is the current array buffer when the element buffer changes. A second bind of 5
    // would normally be dropped as a repeat, so the hook has to get it past the cache.
    m_Api.BindBuffer(5, kGLESBufferArray);
    m_Api.BindElementArrayBuffer(7);
    EXPECT_EQ(m_Fake.Calls(), (Call{FakeGLCall("glBindBuffer", {GL_ARRAY_BUFFER, 5}), FakeGLCall("glBindBuffer", {GL_ELEMENT_ARRAY_BUFFER, 7}),
                                    FakeGLCall("glBindBuffer", {GL_ARRAY_BUFFER, 5})}));
    m_Fake.ClearCalls();
    // The reset binds array buffer 0. If the hook still remembered 5 from before, the next element
    // bind would bring the old buffer back behind the cache. Only the last call is compared,
    // because the reset's own binds are in the log too.
    m_Api.Reset();
    m_Api.BindElementArrayBuffer(8);
    EXPECT_EQ(m_Fake.CallsTo("glBindBuffer").back(), FakeGLCall("glBindBuffer", {GL_ARRAY_BUFFER, 0}))
        << "the reset forgets the remembered array buffer";
}
TEST_F(ApiGLESFakeTest, AStencilStateIsSentThroughItsTranslatedGLValues)
{
    Start(kGLESLevelES30);
    StencilStateDesc desc;
    desc.stencilEnable = 1;
    desc.readMask = 0x0F;
    desc.writeMask = 0xF0;
    // The three front operations all differ, so swapped arguments would show. They are filled in
    // here as pass, fail, depth fail, but glStencilOpSeparate takes fail, depth fail, pass:
    // GL_INCR_WRAP, GL_INVERT, GL_REPLACE.
    desc.stencilFuncFront = kFuncLess;
    desc.stencilPassOpFront = kStencilOpReplace;
    desc.stencilFailOpFront = kStencilOpIncrWrap;
    desc.stencilZFailOpFront = kStencilOpInvert;
    // A disabled comparison is sent as GL_ALWAYS, and the back operations left at their defaults
    // become GL_KEEP. The reference 3 and the read mask go to both faces, while the write mask is
    // sent once through glStencilMask, which covers both.
    desc.stencilFuncBack = kFuncDisabled;
    const GLESStencilState state = TranslateStencilState(desc);
    m_Api.SetStencilState(&state, 3);
    EXPECT_EQ(m_Fake.Calls(), (Call{FakeGLCall("glEnable", {GL_STENCIL_TEST}),
                                    FakeGLCall("glStencilFuncSeparate", {GL_FRONT, GL_LESS, 3, 0x0F}),
                                    FakeGLCall("glStencilOpSeparate", {GL_FRONT, GL_INCR_WRAP, GL_INVERT, GL_REPLACE}),
                                    FakeGLCall("glStencilFuncSeparate", {GL_BACK, GL_ALWAYS, 3, 0x0F}),
                                    FakeGLCall("glStencilOpSeparate", {GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP}),
                                    FakeGLCall("glStencilMask", {0xF0})}));
}
TEST_F(ApiGLESFakeTest, ProgramsRenderbuffersAndIndirectWorkIssueTheirCalls)
{
    // Makes CreateProgram add the retrievable hint. GL takes that hint into account at link time,
    // so it has to be set before the program is linked.
    GetGraphicsCapsGLES().hasProgramBinary = true;
    Start(kGLESLevelES31);
    // A shader name of 0 means that the stage is absent. Of the five arguments just 3 and 4 are
    // attached, and DetachShaders skips the same gaps.
    const uint32_t program = m_Api.CreateProgram(3, 0, 0, 0, 4);
    m_Api.DetachShaders(program, 3, 0, 0, 0, 4);
    // Four samples select the multisample form of the storage call. The renderbuffer binding is
    // not cached: 0 is bound at the end of the creation and once more before the delete, and both
    // calls reach the driver.
    uint32_t renderbuffer = m_Api.CreateRenderbuffer(4, GL_RGBA8, 16, 8);
    m_Api.DeleteRenderbuffer(renderbuffer);
    // Buffer 9 is bound twice, because GL reads draw arguments and dispatch arguments from
    // different targets. The index size of 4 becomes GL_UNSIGNED_INT, and 32 and 16 are the
    // offsets of the arguments in the buffer.
    m_Api.DrawElementsIndirect(9, kGLESTopologyLines, 32, 4);
    m_Api.DispatchComputeIndirect(9, 16);
    const uint32_t one[] = {GL_COLOR_ATTACHMENT0};
    m_Api.DrawBuffers(1, one);
    EXPECT_EQ(m_Fake.Calls(),
              (Call{"glCreateProgram()", FakeGLCall("glProgramParameteri", {program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 1}),
                    FakeGLCall("glAttachShader", {program, 3}), FakeGLCall("glAttachShader", {program, 4}),
                    FakeGLCall("glDetachShader", {program, 3}), FakeGLCall("glDetachShader", {program, 4}),
                    "glGenRenderbuffers(1, &)", FakeGLCall("glBindRenderbuffer", {GL_RENDERBUFFER, 2}),
                    FakeGLCall("glRenderbufferStorageMultisample", {GL_RENDERBUFFER, 4, GL_RGBA8, 16, 8}),
                    FakeGLCall("glBindRenderbuffer", {GL_RENDERBUFFER, 0}), FakeGLCall("glBindRenderbuffer", {GL_RENDERBUFFER, 0}),
                    "glDeleteRenderbuffers(1, &)", FakeGLCall("glBindBuffer", {GL_DRAW_INDIRECT_BUFFER, 9}),
                    FakeGLCall("glDrawElementsIndirect", {GL_LINES, GL_UNSIGNED_INT, 32}),
                    FakeGLCall("glBindBuffer", {GL_DISPATCH_INDIRECT_BUFFER, 9}), FakeGLCall("glDispatchComputeIndirect", {16}),
                    "glDrawBuffers(1, [36064])"}));
    EXPECT_EQ(renderbuffer, kGLESNoName);
}

TEST_F(ApiGLESFakeTest, UploadsShareOneTargetButWhatGLReadsUsesItsOwn)
{
    // Most GPUs: every upload through the copy-write target.
    GetGraphicsCapsGLES().hasBufferTargets = false;
    // Buffer 5 is named as an array buffer in the upload below but goes through
    // GL_COPY_WRITE_BUFFER, the 36663 in the expected text. That leaves the array binding
    // untouched by uploads.
    GetGraphicsCapsGLES().bufferUploadKind = kGLESBufferCopyWrite;
    GetGraphicsCapsGLES().hasIndirectDraw = true;
    Start(kGLESLevelES31);
    m_Api.BufferData(5, kGLESBufferArray, 64, nullptr, GL_STATIC_DRAW);
    // Here buffer 5 does have to be on GL_ARRAY_BUFFER, since glVertexAttribPointer takes its
    // buffer from that target. The earlier upload does not count as such a bind. In the same way
    // the indirect draw needs buffer 8 on its own target.
    m_Api.EnableVertexAttrib(0, 5, 0, 4, 16, 0);
    // Buffer 6 is the source and 7 the destination. The destination takes over the copy-write
    // target from the upload of buffer 5, so a fresh bind is expected there.
    m_Api.CopyBufferSubData(6, 7, 0, 4, 8);
    m_Api.DrawArraysIndirect(8, kGLESTopologyTriangles, 0);
    EXPECT_EQ(m_Fake.Calls(), (Call{FakeGLCall("glBindBuffer", {GL_COPY_WRITE_BUFFER, 5}), "glBufferData(36663, 64, 0, 35044)",
                                    "glEnableVertexAttribArray(0)", FakeGLCall("glBindBuffer", {GL_ARRAY_BUFFER, 5}),
                                    "glVertexAttribPointer(0, 4, 5126, 0, 16, 0)", FakeGLCall("glBindBuffer", {GL_COPY_WRITE_BUFFER, 7}),
                                    FakeGLCall("glBindBuffer", {GL_COPY_READ_BUFFER, 6}),
                                    FakeGLCall("glCopyBufferSubData", {GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 4, 8}),
                                    FakeGLCall("glBindBuffer", {GL_DRAW_INDIRECT_BUFFER, 8}), "glDrawArraysIndirect(4, 0)"}));
}

TEST_F(ApiGLESFakeTest, DebugLabelsUseTheKHRFormWhenListedElseTheEXTForm)
{
    struct Case
    {
        std::initializer_list<const char*> extensions;
        const char* expected;
    };
    // The first row lists both extensions, with the EXT one in front, and still gets the KHR call,
    // so the order in the list does not decide. The two forms mark a null-terminated label
    // differently: glObjectLabel with a length of -1 and glLabelObjectEXT with 0. The value 5890
    // is GL_TEXTURE. With neither extension the label is dropped without a call.
    const Case cases[] = {
        {{"GL_EXT_debug_label", "GL_KHR_debug"}, "glObjectLabel(5890, 7, -1, &)"},
        {{"GL_EXT_debug_label"}, "glLabelObjectEXT(5890, 7, 0, &)"},
        {{}, nullptr},
    };
    for (const Case& c : cases)
    {
        m_Fake.SetExtensions(c.extensions);
        // What an earlier row's Init found out must not decide the form used in this one.
        ResetGraphicsCapsGLESForTests();
        SetDriverVersionForLevel(m_Fake, kGLESLevelES30);
        int32_t level = kGLESLevelES30;
        ApiGLES api;
        {
            // Keeps the console text of Init out of the test output and ends before the call under
            // test.
            ScopedConsoleCapture quiet;
            api.Init(level);
        }
        m_Fake.ClearCalls();
        api.SetObjectLabel(8, 7, "Albedo");
        EXPECT_EQ(m_Fake.Calls(), c.expected ? Call{c.expected} : Call{});
    }
}
TEST_F(ApiGLESFakeTest, AScaledBlitOfAMultisampledSourceResolvesThroughTheIntermediateAndRestoresTheBindings)
{
    Start(kGLESLevelES30);
    const GLESContextHandle context = m_Api.GetCurrentContext();
    // A draw framebuffer other than 0, so that the restore after each blit can be told from a
    // plain unbind.
    m_Api.BindFramebuffer(kGLESFramebufferDraw, {4, context});
    struct Case
    {
        int32_t samples;
        int32_t destinationWidth;
        Call blits;
    };
    // ES does not allow a multisampled source to be scaled in a blit. Equal sizes resolve in one
    // step with GL_NEAREST, and a single-sampled source scales in one step with GL_LINEAR. Four
    // samples going from 64 to 128 wide need both: a resolve at 64x32 into the intermediate, then
    // a linear stretch to 128x32.
    const Case cases[] = {
        {4, 64, {FakeGLCall("glBlitFramebuffer", {0, 0, 64, 32, 0, 0, 64, 32, GL_COLOR_BUFFER_BIT, GL_NEAREST})}},
        {0, 128, {FakeGLCall("glBlitFramebuffer", {0, 0, 64, 32, 0, 0, 128, 32, GL_COLOR_BUFFER_BIT, GL_LINEAR})}},
        {4, 128,
         {FakeGLCall("glBlitFramebuffer", {0, 0, 64, 32, 0, 0, 64, 32, GL_COLOR_BUFFER_BIT, GL_NEAREST}),
          FakeGLCall("glBlitFramebuffer", {0, 0, 64, 32, 0, 0, 128, 32, GL_COLOR_BUFFER_BIT, GL_LINEAR})}},
    };
    for (const Case& c : cases)
    {
        // The sample count is not an argument of the blit; the layer learns it from the driver, so
        // it can be changed between rows.
        m_Fake.SetInteger(GL_SAMPLES, c.samples);
        m_Fake.ClearCalls();
        m_Api.BlitFramebuffer({7, context}, {0, 0, 64, 32}, 1, {8, context}, {9, context}, {0, 0, c.destinationWidth, 32}, 0);
        EXPECT_EQ(m_Fake.CallsTo("glBlitFramebuffer"), c.blits) << c.samples << " samples to width " << c.destinationWidth;
        EXPECT_EQ(m_Api.GetFramebufferBinding(kGLESFramebufferDraw).name, 4u);
        EXPECT_EQ(m_Api.GetFramebufferBinding(kGLESFramebufferRead).name, 0u);
        // The two checks above read the layer's own view of the bindings. This one makes sure that
        // the driver was told as well, with the draw framebuffer bound last.
        EXPECT_EQ(m_Fake.CallsTo("glBindFramebuffer").back(), FakeGLCall("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 4}));
    }
}
TEST_F(ApiGLESFakeTest, TextureCopiesHalveEachMipAndMipmapsRestoreTheUnitsTexture)
{
    GetGraphicsCapsGLES().copyTextureSupport = 31;
    Start(kGLESLevelES32);
    // Two layers of three mips give six copies, layer by layer, with the layer in the z position.
    // Each mip is half the one before, rounded down and never below 1: 5x2, then 2x1, then 1x1.
    // The depth stays 1, since the layers of an array do not shrink.
    m_Api.CopyTextureImage(3, GL_TEXTURE_2D_ARRAY, 4, GL_TEXTURE_2D_ARRAY, 5, 2, 1, 2, 3);
    EXPECT_EQ(m_Fake.CallsTo("glCopyImageSubData"),
              (Call{"glCopyImageSubData(3, 35866, 0, 0, 0, 0, 4, 35866, 0, 0, 0, 0, 5, 2, 1)",
                    "glCopyImageSubData(3, 35866, 1, 0, 0, 0, 4, 35866, 1, 0, 0, 0, 2, 1, 1)",
                    "glCopyImageSubData(3, 35866, 2, 0, 0, 0, 4, 35866, 2, 0, 0, 0, 1, 1, 1)",
                    "glCopyImageSubData(3, 35866, 0, 0, 0, 1, 4, 35866, 0, 0, 0, 1, 5, 2, 1)",
                    "glCopyImageSubData(3, 35866, 1, 0, 0, 1, 4, 35866, 1, 0, 0, 1, 2, 1, 1)",
                    "glCopyImageSubData(3, 35866, 2, 0, 0, 1, 4, 35866, 2, 0, 0, 1, 1, 1, 1)"}));
    m_Fake.ClearCalls();
    // In a 3D texture the depth is halved too, so mip 1 of 4x4x4 is copied as a single 2x2x2
    // block, not slice by slice.
    m_Api.CopyTextureImage(3, GL_TEXTURE_3D, 4, GL_TEXTURE_3D, 4, 4, 4, 1, 2);
    EXPECT_EQ(m_Fake.CallsTo("glCopyImageSubData").back(), "glCopyImageSubData(3, 32879, 1, 0, 0, 0, 4, 32879, 1, 0, 0, 0, 2, 2, 2)");

    // Leaves a 2D texture on the unit. The cube map is then bound for the mipmaps under a
    // different target, and the layer keeps one texture and one target for a unit, so both the
    // name 6 and GL_TEXTURE_2D have to be put back.
    m_Api.BindTexture(0, 6, GL_TEXTURE_2D);
    m_Fake.ClearCalls();
    m_Api.GenerateMipmap(9, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(m_Fake.Calls(), (Call{FakeGLCall("glBindTexture", {GL_TEXTURE_CUBE_MAP, 9}), FakeGLCall("glGenerateMipmap", {GL_TEXTURE_CUBE_MAP}),
                                    FakeGLCall("glBindTexture", {GL_TEXTURE_2D, 6})}));
    m_Fake.ClearCalls();
    // The last of the four channel values is for alpha, and 5 stands for a constant GL_ONE.
    m_Api.TextureSwizzle(GL_TEXTURE_2D, 0, 0, 0, 5);
    EXPECT_EQ(m_Fake.CallsTo("glTexParameteri").back(), FakeGLCall("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE}));

    // Changed directly after Start and effective at once, because the support is looked at on each
    // copy. With none, glCopyImageSubData must not be called.
    GetGraphicsCapsGLES().copyTextureSupport = 0;
    m_Fake.ClearCalls();
    m_Api.CopyTextureImage(3, GL_TEXTURE_2D, 4, GL_TEXTURE_2D, 4, 4, 1, 1, 1);
    EXPECT_EQ(m_Fake.CountCalls("glCopyImageSubData"), 0u);
}

// Debug builds report an operation made on a thread that does not own the
// device (the context is not current there); the owner's go unreported.
TEST_F(ApiGLESFakeTest, OperationsOffTheDeviceThreadAreReportedInDebugBuilds)
{
    // The fixture makes and initialises the layer on the test's thread, which is thereby the
    // owner. The Enable below runs there and must go unreported.
    Start(kGLESLevelES30);
    const char* const kReport = "does not own the graphics device";
    ScopedLogCapture capture;
    m_Api.Enable(kGLESCapBlend);
    EXPECT_EQ(capture.CountContaining(kReport), 0u);
    // Joined at once, so the fake driver and the log are not used by two threads together and the
    // counts below are final.
    std::thread([this] {
        m_Api.Disable(kGLESCapBlend);
        m_Api.DrawArrays(kGLESTopologyTriangles, 0, 3, 1);
    }).join();
#ifndef NDEBUG
    // One report for each of the two operations, each naming its own function. With NDEBUG defined
    // the same calls must leave no report.
    EXPECT_EQ(capture.CountContaining(kReport), 2u);
    EXPECT_EQ(capture.CountContaining("ApiGLES::Disable runs"), 1u);
    EXPECT_EQ(capture.CountContaining("ApiGLES::DrawArrays runs"), 1u);
#else
    EXPECT_EQ(capture.CountContaining(kReport), 0u);
#endif
}
} // namespace
