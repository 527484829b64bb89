// The lit test scene grown to 400 cubes on a ground plane, played by the
// player on the OpenGL ES device on Mesa's software rasteriser at 1334 x 750:
// the player's whole frame (culling, the shadow casters and shadow map, the
// camera's depth texture, the screen-space shadow mask and the forward
// loop's base and additional light passes) against a plain loop that issues
// the frame's very draws and clears, recorded on the device, with the state
// set once per run of draws that share a target, camera, pass (programs and
// their values), render states and scissor: the same meshes, programs and
// targets; per draw only the world matrix and the draw, and for a draw from
// a dynamic buffer (the batches, the screen-space quads) the bytes the
// player wrote there, written again (the device renames a dynamic buffer's
// storage at every write, so the buffer alone holds only the frame's last
// write). The plain frame's pixels must equal the player's, else the
// benchmark fails. In the same run: each iteration one player frame (the
// time) and one plain frame (the counter "PlainLoopMs"). Goal: the player's
// frame at most 1.5 times the plain loop's. Both include glFinish.
// Counters: the player's draws per frame (the device's count) and the plain
// loop's, its runs and its buffer writes.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/Misc/Player.h"
#include "bench/Runtime/Camera/LitScene/LitSceneBenchPlayer.h"
#include "bench/Support/BenchSmoke.h"
#include "tests/Support/GLESBackBufferReadback.h"

namespace
{
constexpr int32_t kLitBenchCubes = 400;

// One player frame as its loop renders it, finished on the GPU.
void PlayerFrame(LitSceneBenchDevice& device)
{
    PlayerRenderFrame(false);
    device.EndFrame();
    device.GetApi().gl.glFinish();
}

// Draws of one run share their target, camera, pass and render states.
bool SameRun(const LitBenchDraw& a, const LitBenchDraw& b)
{
    return a.pass == b.pass && a.states == b.states && a.target.color[0] == b.target.color[0] && a.target.depth == b.target.depth &&
           a.invertProjection == b.invertProjection && std::memcmp(a.view.m_Data, b.view.m_Data, sizeof(a.view.m_Data)) == 0 &&
           std::memcmp(a.projection.m_Data, b.projection.m_Data, sizeof(a.projection.m_Data)) == 0;
}

// A recorded player frame replayed: its clears, and its draws in runs, the
// target, camera, pass and states set once per run, the world matrix and the
// draw per draw.
class PlainLoop
{
public:
    // The frame recorded on the device; false with the reason when it drew nothing.
    bool Build(LitSceneBenchDevice& device, std::string& error)
    {
        m_Device = &device;
        const uint32_t before = device.GetFrameStats().drawCalls;
        device.StartRecording();
        PlayerFrame(device);
        device.StopRecording();
        const uint32_t after = device.GetFrameStats().drawCalls;
        m_PlayerDraws = after >= before ? after - before : after;
        m_Draws = device.RecordedDraws();
        m_Clears = device.RecordedClears();
        m_Passes = device.RecordedPasses();
        m_Writes = device.RecordedWrites();
        if (m_Draws.empty())
            return (error = "the player's frame drew nothing"), false;
        for (size_t i = 0; i < m_Draws.size(); ++i)
            if (i == 0 || !SameRun(m_Draws[i - 1], m_Draws[i]))
                m_RunStarts.push_back(i);
        m_RunStarts.push_back(m_Draws.size());
        // A fair baseline draws the very frame: its pixels are the player's.
        GLESBackBufferPixels player, plain;
        ReadGLESBackBuffer(device, player);
        Frame();
        ReadGLESBackBuffer(device, plain);
        if (player.rgba.empty() || player.rgba != plain.rgba)
            return (error = "the plain loop's frame is not the player's"), false;
        return true;
    }

    // Every draw of the player's frame (the device's count), and those replayed.
    size_t PlayerDraws() const { return m_PlayerDraws; }
    size_t Draws() const { return m_Draws.size(); }
    size_t Runs() const { return m_RunStarts.size() - 1; }
    size_t Writes() const { return m_Writes.size(); }

    void Frame()
    {
        LitSceneBenchDevice& device = *m_Device;
        m_Written.clear();
        device.BeginFrame();
        size_t clear = 0;
        for (size_t run = 0; run + 1 < m_RunStarts.size(); ++run)
        {
            const size_t first = m_RunStarts[run], end = m_RunStarts[run + 1];
            for (; clear < m_Clears.size() && m_Clears[clear].beforeDraw <= first; ++clear)
            {
                const LitBenchClear& c = m_Clears[clear];
                device.SetRenderTargets(c.target);
                device.SetInvertProjectionMatrix(c.invertProjection);
                SetScissor(c.scissor);
                device.Clear(c.flags, &c.color, c.depth, c.stencil);
            }
            const LitBenchDraw& head = m_Draws[first];
            const LitBenchPass& pass = m_Passes[head.pass];
            device.SetRenderTargets(head.target);
            device.SetInvertProjectionMatrix(head.invertProjection);
            // The view folds the projection in effect into the view-projection matrix: projection first.
            device.SetProjectionMatrix(head.projection);
            device.SetViewMatrix(head.view);
            device.SetShadersThreadable(pass.programs.data(), pass.params.data(), pass.values.empty() ? nullptr : pass.values.data());
            device.SetBlendState(head.states.blend);
            device.SetDepthState(head.states.depth);
            device.SetRasterState(head.states.raster);
            device.SetStencilState(head.states.stencil, head.states.stencilRef);
            SetScissor(head.states.scissor);
            for (size_t i = first; i < end; ++i)
            {
                const LitBenchDraw& draw = m_Draws[i];
                for (const size_t write : draw.writes)
                    Write(write);
                device.SetWorldMatrix(draw.world);
                device.DrawBuffers(draw.indices, draw.indexSize, draw.streams, draw.strides, draw.streamCount, &draw.range, 1, draw.declaration);
            }
        }
        device.EndFrame();
        device.GetApi().gl.glFinish();
    }

private:
    // Writes the recorded bytes a draw draws unless its buffer holds them already.
    void Write(size_t index)
    {
        const LitBenchWrite& write = m_Writes[index];
        const auto written = m_Written.find(write.buffer);
        if (written != m_Written.end() && written->second == index)
            return;
        m_Written[write.buffer] = index;
        if (!write.mapped)
        {
            m_Device->UpdateBufferData(write.buffer, write.bytes.data(), write.offset, write.bytes.size());
            return;
        }
        if (void* target = m_Device->BeginBufferWrite(write.buffer, write.offset, write.bytes.size()))
            std::memcpy(target, write.bytes.data(), write.bytes.size());
        m_Device->EndBufferWrite(write.buffer, write.bytes.size());
    }

    void SetScissor(const LitBenchScissor& scissor)
    {
        if (scissor.enabled)
            m_Device->SetScissorRect(scissor.rect);
        else
            m_Device->DisableScissor();
    }

    LitSceneBenchDevice* m_Device = nullptr;
    size_t m_PlayerDraws = 0;
    std::vector<LitBenchDraw> m_Draws;
    std::vector<LitBenchClear> m_Clears;
    std::vector<LitBenchPass> m_Passes;
    std::vector<LitBenchWrite> m_Writes;
    // The write each buffer holds in the frame being drawn.
    std::unordered_map<GfxBuffer*, size_t> m_Written;
    // The first draw of each run, then the draw count.
    std::vector<size_t> m_RunStarts;
};

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The engine starts once per process, so one run of the player times both:
// a player frame and a plain frame in turn, each iteration. The time is the
// player's frame.
void BM_LitScenePlayerFrameOf400CubesAgainstAPlainLoop(benchmark::State& state)
{
    static bool played = false;
    if (played)
        return state.SkipWithError("the player plays once per process");
    played = true;
    std::string loopError;
    double plainTotal = 0.0;
    size_t playerDraws = 0, plainDraws = 0, runs = 0, writes = 0;
    const std::string error = PlayLitSceneForBenchmark(kLitBenchCubes, [&](LitSceneBenchDevice& device) {
        PlainLoop loop;
        if (!loop.Build(device, loopError))
            return;
        playerDraws = loop.PlayerDraws();
        plainDraws = loop.Draws();
        runs = loop.Runs();
        writes = loop.Writes();
        for (auto _ : state)
        {
            state.SetIterationTime(SecondsOf([&] { PlayerFrame(device); }));
            plainTotal += SecondsOf([&] { loop.Frame(); });
        }
    });
    if (!error.empty() || !loopError.empty())
        return state.SkipWithError((error.empty() ? loopError : error).c_str());
    const double iterations = double(state.iterations());
    state.counters["DrawsPerFrame"] = double(playerDraws);
    state.counters["PlainDrawsPerFrame"] = double(plainDraws);
    state.counters["PlainRuns"] = double(runs);
    state.counters["PlainWrites"] = double(writes);
    state.counters["PlainLoopMs"] = iterations > 0.0 ? 1000.0 * plainTotal / iterations : 0.0;
}
BENCHMARK(BM_LitScenePlayerFrameOf400CubesAgainstAPlainLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(BenchIterations(20));
} // namespace
