#pragma once
// The player run in the benchmark's process (on its main thread, where the
// engine starts) over the lit test scene built by the content builder,
// straight on the device, Mesa's software rasteriser, the headless 1334 x 750
// screen. Inside the second frame's present, with the scene loaded and the
// device's context current, it runs the work it was given: a benchmark
// times player frames and loops of its own there. The engine starts once
// per process.
//
//     const std::string error = PlayLitSceneForBenchmark(400, [&](LitSceneBenchDevice& device) { ... });
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

// Programs and their values as a pass set them while recording.
struct LitBenchPass
{
    std::array<GpuProgram*, kShaderTypeCount> programs{};
    std::array<const GpuProgramParameters*, kShaderTypeCount> params{};
    std::vector<uint8_t> values;
};

// The scissor in effect (the forward loop's additional lights draw in their screen rectangles).
struct LitBenchScissor
{
    bool enabled = false;
    RectInt rect{0, 0, 0, 0};
    bool operator==(const LitBenchScissor&) const = default;
};

// The render states in effect.
struct LitBenchStates
{
    const CachedBlendState* blend = nullptr;
    const CachedDepthState* depth = nullptr;
    const CachedRasterState* raster = nullptr;
    const CachedStencilState* stencil = nullptr;
    int32_t stencilRef = 0;
    LitBenchScissor scissor;
    bool operator==(const LitBenchStates&) const = default;
};

// Bytes written into a buffer while recording (a dynamic buffer's batch or
// quad): a draw from that buffer drew them.
struct LitBenchWrite
{
    GfxBuffer* buffer = nullptr;
    size_t offset = 0;
    std::vector<uint8_t> bytes;
    // Written through a mapped range, else handed whole to the buffer.
    bool mapped = true;
};

// One draw the device was asked for while recording, with what it drew with.
struct LitBenchDraw
{
    RenderTargetSetup target;
    bool invertProjection = false;
    Matrix4x4f world, view, projection;
    // Index of the pass in effect.
    size_t pass = 0;
    LitBenchStates states;
    GfxBuffer* indices = nullptr;
    uint32_t indexSize = 0;
    GfxBuffer* streams[kMaxVertexStreams] = {};
    int32_t strides[kMaxVertexStreams] = {};
    int32_t streamCount = 0;
    DrawBuffersRange range;
    VertexDeclaration* declaration = nullptr;
    // The recorded writes its buffers held (indices into the writes).
    std::vector<size_t> writes;
};

// A clear asked for while recording, before the draw of that index.
struct LitBenchClear
{
    size_t beforeDraw = 0;
    RenderTargetSetup target;
    bool invertProjection = false;
    LitBenchScissor scissor;
    uint32_t flags = 0;
    ColorRGBAf color;
    float depth = 1.0f;
    int32_t stencil = 0;
};

// The player's device: records the draws, clears, passes and buffer writes
// of a frame when asked to.
class LitSceneBenchDevice final : public GfxDeviceGLES
{
public:
    // Runs the work given to the player on the second present.
    void PresentFrame() override;
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* vertexStreams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void SetBlendState(const CachedBlendState* state) override;
    void SetRasterState(const CachedRasterState* state) override;
    void SetDepthState(const CachedDepthState* state) override;
    void SetStencilState(const CachedStencilState* state, int32_t stencilRef) override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    // While recording a write goes into a copy of the device's own, handed to
    // the mapped storage when it ends: a dynamic buffer's storage is renamed
    // at every write, so the buffer alone does not say what a draw drew.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void UpdateBufferData(GfxBuffer* buffer, const void* data, size_t offset, size_t size) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;

    void StartRecording();
    void StopRecording() { m_Recording = false; }
    const std::vector<LitBenchDraw>& RecordedDraws() const { return m_Draws; }
    const std::vector<LitBenchClear>& RecordedClears() const { return m_Clears; }
    const std::vector<LitBenchPass>& RecordedPasses() const { return m_Passes; }
    const std::vector<LitBenchWrite>& RecordedWrites() const { return m_Writes; }

private:
    int32_t m_Presents = 0;
    bool m_Recording = false;
    bool m_Invert = false;
    RenderTargetSetup m_Target;
    LitBenchStates m_States;
    LitBenchPass m_Pass;
    std::vector<LitBenchDraw> m_Draws;
    std::vector<LitBenchClear> m_Clears;
    std::vector<LitBenchPass> m_Passes;
    std::vector<LitBenchWrite> m_Writes;
    // Writes in progress (geometry jobs begin theirs on the workers) and the
    // last finished write of each buffer.
    struct OpenWrite
    {
        GfxBuffer* buffer;
        void* mapped;
        size_t offset;
        std::vector<uint8_t> copy;
    };
    std::mutex m_WriteMutex;
    std::vector<OpenWrite> m_OpenWrites;
    std::unordered_map<GfxBuffer*, size_t> m_LastWrite;

    void RecordWholeWrite(GfxBuffer* buffer, const void* data, size_t size);
};

// Builds the scene of that many cubes and plays it; the work runs once,
// inside the second frame's present. The reason when the scene was not
// built or the player never reached its second frame, else empty.
std::string PlayLitSceneForBenchmark(int32_t cubes, const std::function<void(LitSceneBenchDevice&)>& betweenFrames);
