// One scripted run of three frames, straight on the null device and through the
// client in every mode: the real device must see the same calls and frames.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Graphics/Mesh/DynamicVBO.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
std::vector<uint64_t> gScenarioPluginValues;

void ScenarioPluginEvent(uint64_t value, uint64_t /*unused*/)
{
    gScenarioPluginValues.push_back(value);
}

// Serializing operations that a client records once and replays each frame.
void RunScenarioListOperations(GfxDevice& device)
{
    device.SetViewport(RectInt(2, 4, 64, 32));
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(7, 8, 9));
    device.SetWorldMatrix(matrix);
    const ColorRGBAf color{0, 0.5f, 0, 1};
    device.Clear(1, &color, 0.5f, 0);
    device.SetScissorRect(RectInt(3, 3, 9, 9));
}

// A chunk of dynamic geometry, indexed on odd frames, drawn after a state change.
// All of it is released: the render thread asks its ring only for what was written.
void RunScenarioDynamicChunk(GfxDevice& device, int frame)
{
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    const uint32_t indexCount = frame % 2 ? 6 : 0;
    if (!vbo.GetChunk(16, 300 + frame, indexCount ? 2 : 0, indexCount, kPrimitiveTriangles, &vertices, indexCount ? &indices : nullptr))
        return;
    for (uint32_t i = 0; i < (300u + frame) * 16u; ++i)
        static_cast<uint8_t*>(vertices)[i] = uint8_t(i + frame);
    if (indices)
    {
        for (uint32_t i = 0; i < indexCount; ++i)
            static_cast<uint16_t*>(indices)[i] = uint16_t(i);
    }
    vbo.ReleaseChunk(300 + frame, indexCount);
    device.SetOddNegativeScale(frame == 1);
    vbo.DrawChunk(nullptr);
}

struct ScenarioResult
{
    std::vector<std::string> lines;
    std::vector<uint64_t> frameHashes;
};

// The scenario on any device front; big constant-buffer blocks go streamed
// through a small ring.
void RunClientScenario(GfxDevice& device, const GfxDeviceNull& real, std::vector<uint64_t>& frameHashes)
{
    std::vector<uint8_t> constants(40000);
    for (size_t i = 0; i < constants.size(); ++i)
        constants[i] = uint8_t(i * 7);
    // A client records the list's operations in the first frame and replays them after.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&device);
    ThreadedDisplayList* list = nullptr;
    for (int frame = 0; frame < 3; ++frame)
    {
        device.BeginFrame();
        BlendStateDesc blend;
        blend.renderTarget[0].writeMask = uint8_t(frame == 1 ? 3 : 15);
        DepthStateDesc depth;
        depth.depthWrite = 1;
        depth.depthFunc = uint8_t(frame + 1);
        RasterStateDesc raster;
        raster.cullMode = frame % 3;
        StencilStateDesc stencil;
        stencil.stencilEnable = uint8_t(frame & 1);
        device.SetBlendState(device.CreateBlendState(blend));
        device.SetDepthState(device.CreateDepthState(depth));
        device.SetRasterState(device.CreateRasterState(raster));
        device.SetStencilState(device.CreateStencilState(stencil), frame);
        device.SetSRGBWrite(frame == 2);
        device.SetWireframe(frame == 1);
        device.SetUserBackfaceMode(frame == 0);
        device.SetForceCullMode(frame - 1);
        // Each changes its value: a recording client drops repeats, as its mirrors answer for them.
        device.SetInvertProjectionMatrix(frame != 1);
        device.SetGlobalDepthBias(0.5f * float(frame), 1.0f);

        device.SetViewport(RectInt(0, 0, 320 + frame, 200));
        device.SetScissorRect(RectInt(1, 2, 30, 40 + frame));
        Matrix4x4f matrix;
        matrix.SetTranslate(Vector3f(float(frame), 2, 3));
        device.SetWorldMatrix(matrix);
        device.SetViewMatrix(matrix);
        device.SetProjectionMatrix(matrix);
        device.UpdateViewProjectionMatrix();
        device.SetStereoActiveEyeMask(frame == 1 ? 3 : 1);
        device.SetSinglePassStereo((frame + 1) % 3);

        const ColorRGBAf color{0.25f * float(frame), 0, 1, 1};
        device.Clear(7, &color, 1.0f, frame);
        const uint64_t samplers[2] = {uint64_t(frame), 0x123456789ull};
        device.SetSamplers(kShaderFragment, 2, samplers);
        device.UpdateConstantBuffer(100 + frame, constants.data(), frame == 1 ? constants.size() : 64);

        // The caller's sheets may go at once: the commands hold their own.
        {
            ShaderPropertySheet instance;
            instance.SetFloat(PropertyIDFromName("_ScenarioInstanceValue"), float(frame));
            device.SetInstanceProperties(instance);
        }
        ShaderPropertySheet* shared = ShaderPropertySheet::CreateShared(kMemShader);
        device.SetInstancePropertiesShared(shared);
        shared->Release();

        device.ImmediateBegin(kPrimitiveTriangles, 0);
        device.ImmediateColor(1, 0, 0, 1);
        device.ImmediateVertex(0, 0, 0);
        device.ImmediateVertex(1, 0, 0);
        device.ImmediateVertex(0, 1, float(frame));
        device.ImmediateEnd();

        RunScenarioDynamicChunk(device, frame);
        if (!client)
            RunScenarioListOperations(device);
        else if (!list)
        {
            ASSERT_TRUE(client->BeginThreadedRecording());
            RunScenarioListOperations(device);
            ASSERT_TRUE(client->EndThreadedRecording(&list));
        }
        else
            list->Call(nullptr);

        device.InsertCustomMarkerCallback(&ScenarioPluginEvent, 40 + frame);
        device.WaitOnCPUFence(device.InsertCPUFence());
        if (frame == 1)
        {
            device.AcquireContext();
            device.SetViewport(RectInt(5, 5, 10, 10));
            device.ReleaseContext();
        }
        device.DisableScissor();
        device.EndFrame();
        device.PresentFrame();
        device.FinishRendering();
        frameHashes.push_back(real.GetLastFrameHash());
    }
    if (list)
        list->Release();
}

ScenarioResult ScenarioLines(const GfxDeviceNull& device, std::vector<uint64_t> frameHashes)
{
    ScenarioResult result;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        result.lines.emplace_back(call.line.c_str());
    result.frameHashes = std::move(frameHashes);
    return result;
}

struct ScenarioCase
{
    GfxThreadingMode mode;
    uint32_t ringBytes;
};

TEST(GfxDeviceClientScenario, EveryModeGivesTheRealDeviceTheCallsAndFramesOfADirectRun)
{
    ScenarioResult expected;
    {
        GfxDeviceNull direct;
        direct.SetLogging(true);
        std::vector<uint64_t> hashes;
        gScenarioPluginValues.clear();
        RunClientScenario(direct, direct, hashes);
        expected = ScenarioLines(direct, hashes);
        EXPECT_EQ(gScenarioPluginValues, (std::vector<uint64_t>{40, 41, 42}));
    }
    ASSERT_GT(expected.lines.size(), 60u);

    const ScenarioCase cases[] = {
        {kGfxThreadingModeNonThreaded, GfxDeviceClient::kRingBytes},
        {kGfxThreadingModeThreaded, GfxDeviceClient::kRingBytes},
        {kGfxThreadingModeThreaded, 64u << 10}, // wraps; the 40000-byte block is streamed
    };
    for (const ScenarioCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(test.mode) << " ring " << test.ringBytes);
        GfxDeviceNull real;
        real.SetLogging(true);
        real.AcquireContext();
        std::vector<uint64_t> hashes;
        gScenarioPluginValues.clear();
        {
            std::optional<GfxDeviceClient> client;
            client.emplace(test.mode, &real, test.ringBytes);
            client->DisownRealDevice();
            ASSERT_TRUE(client->Start());
            RunClientScenario(*client, real, hashes);
        }
        real.ReleaseContext();
        const ScenarioResult result = ScenarioLines(real, hashes);
        EXPECT_EQ(result.lines, expected.lines);
        EXPECT_EQ(result.frameHashes, expected.frameHashes);
        EXPECT_EQ(gScenarioPluginValues, (std::vector<uint64_t>{40, 41, 42}));
        EXPECT_EQ(real.GetContextRule().GetViolationCount(), 0u);
    }
}
} // namespace
