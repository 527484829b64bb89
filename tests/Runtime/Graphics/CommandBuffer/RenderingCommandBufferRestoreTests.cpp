// What an execution puts back on the device and the pass context, and the
// execution of a buffer on an asynchronous compute queue.
#include <cstring>
#include <functional>
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"

namespace RenderingCommandBufferRestoreTests
{
// Executes recorded buffers and compares the state of the device, the pass context and a shadow
// map afterwards with what was set before. The cases mostly go through Run(), which puts changed
// state back; one test executes the buffer directly and keeps the state, to see what a command
// did. The last two tests follow the queue switches in the device log, for asynchronous compute
// and for graphics. SameMatrix serves the matrix checks and compares byte for byte.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

Matrix4x4f Translation(float x)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // A single entry differs from identity, so matrices made with different x values cannot be
    // mistaken for one another.
    m.Get(0, 3) = x;
    return m;
}

class RenderingCommandBufferRestoreTest : public CommandBufferTest
{
protected:
    RenderTexture* ShadowMap()
    {
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        RenderTextureDesc desc;
        desc.width = desc.height = 16;
        desc.colorFormat = kGraphicsFormatShadowAuto;
        desc.depthFormat = kDepthFormatMin24;
        // The size and formats have to be in place before Create makes the texture from them.
        texture->SetRenderTextureDesc(desc);
        texture->AwakeFromLoad(4);
        texture->Create();
        // Differs from the filter mode 0 that the shadow-sampling command sets, so both the change
        // and the restore can be seen.
        texture->SetFilterMode(1);
        return texture;
    }
};

TEST_F(RenderingCommandBufferRestoreTest, WhatCommandsChangedComesBackExceptTheViewport)
{
    struct Case
    {
        const char* name;
        // Runs before the execution: it sets the starting state directly on the device or context
        // and records the commands that change it. These are std::function because the lambdas
        // capture the fixture and the textures.
        std::function<void()> record;
        std::function<void()> check;
    };
    RenderTexture* shadowMap = ShadowMap();
    RenderTexture* target = MakeTarget(kGraphicsFormatRGBA8UNorm);
    const Case cases[] = {
        {"a viewport stays", [this]() { Record().SetViewport(Rectf(1.0f, 2.0f, 3.0f, 4.0f)); },
         [this]() { EXPECT_EQ(device().GetViewport(), RectInt(1, 2, 3, 4)); }},
        {"an enabled scissor does not",
         [this]() { Record().EnableScissor(Rectf(0.0f, 0.0f, 2.0f, 2.0f)); },
         [this]() { EXPECT_FALSE(device().IsScissorEnabled()); }},
        {"a scissor on before is on again after a disable",
         [this]() {
             // Set on the device itself and not recorded, so it is the state that the execution
             // finds and has to bring back.
             device().SetScissorRect(RectInt(1, 1, 5, 5));
             Record().DisableScissor();
         },
         [this]() {
             EXPECT_TRUE(device().IsScissorEnabled());
             EXPECT_EQ(device().GetScissorRect(), RectInt(1, 1, 5, 5));
         }},
        {"matrices",
         [this]() {
             // Three different translations, so a restore that swapped two of the matrices would
             // fail; the recorded 9 stands apart from them all.
             device().SetProjectionMatrix(Translation(1.0f));
             device().SetViewMatrix(Translation(2.0f));
             device().SetWorldMatrix(Translation(3.0f));
             const Matrix4x4f other = Translation(9.0f);
             Record().SetViewProjectionMatrices(&other, &other);
             Record().DrawProcedural(ListMaterial(1), -1, 0, 3);
         },
         [this]() {
             EXPECT_EQ(LinesStarting("DrawNullGeometry").size(), 1u) << "the draw set its own world matrix";
             EXPECT_TRUE(SameMatrix(device().GetProjectionMatrix(), Translation(1.0f)));
             EXPECT_TRUE(SameMatrix(device().GetViewMatrix(), Translation(2.0f)));
             EXPECT_TRUE(SameMatrix(device().GetWorldMatrix(), Translation(3.0f)));
         }},
        {"depth bias",
         [this]() {
             device().SetGlobalDepthBias(1.0f, 2.0f);
             Record().SetGlobalDepthBias(5.0f, 6.0f);
         },
         [this]() {
             float bias = 0.0f, slope = 0.0f;
             device().GetGlobalDepthBias(bias, slope);
             EXPECT_EQ(bias, 1.0f);
             EXPECT_EQ(slope, 2.0f);
         }},
        {"the pass-stencil flag",
         [this]() {
             // The opposite of the true that the loop sets, so a restore writing a fixed true
             // would be caught.
             m_Context.stencilStateEnabled = false;
             Record().SetGlobalFloat(Name("_Any"), 1.0f);
         },
         [this]() { EXPECT_FALSE(m_Context.stencilStateEnabled); }},
        {"the shadow-sampling texture",
         [this, shadowMap]() {
             const int32_t index = Buffer().AddRenderTexture(shadowMap->GetInstanceID());
             Record().Write(kRenderingCommandSetShadowSamplingMode, SetShadowSamplingModeRecord{{index, 0, -1}, 1});
         },
         [shadowMap]() {
             EXPECT_EQ(shadowMap->GetShadowSamplingMode(), 0);
             EXPECT_EQ(shadowMap->GetTextureSettings().filterMode, 1) << "the filter the command replaced came back";
         }},
        {"targets untouched are not set again", [this]() { Record().SetGlobalFloat(Name("_Any"), 1.0f); },
         [this]() { EXPECT_TRUE(LinesStarting("SetRenderTargets").empty()); }},
        {"targets changed come back",
         [this, target]() { Record().SetRenderTarget(Buffer().AddRenderTexture(target->GetInstanceID())); },
         [this]() {
             // One call comes from the command and one from the restore; the case before this one
             // expects none, as its targets never changed.
             EXPECT_EQ(LinesStarting("SetRenderTargets").size(), 2u);
             EXPECT_EQ(RenderTexture::GetActiveTargetOwner(0), nullptr) << "the back buffer again";
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The device and context are shared by all cases, so each starts from an empty buffer, the
        // back buffer, no scissor and the stencil flag on.
        Buffer().Clear();
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        device().DisableScissor();
        m_Context.stencilStateEnabled = true;
        c.record();
        Run();
        c.check();
    }
}

TEST_F(RenderingCommandBufferRestoreTest, TheShadowMapSamplesWithPointFilteringWhileTheBufferRuns)
{
    RenderTexture* shadowMap = ShadowMap();
    const int32_t index = Buffer().AddRenderTexture(shadowMap->GetInstanceID());
    Record().Write(kRenderingCommandSetShadowSamplingMode, SetShadowSamplingModeRecord{{index, 0, -1}, 1});
    RenderingCommandBufferState* state = RenderingCommandBufferState::Create(Buffer(), nullptr, nullptr, nullptr);
    // Called directly instead of through Run(), with true for keeping the state; otherwise the
    // mode and filter would be back at their old values before the checks.
    Buffer().Execute(m_Context, nullptr, *state, true, kRenderingCommandGraphicsQueue);
    RenderingCommandBufferState::Destroy(state);
    EXPECT_EQ(shadowMap->GetShadowSamplingMode(), 1);
    EXPECT_EQ(shadowMap->GetTextureSettings().filterMode, 0) << "kept with keep-state";
}

TEST_F(RenderingCommandBufferRestoreTest, AnAsyncQueueWithoutTheFlagLogsOnceRunsTheCommandsAndReturnsToTheGraphicsQueue)
{
    struct Case
    {
        uint32_t flags;
        // Expected messages in the order they are logged; setting the flag removes the first one
        // but not the one about the unsuitable draw.
        std::vector<std::string> messages;
    } cases[] = {
        {0,
         {"CommandBuffer 'Test buffer' is being executed on an async compute queue but does not have the CommandBufferExecutionFlag "
          "AsyncCompute. Use CommandBuffer.SetExecutionFlags() to fix this.",
          "Command buffer Test buffer contains at least one command (command type: DrawProcedural) that is not suitable to be executed in "
          "async compute: (previous command: SetGlobalFloat)"}},
        {kCommandBufferExecutionAsyncCompute,
         {"Command buffer Test buffer contains at least one command (command type: DrawProcedural) that is not suitable to be executed in "
          "async compute: (previous command: SetGlobalFloat)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Both cases expect the message about the draw, and it would be missing from the second if
        // the first still counted as logged.
        ClearLoggedOnceMessages();
        Buffer().Clear();
        Buffer().SetQueueType(0);
        Buffer().SetExecutionFlags(c.flags);
        Record().SetGlobalFloat(Name("_Value"), 1.0f);
        Record().DrawProcedural(ListMaterial(1), -1, 0, 3);
        ScopedLogCapture capture;
        Run();
        // Run() clears the device log first, so the queue and draw checks below see this second
        // run only, while the capture spans both.
        Run();
        EXPECT_EQ(Messages(capture), c.messages) << "each message once";
        const std::vector<std::string> queues = LinesStarting("SetCommandBufferExecutionMode");
        // Mode 0 is the asynchronous queue taken on entry, mode 3 the return to the graphics
        // queue.
        EXPECT_EQ(queues, (std::vector<std::string>{"SetCommandBufferExecutionMode 0", "SetCommandBufferExecutionMode 3"}));
        EXPECT_EQ(LinesStarting("DrawNullGeometry").size(), 1u) << "the unsuitable command still ran";
    }
}

TEST_F(RenderingCommandBufferRestoreTest, TheGraphicsQueueIsToldOnceAndKeptAfterwards)
{
    Record().SetGlobalFloat(Name("_Value"), 1.0f);
    Run();
    // One line in total: a buffer on the graphics queue announces it at the start and has nothing
    // to switch back at the end.
    EXPECT_EQ(LinesStarting("SetCommandBufferExecutionMode"), std::vector<std::string>{"SetCommandBufferExecutionMode 3"});
}
} // namespace RenderingCommandBufferRestoreTests
