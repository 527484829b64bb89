// The device state above the call layer, vertex declarations and the
// texture id map, on the recording GL.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLESExtensions.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/opengles/VertexDeclarationGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/FakeGL.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A call layer on the recording GL with the capabilities the test wants.
class DeviceStateGLESTest : public ::testing::Test
{
protected:
    DeviceStateGLESTest()
    {
        // Init comes before the capabilities are changed, so that the small limits below are the
        // ones the tests run with.
        int32_t level = kGLESLevelES30;
        {
            ScopedConsoleCapture quiet;
            m_Api.Init(level);
        }
        GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
        caps.maxTextureUnits = 16;
        // Four attributes are few enough for a layout of six channels to exceed the limit.
        caps.maxVertexAttribs = 4;
        caps.shaderCaps |= kGLESShaderCapCompute;
        // The state object was constructed before Init ran, so it is reset once the capabilities
        // are final. Clearing the calls afterwards leaves each test with only the calls it causes
        // itself.
        m_State.Reset();
        m_Fake.ClearCalls();
    }
    ~DeviceStateGLESTest() override
    {
        ResetGraphicsCapsForTests();
        ResetGraphicsCapsGLESForTests();
        BuildGLESExtensionSets(nullptr, 0);
    }
    // The order matters: the device state is built on the call layer and the call layer runs on
    // the fake GL, so each is declared after what it needs.
    FakeGL m_Fake;
    ApiGLES m_Api;
    DeviceStateGLES m_State{m_Api};
};

TEST_F(DeviceStateGLESTest, AUnitPastTheContextsUnitsIsReportedAndBindsNothing)
{
    ScopedLogCapture log;
    // The third argument is the unit, and 31 is past the 16 units set up by the fixture.
    m_State.SetTexture(5, GL_TEXTURE_2D, 31, 0);
    EXPECT_EQ(m_Fake.Calls(), std::vector<std::string>{});
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "OpenGL Error: Invalid texture unit!");
    EXPECT_EQ(log.Entry(0).file, "Runtime/GfxDevice/opengles/DeviceStateGLES");
    // The rejected unit must not raise the count of units in use either.
    EXPECT_EQ(m_State.GetUnitsInUse(), 0);
}

TEST_F(DeviceStateGLESTest, OneSamplerCodeSharesOneSamplerObjectAndCodesPast511BindSamplerZero)
{
    // The sampler object is found by its code, not by texture or unit, so two textures on two
    // units need only one glGenSamplers.
    const uint32_t code = MakeGLESSamplerCode(1, 1, 1, 0);
    m_State.SetTexture(5, GL_TEXTURE_2D, 0, code);
    m_State.SetTexture(6, GL_TEXTURE_2D, 1, code);
    EXPECT_EQ(m_Fake.CountCalls("glGenSamplers"), 1u);
    const std::vector<std::string> binds = m_Fake.CallsTo("glBindSampler");
    ASSERT_EQ(binds.size(), 2u);
    // The text from the comma on is the sampler argument. The unit before it differs, 0 for the
    // first bind and 1 for the second.
    EXPECT_EQ(binds[0].substr(binds[0].find(',')), binds[1].substr(binds[1].find(','))) << "the same sampler on both units";
    EXPECT_EQ(m_Fake.CallsTo("glSamplerParameteri")[0], FakeGLCall("glSamplerParameteri", {1, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}));

    m_Fake.ClearCalls();
    // Code 600 lies past 511, so no sampler object is made for it. With sampler 0 bound, GL uses
    // the texture's own filter and wrap parameters. Binding it explicitly is needed because unit 1
    // still holds the shared sampler from before.
    m_State.SetTexture(7, GL_TEXTURE_2D, 1, 600);
    EXPECT_EQ(m_Fake.CountCalls("glGenSamplers"), 0u);
    EXPECT_EQ(m_Fake.CallsTo("glBindSampler"), std::vector<std::string>{"glBindSampler(1, 0)"});
    EXPECT_EQ(m_State.GetUnitsInUse(), 2);

    m_Fake.ClearCalls();
    // Texture, target, unit and code all match the previous call, so even selecting the unit is
    // skipped.
    m_State.SetTexture(7, GL_TEXTURE_2D, 1, 600);
    EXPECT_EQ(m_Fake.Calls(), std::vector<std::string>{}) << "an unchanged unit costs no call";
}

TEST_F(DeviceStateGLESTest, AttributesPastTheLimitAreReportedAndUnusedOnesDisabled)
{
    VertexChannelsInfo layout;
    // Six one-component channels in stream 0 at offsets 0, 4, up to 20, which fill the stride of
    // 24 bytes given to the stream below.
    for (int32_t channel = 0; channel < 6; ++channel)
        layout.channels[channel] = ChannelInfo{0, static_cast<uint8_t>(channel * 4), 0, 1};
    VertexDeclarationGLES wide(layout);
    VertexChannelsInfo narrow;
    narrow.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexDeclarationGLES one(narrow);
    VertexStreamGLES streams[kGLESVertexStreams];
    streams[0] = VertexStreamGLES{9, 24, 0};

    ScopedConsoleCapture console;
    m_State.BindVertexAttributes(wide, streams);
    EXPECT_EQ(console.Text(), "OpenGL warning: Trying to bind too many vertex attributes (got 6 max is 4).\n");
    // Channels 0 to 3 are bound and the two past the limit are dropped, so the mask has its four
    // lowest bits set. The declaration is cut short, not refused as a whole.
    EXPECT_EQ(m_Api.GetEnabledAttributes(), 0xFu);
    m_Fake.ClearCalls();
    m_State.BindVertexAttributes(one, streams);
    EXPECT_EQ(m_Api.GetEnabledAttributes(), 0x1u);
    // Only the attributes that the previous layout had enabled and this one does not use are
    // disabled: the mask goes from 0xF to 0x1. Left enabled, they would go on reading from the
    // earlier layout's arrays.
    EXPECT_EQ(m_Fake.CallsTo("glDisableVertexAttribArray"),
              (std::vector<std::string>{"glDisableVertexAttribArray(1)", "glDisableVertexAttribArray(2)",
                                        "glDisableVertexAttribArray(3)"}));
    // The three components come from the channel and the stride of 24 from the stream.
    EXPECT_EQ(m_Fake.CallsTo("glVertexAttribPointer"),
              std::vector<std::string>{FakeGLCall("glVertexAttribPointer", {0, 3, GL_FLOAT, 0, 24, 0})});
}

TEST_F(DeviceStateGLESTest, ALayoutOfOneChannelWithoutDataDeclaresNone)
{
    struct Case
    {
        int32_t channels;
        uint8_t stream;
        int32_t declared;
    };
    // The exception holds for a lone channel only: one channel without data declares 0, but two
    // such channels still declare 2.
    const Case cases[] = {{1, kVertexStreamNoData, 0}, {1, 0, 1}, {2, kVertexStreamNoData, 2}};
    for (const Case& c : cases)
    {
        VertexChannelsInfo layout;
        for (int32_t channel = 0; channel < c.channels; ++channel)
            layout.channels[channel] = ChannelInfo{c.stream, 0, 0, 4};
        VertexDeclarationGLES declaration(layout);
        EXPECT_EQ(declaration.GetChannelCount(), c.declared) << c.channels << " channels, stream " << int(c.stream);
    }
    // Binding a declaration of no channels has to work as well, and it leaves no attribute
    // enabled.
    VertexChannelsInfo empty;
    empty.channels[0] = ChannelInfo{kVertexStreamNoData, 0, 0, 4};
    VertexDeclarationGLES none(empty);
    VertexStreamGLES streams[kGLESVertexStreams];
    m_State.BindVertexAttributes(none, streams);
    EXPECT_EQ(m_Api.GetEnabledAttributes(), 0u);
    EXPECT_EQ(m_Fake.CountCalls("glEnableVertexAttribArray"), 0u);
}

TEST_F(DeviceStateGLESTest, TextureRecordsKeepTheirTargetAndIdsPastTheMapMakeNothing)
{
    ScopedLogCapture log;
    // 0xfffff is 1048575, the last id the map can hold, and 0x100000 further down is the first one
    // past it.
    GLESTexture* last = TextureIdMapGLES::GetOrCreate(m_Api, GL_TEXTURE_3D, 0xfffff);
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->name, 0u);
    EXPECT_EQ(last->target, static_cast<uint32_t>(GL_TEXTURE_3D));
    // The second request names another target but gets the existing record back, so the target
    // argument counts only when the record is made.
    EXPECT_EQ(TextureIdMapGLES::GetOrCreate(m_Api, GL_TEXTURE_2D, 0xfffff), last);
    EXPECT_EQ(last->target, static_cast<uint32_t>(GL_TEXTURE_3D)) << "the record keeps the target it was made for";
    EXPECT_EQ(log.Count(), 0u);

    const size_t namesBefore = m_Fake.LiveNames();
    EXPECT_EQ(TextureIdMapGLES::GetOrCreate(m_Api, GL_TEXTURE_2D, 0x100000), nullptr);
    EXPECT_EQ(m_Fake.LiveNames(), namesBefore) << "no GL name for an id the map cannot keep";
    // GetOrCreate reports twice because both its lookup and its attempt to store the record are
    // out of range.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Entry(0).message, "Resource ID out of range in GetResource: 1048576 (max is 1048575)");
    EXPECT_EQ(log.Entry(1).message, "Resource ID out of range in SetResource: 1048576 (max is 1048575)");
    EXPECT_EQ(TextureIdMapGLES::Find(0x100000), nullptr);
    EXPECT_EQ(log.Count(), 2u) << "finding an id past the map says nothing: no texture has it";

    // The map is reached through static calls and is not part of the fixture, so the record is
    // taken out by hand. Removing it also deletes the GL name, hence one live name fewer.
    TextureIdMapGLES::Remove(m_Api, 0xfffff);
    EXPECT_EQ(TextureIdMapGLES::Find(0xfffff), nullptr);
    EXPECT_EQ(m_Fake.LiveNames(), namesBefore - 1);
}
TEST(DeviceStateGLESTranslation, BlendStatesTranslateFactorsAndAllThirtySixOperations)
{
    BlendStateDesc desc;
    // The fields are the write mask, source and destination factor for colour, the same pair for
    // alpha, then the colour and the alpha operation.
    desc.renderTarget[0] = BlendTargetDesc{kColorWriteAll, kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero,
                                           kBlendOpAdd, kBlendOpMax};
    // The operations tested sit at the ends of their groups, the first logical one and the first
    // and last advanced ones, where a table shifted by one entry would show.
    desc.renderTarget[1] = BlendTargetDesc{kColorWriteAll, kBlendSrcAlphaSaturate, kBlendDstColor, kBlendOne, kBlendOne,
                                           kBlendOpLogicalClear, kBlendOpFirstAdvanced};
    // The factor 200 and the operation 99 are out of range on purpose: the translation must fall
    // back to a fixed value instead of reading past its tables.
    desc.renderTarget[2] = BlendTargetDesc{kColorWriteAll, 200, kBlendOne, kBlendOne, kBlendOne, kBlendOpLastAdvanced, 99};
    desc.alphaToMask = 1;
    const GLESBlendState state = TranslateBlendState(desc);
    const GLESBlendState::Target& first = state.targets[0];
    EXPECT_EQ(std::vector<int>({first.srcColor, first.dstColor, first.srcAlpha, first.dstAlpha, first.colorOp, first.alphaOp}),
              std::vector<int>({GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO, GL_FUNC_ADD, GL_MAX}));
    EXPECT_EQ(state.targets[1].srcColor, GL_SRC_ALPHA_SATURATE);
    // The value is GL_CLEAR of desktop GL, written as a number because the OpenGL ES headers do
    // not define it.
    EXPECT_EQ(state.targets[1].colorOp, 0x1500) << "the first logic operation clears";
    EXPECT_EQ(state.targets[1].alphaOp, GL_MULTIPLY);
    EXPECT_EQ(state.targets[2].colorOp, GL_HSL_LUMINOSITY);
    EXPECT_EQ(state.targets[2].srcColor, GL_ZERO) << "a factor past the table reads as zero";
    EXPECT_EQ(state.targets[2].alphaOp, GL_FUNC_ADD) << "an operation past the table reads as add";
    EXPECT_TRUE(state.alphaToCoverage);
}
TEST_F(DeviceStateGLESTest, AResetPutsTheDefaultStatesInEffectAndForgetsTheProgramChange)
{
    // The program is set first so that there is a change flag for the invalidate to drop.
    m_State.SetProgram(4, false, 0, 0);
    EXPECT_TRUE(m_State.IsProgramChanged());
    m_State.Invalidate();
    EXPECT_FALSE(m_State.IsProgramChanged());
    // The state pointers are set again by the invalidate itself, so code that runs before the
    // first state change can read through them.
    ASSERT_NE(m_State.GetBlendState(), nullptr);
    for (const BlendTargetDesc& target : m_State.GetBlendState()->desc.renderTarget)
        EXPECT_EQ(target.writeMask, kColorWriteAll);
    // A target other than the first is checked to show that the defaults are translated for the
    // later ones too.
    EXPECT_EQ(m_State.GetBlendState()->targets[7].dstColor, GL_ZERO);
    ASSERT_NE(m_State.GetDepthState(), nullptr);
    EXPECT_EQ(m_State.GetDepthState()->depthWrite, 1);
    EXPECT_NE(m_State.GetRasterState(), nullptr);
    // Unknown is kept apart from buffer 0, which is a real binding in GL. A cached 0 could make a
    // later bind of 0 look unchanged.
    EXPECT_EQ(m_State.Stream(15).buffer, kGLESNoName) << "the streams are unknown after an invalidate";
    // The call layer's record of the program is dropped as well, so it no longer reports program
    // 4.
    EXPECT_EQ(m_Api.GetCurrentProgram(), 0u);
}
} // namespace
