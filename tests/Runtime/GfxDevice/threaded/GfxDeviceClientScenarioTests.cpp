// One scripted run of three frames, straight on the null device and through the
// client in every mode: the real device must see the same calls and frames.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxTextureCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/GfxDevice/ComputeShaderTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace
{
// Global because the callback is a plain function pointer. The test reads it only after a run has
// ended in FinishRendering, so a call from the render thread needs no lock.
std::vector<uint64_t> gScenarioPluginValues;

void ScenarioPluginEvent(uint64_t value, uint64_t /*unused*/)
{
    gScenarioPluginValues.push_back(value);
}

// Serializing operations that a client records once and replays each frame.
void RunScenarioListOperations(GfxDevice& device)
{
    // No argument depends on the frame, since a list recorded in frame 0 replays the same values
    // in frames 1 and 2; a direct run calls this in each frame and has to give the same lines.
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
    // Frame 1 takes 6 two-byte indices; frames 0 and 2 ask for none and pass a null index pointer,
    // so both forms of chunk are covered.
    const uint32_t indexCount = frame % 2 ? 6 : 0;
    if (!vbo.GetChunk(16, 300 + frame, indexCount ? 2 : 0, indexCount, kPrimitiveTriangles, &vertices, indexCount ? &indices : nullptr))
        return;
    // Fills the whole chunk: frame 1 has 301 vertices of 16 bytes, so 4816 bytes, with values that
    // wrap at 256 and shift by one per frame.
    for (uint32_t i = 0; i < (300u + frame) * 16u; ++i)
        static_cast<uint8_t*>(vertices)[i] = uint8_t(i + frame);
    if (indices)
    {
        for (uint32_t i = 0; i < indexCount; ++i)
            static_cast<uint16_t*>(indices)[i] = uint16_t(i);
    }
    vbo.ReleaseChunk(300 + frame, indexCount);
    // Changed between release and draw, so that DrawChunk has to be issued with the state set
    // after the chunk was filled.
    device.SetOddNegativeScale(frame == 1);
    vbo.DrawChunk(nullptr);
}

// Plain pointers without ownership: MakeScenarioBuffers creates the buffers and
// RunScenarioResources deletes them within the same frame.
struct ScenarioFrameResources
{
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
};

// Made while nothing is in flight (the frame before ended with a wait), with
// the first write in place, as a device that maps from any thread allows.
ScenarioFrameResources MakeScenarioBuffers(GfxDevice& device, GfxDeviceNull& real, int frame)
{
    ScenarioFrameResources made{MakeClientTestBuffer(device, 256, kGfxBufferTargetVertex), MakeClientTestBuffer(device, 64, kGfxBufferTargetIndex)};
    // On only for this first write; it is off again before RunScenarioResources, so the second
    // write to the vertex buffer takes the staged way.
    real.SetThreadSafeBufferWrites(true);
    if (auto* bytes = static_cast<uint8_t*>(device.BeginBufferWrite(made.vertices, 0, 64)))
        std::memset(bytes, 0x30 + frame, 64);
    device.EndBufferWrite(made.vertices, 64);
    real.SetThreadSafeBufferWrites(false);
    return made;
}

// Buffers written staged and by ranges, textures uploaded by copy and by
// address, a render pass over two surfaces with a draw, a compute dispatch
// and a screenshot; each object destroyed right after its last use.
bool RunScenarioResources(GfxDevice& device, const ScenarioFrameResources& buffers, int frame)
{
    // The writes to the vertex buffer do not overlap: bytes 0 to 63 were filled at creation, 64 to
    // 95 are filled here, and the ranges below cover 100 to 102 and 200 to 204.
    if (auto* staged = static_cast<uint8_t*>(device.BeginBufferWrite(buffers.vertices, 64, 32)))
        std::memset(staged, 0x50 + frame, 32);
    device.EndBufferWrite(buffers.vertices, 32);
    const uint8_t first[3] = {1, 2, uint8_t(frame)};
    const uint8_t second[5] = {9, 8, 7, 6, uint8_t(frame)};
    const GfxBufferRange ranges[2] = {{100, 3, first}, {200, 5, second}};
    // 100 and 205 are the span around both ranges, from the start of the first to the end of the
    // second, 200 + 5.
    device.UpdateBufferRanges(buffers.vertices, ranges, 2, 100, 205);
    std::vector<uint16_t> indexData(32);
    for (size_t i = 0; i < indexData.size(); ++i)
        indexData[i] = uint16_t(i + frame);
    device.UpdateBuffer(buffers.indices, indexData.data(), 0);

    // The referenced pixels live until the frame's closing wait.
    static std::vector<uint8_t> referenced;
    referenced.assign(1024, uint8_t(0x70 + frame));
    std::vector<uint8_t> copied(1024, uint8_t(0x10 + frame));
    // The ids within a frame are 10 apart and the frame adds at most 2, so frame 2 uses 902, 912,
    // 922 and 932 and nothing collides.
    const TextureID texture = 900 + frame;
    // The vector copied is gone when this function returns, before the frame's closing wait, so
    // this upload has to take the bytes with it; 1024 is 16 x 16 x 4.
    device.UploadTexture2D(texture, 2, copied.data(), copied.size(), 16, 16, 4, 1, 0);
    device.UploadTexture2D(texture + 10, 2, referenced.data(), referenced.size(), 16, 16, 4, 1, kGfxTextureUploadByReference);
    // A raw 40-byte record, aligned for the cast below; byte 4 changes with the frame, so each
    // frame carries another record.
    alignas(8) uint8_t sampler[40] = {};
    sampler[0] = 2;
    sampler[4] = uint8_t(frame);
    device.SetTextureParams(texture, *reinterpret_cast<const GfxTextureSamplerParams*>(sampler));

    RenderSurfaceHandle color = device.CreateRenderColorSurface(texture + 20, 32, 32, 1, 1, -1, 2, GraphicsFormat(4), 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(texture + 30, 32, 32, 1, 1, 2, DepthBufferFormat(2), 0);
    RenderPassSetup pass;
    pass.attachments.resize(2);
    pass.attachments[0].surface = color.object;
    pass.attachments[0].loadAction = kLoadActionClear;
    pass.attachments[0].clearValue[1] = 0.25f * float(frame);
    pass.attachments[1].surface = depth.object;
    pass.attachments[1].loadAction = kLoadActionClear;
    pass.attachments[1].clearValue[0] = 1.0f;
    pass.depthAttachment = 1;
    pass.subPasses.resize(1);
    pass.subPasses[0].colorOutputs.push_back(0);
    device.BeginRenderPass(pass);
    // Asked without a wait: the device front has to know the surfaces of the pass even if the real
    // device has not begun it yet.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), color.object);
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), depth.object);
    GfxBuffer* const streams[1] = {buffers.vertices};
    const int32_t strides[1] = {16};
    DrawBuffersRange draw;
    draw.indexCount = uint32_t(6 + frame);
    device.DrawBuffers(buffers.indices, 2, streams, strides, 1, &draw, 1, nullptr);
    device.EndRenderPass();
    // Binds the back buffer again before the two surfaces are destroyed, so they are not the
    // current targets when they go.
    BindClientTestBackBuffer(device);
    device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
    device.DeleteBuffer(buffers.vertices);
    device.DeleteBuffer(buffers.indices);

    static const uint8_t kKernel[] = {'k', 'e', 'r', 'n'};
    ComputeProgramHandle program = device.CreateComputeProgram(kKernel, sizeof(kKernel));
    void* constants[1] = {};
    const uint32_t constantSize = 16;
    device.CreateComputeConstantBuffers(1, &constantSize, constants);
    ComputeShaderKernelState state{};
    state.program = program;
    state.textureCount = 1;
    state.textureID[0] = int32_t(texture);
    state.outCount = 1;
    state.outBufferID[0] = 40 + frame;
    const uint8_t block[16] = {uint8_t(frame)};
    const uint32_t sizes[1] = {16};
    const uint32_t offsets[1] = {0};
    const int32_t bindPoints[1] = {0};
    // The update only points at block, sizes, offsets and bindPoints on this stack, which are gone
    // before the frame's closing wait, so a front that defers the call has to carry their
    // contents.
    ComputeConstantBufferUpdate update;
    update.count = 1;
    update.dirtyMask = 1;
    update.blockSize = sizeof(block);
    update.block = block;
    update.sizes = sizes;
    update.offsets = offsets;
    update.bindPoints = bindPoints;
    device.SetComputeProgram(program);
    device.UpdateComputeConstantBuffers(1, constants, &update);
    device.UpdateComputeResources(program, &state);
    device.DispatchComputeProgram(program, 4, 2, 1 + frame);
    device.DestroyComputeConstantBuffers(1, constants);
    device.DestroyComputeProgram(program);

    uint8_t pixels[4 * 4 * 4];
    // Writes 4 x 4 x 4 = 64 bytes to this stack and returns the result, so the answer has to be
    // there when the call returns.
    const bool captured = device.CaptureScreenshot(0, 0, 4, 4, pixels);
    device.DeleteTexture(texture);
    device.DeleteTexture(texture + 10);
    return captured;
}

// What one run leaves for comparison: the real device's log, one hash per frame and one screenshot
// result per frame.
struct ScenarioResult
{
    std::vector<std::string> lines;
    std::vector<uint64_t> frameHashes;
    std::vector<bool> screenshots;
};

// The scenario on any device front; big constant-buffer blocks go streamed
// through a small ring.
void RunClientScenario(GfxDevice& device, GfxDeviceNull& real, std::vector<uint64_t>& frameHashes, std::vector<bool>& screenshots)
{
    // 40000 bytes are more than half of the smallest ring, 65536 bytes; only frame 1 sends all of
    // them, the others send 64.
    std::vector<uint8_t> constants(40000);
    for (size_t i = 0; i < constants.size(); ++i)
        constants[i] = uint8_t(i * 7);
    // A client records the list's operations in the first frame and replays them after.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&device);
    // Stays null on a direct device, where client is null too and the operations are called in
    // each frame.
    ThreadedDisplayList* list = nullptr;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Comes before BeginFrame, as the direct first write needs a real device with no work left
        // in flight.
        const ScenarioFrameResources buffers = MakeScenarioBuffers(device, real, frame);
        device.BeginFrame();
        BlendStateDesc blend;
        // Frame 2 repeats the mask of frame 0, so a description that is already known gets asked
        // for again; the depth function and cull mode differ in each frame.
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
        // The second value needs 33 bits, so it arrives only if all 64 bits are carried.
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
        screenshots.push_back(RunScenarioResources(device, buffers, frame));
        if (!client)
            RunScenarioListOperations(device);
        else if (!list)
        {
            // Ending the recording also runs the list once, so frame 0 gives the real device these
            // calls just as the replays in frames 1 and 2 do.
            ASSERT_TRUE(client->BeginThreadedRecording());
            RunScenarioListOperations(device);
            ASSERT_TRUE(client->EndThreadedRecording(&list));
        }
        else
            list->Call(nullptr);

        device.InsertCustomMarkerCallback(&ScenarioPluginEvent, 40 + frame);
        // Without a render thread the client's fence is 0 and this wait returns at once; with one
        // it blocks until the commands so far have run.
        device.WaitOnCPUFence(device.InsertCPUFence());
        if (frame == 1)
        {
            // Takes the real device over to this thread in mid-frame, so this viewport goes to it
            // directly; the commands before it must have run first or the order of lines would
            // differ.
            device.AcquireContext();
            device.SetViewport(RectInt(5, 5, 10, 10));
            device.ReleaseContext();
        }
        device.DisableScissor();
        device.EndFrame();
        device.PresentFrame();
        // The frame hash is read from the real device on the next line; without this wait the
        // render thread might not have presented the frame yet.
        device.FinishRendering();
        frameHashes.push_back(real.GetLastFrameHash());
    }
    if (list)
        list->Release();
}

ScenarioResult ScenarioLines(const GfxDeviceNull& device, std::vector<uint64_t> frameHashes, std::vector<bool> screenshots)
{
    ScenarioResult result;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        result.lines.emplace_back(call.line.c_str());
    result.frameHashes = std::move(frameHashes);
    result.screenshots = std::move(screenshots);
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
        direct.SetFrameHashing(true);
        std::vector<uint64_t> hashes;
        std::vector<bool> screenshots;
        gScenarioPluginValues.clear();
        RunClientScenario(direct, direct, hashes, screenshots);
        expected = ScenarioLines(direct, hashes, screenshots);
        EXPECT_EQ(expected.screenshots, (std::vector<bool>{true, true, true}));
        EXPECT_EQ(gScenarioPluginValues, (std::vector<uint64_t>{40, 41, 42}));
    }
    // What the comparison covers, as the real device logs it.
    for (const char* op : {"CreateBlendState", "CreateColorRenderSurfacePlatform", "SetRenderTargets", "EndBufferWrite", "UpdateBuffer",
                           "UploadTexture2D", "SetTextureParams", "SetInstanceProperties", "DrawBuffers", "ImmediateEnd", "UpdateComputeResources",
                           "UpdateComputeConstantBuffers", "DispatchComputeProgram", "CaptureScreenshot", "DeleteBuffer", "DestroyRenderSurfacePlatform", "PresentFrame"})
    {
        // rfind from position 0 matches only at the start of the line.
        const auto starts = [op](const std::string& line) { return line.rfind(op, 0) == 0; };
        EXPECT_TRUE(std::any_of(expected.lines.begin(), expected.lines.end(), starts)) << op;
    }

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
        real.SetFrameHashing(true);
        real.AcquireContext();
        std::vector<uint64_t> hashes;
        std::vector<bool> screenshots;
        // The callback only appends, so without clearing, the values of the run before would still
        // be there.
        gScenarioPluginValues.clear();
        {
            std::optional<GfxDeviceClient> client;
            client.emplace(test.mode, &real, test.ringBytes);
            // The real device lives on this stack and is read after the client is gone, so the
            // client must not destroy it.
            client->DisownRealDevice();
            ASSERT_TRUE(client->Start());
            RunClientScenario(*client, real, hashes, screenshots);
        }
        // The client is destroyed by now, so this thread holds the context again and no render
        // thread writes to the log while it is read.
        real.ReleaseContext();
        const ScenarioResult result = ScenarioLines(real, hashes, screenshots);
        EXPECT_EQ(result.lines, expected.lines);
        EXPECT_EQ(result.frameHashes, expected.frameHashes);
        EXPECT_EQ(result.screenshots, expected.screenshots);
        EXPECT_EQ(gScenarioPluginValues, (std::vector<uint64_t>{40, 41, 42}));
        EXPECT_EQ(real.GetContextRule().GetViolationCount(), 0u);
    }
}
} // namespace
