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
#include <string>
#include <vector>
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"

// One draw the device was asked for while recording, with what it drew with.
struct LitBenchDraw
{
    RenderTargetSetup target;
    bool invertProjection = false;
    Matrix4x4f world, view, projection;
    std::array<GpuProgram*, kShaderTypeCount> programs{};
    GfxBuffer* indices = nullptr;
    uint32_t indexSize = 0;
    GfxBuffer* streams[kMaxVertexStreams] = {};
    int32_t strides[kMaxVertexStreams] = {};
    int32_t streamCount = 0;
    DrawBuffersRange range;
    VertexDeclaration* declaration = nullptr;
};

// A clear asked for while recording, before the draw of that index.
struct LitBenchClear
{
    size_t beforeDraw = 0;
    RenderTargetSetup target;
    bool invertProjection = false;
    uint32_t flags = 0;
    ColorRGBAf color;
    float depth = 1.0f;
    int32_t stencil = 0;
};

// The player's device: records the draws and clears of a frame when asked
// to, and knows the programs and targets last set.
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

    void StartRecording();
    void StopRecording() { m_Recording = false; }
    const std::vector<LitBenchDraw>& RecordedDraws() const { return m_Draws; }
    const std::vector<LitBenchClear>& RecordedClears() const { return m_Clears; }
    // Draws of several ranges, which the recording does not keep.
    int32_t UnrecordedDraws() const { return m_Unrecorded; }
    const std::array<GpuProgram*, kShaderTypeCount>& LastPrograms() const { return m_Programs; }

private:
    int32_t m_Presents = 0;
    bool m_Recording = false;
    bool m_Invert = false;
    int32_t m_Unrecorded = 0;
    RenderTargetSetup m_Target;
    std::array<GpuProgram*, kShaderTypeCount> m_Programs{};
    std::vector<LitBenchDraw> m_Draws;
    std::vector<LitBenchClear> m_Clears;
};

// Builds the scene of that many cubes and plays it; the work runs once,
// inside the second frame's present. The reason when the scene was not
// built or the player never reached its second frame, else empty.
std::string PlayLitSceneForBenchmark(int32_t cubes, const std::function<void(LitSceneBenchDevice&)>& betweenFrames);
