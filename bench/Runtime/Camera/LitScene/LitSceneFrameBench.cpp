// The lit test scene grown to 400 cubes on a ground plane, played by the
// player on the OpenGL ES device on Mesa's software rasteriser at 1334 x 750:
// the player's whole frame (culling, the shadow casters and shadow map, the
// camera's depth texture, the screen-space shadow mask and the forward
// loop's base and additional light passes) against a plain loop that issues
// the frame's very draws and clears on the same device with the state set
// once per run of draws that share a target, a pass and a material (the
// same meshes, programs and targets; the world matrix and the draw per
// draw), in the same run: each iteration one player frame (the time) and
// one plain frame (the counter "PlainLoopMs"). Goal: the player's frame at
// most 1.5 times the plain loop's. Both include glFinish. Counters: the
// draws per frame of each.
#include <benchmark/benchmark.h>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Runtime/Camera/LitScene/LitSceneBenchPlayer.h"

namespace
{
constexpr int32_t kLitBenchCubes = 400;
// The keywords the scene's passes have variants for.
const char* const kLitBenchKeywordOptions[] = {nullptr, "POINT", "DIRECTIONAL", "SHADOWS_SCREEN"};

// One player frame as its loop renders it, finished on the GPU.
void PlayerFrame(LitSceneBenchDevice& device)
{
    PlayerRenderFrame(false);
    device.EndFrame();
    device.GetApi().gl.glFinish();
}

using WorldKey = std::array<float, 16>;

WorldKey KeyOf(const Matrix4x4f& matrix)
{
    WorldKey key;
    std::memcpy(key.data(), matrix.m_Data, sizeof(key));
    return key;
}

// A run of recorded draws with one target, pass and material, and the
// pass (index, keyword) that sets the run's programs.
struct PlainRun
{
    size_t first = 0;
    size_t end = 0;
    Material* material = nullptr;
    int32_t pass = -1;
    const char* keyword = nullptr;
};

// The recorded frame's draws as runs, replayed with the state set once per run.
class PlainLoop
{
public:
    // False with the reason when a draw's object or pass is not found.
    bool Build(LitSceneBenchDevice& device, std::string& error)
    {
        m_Device = &device;
        device.StartRecording();
        PlayerFrame(device);
        device.StopRecording();
        m_Draws = device.RecordedDraws();
        m_Clears = device.RecordedClears();
        if (device.UnrecordedDraws() != 0)
            return (error = "the frame has draws of several ranges"), false;
        if (m_Draws.empty())
            return (error = "the frame drew nothing"), false;
        MapMaterials();
        m_Context = *GetShaderPassContext();
        if (const Texture2D* falloff = GetBuiltinAttenuationTexture())
            m_Context.properties.SetTexture(PropertyIDFromName("_LightTexture0"), int32_t(falloff->GetTextureID()), kTexDim2D);
        for (size_t i = 0; i < m_Draws.size();)
        {
            PlainRun run;
            run.first = i;
            const auto found = m_Materials.find(KeyOf(m_Draws[i].world));
            if (found == m_Materials.end())
                return (error = "a draw's world matrix is no scene object's"), false;
            run.material = found->second;
            while (i < m_Draws.size() && SameRun(m_Draws[run.first], m_Draws[i]) && m_Materials[KeyOf(m_Draws[i].world)] == run.material)
                ++i;
            run.end = i;
            if (!FindPass(run))
                return (error = "a draw's programs are no pass of its material"), false;
            m_Runs.push_back(run);
        }
        return true;
    }

    size_t Draws() const { return m_Draws.size(); }
    size_t Runs() const { return m_Runs.size(); }

    void Frame()
    {
        LitSceneBenchDevice& device = *m_Device;
        device.BeginFrame();
        size_t clear = 0;
        for (const PlainRun& run : m_Runs)
        {
            for (; clear < m_Clears.size() && m_Clears[clear].beforeDraw <= run.first; ++clear)
            {
                const LitBenchClear& c = m_Clears[clear];
                device.SetRenderTargets(c.target);
                device.SetInvertProjectionMatrix(c.invertProjection);
                device.Clear(c.flags, &c.color, c.depth, c.stencil);
            }
            const LitBenchDraw& head = m_Draws[run.first];
            device.SetRenderTargets(head.target);
            device.SetInvertProjectionMatrix(head.invertProjection);
            device.SetViewMatrix(head.view);
            device.SetProjectionMatrix(head.projection);
            ApplyPass(run);
            for (size_t i = run.first; i < run.end; ++i)
            {
                const LitBenchDraw& draw = m_Draws[i];
                device.SetWorldMatrix(draw.world);
                device.DrawBuffers(draw.indices, draw.indexSize, draw.streams, draw.strides, draw.streamCount, &draw.range, 1, draw.declaration);
            }
        }
        device.EndFrame();
        device.GetApi().gl.glFinish();
    }

private:
    static bool SameRun(const LitBenchDraw& a, const LitBenchDraw& b)
    {
        return a.programs == b.programs && a.target.color[0] == b.target.color[0] && a.target.depth == b.target.depth &&
               a.invertProjection == b.invertProjection && std::memcmp(a.view.m_Data, b.view.m_Data, sizeof(a.view.m_Data)) == 0 &&
               std::memcmp(a.projection.m_Data, b.projection.m_Data, sizeof(a.projection.m_Data)) == 0;
    }

    // The scene's objects by world matrix.
    void MapMaterials()
    {
        dynamic_array<Object*> renderers(kMemTempAlloc);
        Object::FindObjectsOfType(MeshRenderer::GetClassType(), renderers);
        for (Object* object : renderers)
        {
            MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
            Transform* transform = renderer->GetGameObject().GetTransformPtr();
            Material* material = PPtr<Material>::FromInstanceID(renderer->GetMaterial(0)).Resolve();
            if (transform && material)
                m_Materials[KeyOf(transform->GetLocalToWorldMatrix())] = material;
        }
    }

    void ApplyPass(const PlainRun& run)
    {
        ShaderPassContext context = m_Context;
        for (const char* option : kLitBenchKeywordOptions)
            if (option && FindGlobalKeywordIndex(option) >= 0)
                context.keywords.Disable(FindGlobalKeywordIndex(option));
        if (run.keyword)
            context.keywords.Enable(FindGlobalKeywordIndex(run.keyword));
        run.material->SetPass(run.pass, context, 0);
    }

    // The pass and keyword under which the material sets the run's programs.
    bool FindPass(PlainRun& run)
    {
        const Shader* shader = run.material->GetShader();
        const int32_t passes = shader ? shader->GetPassCount() : 0;
        for (int32_t pass = 0; pass < passes; ++pass)
            for (const char* option : kLitBenchKeywordOptions)
            {
                if (option && FindGlobalKeywordIndex(option) < 0)
                    continue;
                run.pass = pass;
                run.keyword = option;
                ApplyPass(run);
                if (m_Device->LastPrograms() == m_Draws[run.first].programs)
                    return true;
            }
        return false;
    }

    LitSceneBenchDevice* m_Device = nullptr;
    std::vector<LitBenchDraw> m_Draws;
    std::vector<LitBenchClear> m_Clears;
    std::vector<PlainRun> m_Runs;
    std::map<WorldKey, Material*> m_Materials;
    ShaderPassContext m_Context;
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
    size_t playerDraws = 0, plainDraws = 0, runs = 0;
    const std::string error = PlayLitSceneForBenchmark(kLitBenchCubes, [&](LitSceneBenchDevice& device) {
        PlainLoop loop;
        if (!loop.Build(device, loopError))
            return;
        playerDraws = device.RecordedDraws().size() + size_t(device.UnrecordedDraws());
        plainDraws = loop.Draws();
        runs = loop.Runs();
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
    state.counters["PlainLoopMs"] = iterations > 0.0 ? 1000.0 * plainTotal / iterations : 0.0;
}
BENCHMARK(BM_LitScenePlayerFrameOf400CubesAgainstAPlainLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
} // namespace
