// One camera's DoRenderLoop over 2,000 visible nodes that share one material,
// on the null device with its log off, against loops that issue the pass and
// draw device calls themselves, in the same run (goal: the render loop at
// most 3 times the direct loop). Two direct loops: one applies the pass for
// every draw, as a loop without batching does, one applies it once, as a
// loop that keeps consecutive draws of one material under one pass does.
// Every iteration of the render loop builds its context and lists afresh,
// as a camera's render does.
#include <benchmark/benchmark.h>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Transform/Transform.h"
#include "bench/Runtime/Graphics/GraphicsBenchObjectModel.h"

namespace
{
constexpr uint32_t kLoopBenchNodes = 2000;

uint64_t gLoopBenchDraws = 0;

// What a node's draw costs the device: one draw call.
void DrawLoopBenchNode(const RenderNode*, uint32_t, uint32_t, int32_t)
{
    GetGfxDevice().DrawNullGeometry(kPrimitiveTriangles, 36, 1);
    ++gLoopBenchDraws;
}

// The object model, the settings a camera render reads, a null device, a
// camera and the material of the nodes (queue 2000), made once.
struct LoopBenchWorld
{
    GfxDeviceNull device;
    Camera* camera = nullptr;
    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;
    std::vector<RenderNodeMaterial> slots;

    LoopBenchWorld()
    {
        StartGraphicsBenchObjectModel();
        InitGameManagerTypes();
        SetManagerAtIndex(kManagerScriptMapper, NewRegisteredObject<ScriptMapper>());
        PlayerSettings* player = NewRegisteredObject<PlayerSettings>();
        player->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, player);
        SetManagerAtIndex(kManagerQualitySettings, NewRegisteredObject<QualitySettings>());
        SetManagerAtIndex(kManagerGraphicsSettings, NewRegisteredObject<GraphicsSettings>());
        FillNullDeviceCaps();
        FillNullDeviceFormatCaps(GetGraphicsCaps());
        device.SetLogging(false);
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        RenderBufferManager::InitializeClass();
        CreateShaderPassContext();

        GameObject* go = NewRegisteredObject<GameObject>();
        go->AddComponentInternal(NewRegisteredObject<Transform>());
        camera = NewRegisteredObject<Camera>();
        go->AddComponentInternal(camera);
        go->SetSelfActive(true);
        camera->SetPixelRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));

        shader = CreateRuntimeShader("Lit", 1);
        material = Material::CreateMaterial(shader, 0)->AcquireSharedData();
        slots.assign(kLoopBenchNodes, RenderNodeMaterial{material, 2000});
    }
};

// Other benchmarks of the program may have made their own device current.
LoopBenchWorld& LoopWorld()
{
    static LoopBenchWorld* world = new LoopBenchWorld();
    SetRealGfxDevice(&world->device);
    SetGfxDevice(&world->device);
    return *world;
}

// A grid of nodes in front of the camera; the scene lives for one benchmark
// (its frame memory must be given back before the run ends).
SharedRendererScene* MakeLoopBenchScene(LoopBenchWorld& world)
{
    SharedRendererScene* scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
    dynamic_array<RenderNode>& nodes = scene->rendererNodes.GetNodes();
    nodes.resize(kLoopBenchNodes);
    for (uint32_t i = 0; i < kLoopBenchNodes; ++i)
    {
        world.material->Retain();
        RenderNode& node = nodes[i];
        const Vector3f center(float(i % 50) - 25.0f, float((i / 50) % 40) - 20.0f, 30.0f + float(i % 7));
        node.worldMatrix.SetTranslate(center);
        node.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        node.materials = &world.slots[i];
        node.materialCount = 1;
        node.drawCallback = &DrawLoopBenchNode;
    }
    return scene;
}

Pass& LoopBenchPass(LoopBenchWorld& world)
{
    return *world.shader->GetParsedFormForChange()->GetSubShader(0).GetPass(0);
}

void BM_DoRenderLoop(benchmark::State& state)
{
    LoopBenchWorld& world = LoopWorld();
    SharedRendererScene* scene = MakeLoopBenchScene(world);
    RenderLoop& loop = world.camera->GetRenderLoop();
    CullResults results;
    gLoopBenchDraws = 0;
    for (auto _ : state)
    {
        CreateRenderLoopContext(*world.camera, scene, loop);
        DoRenderLoop(loop, 1, results, nullptr);
        ReleaseRenderLoopContext(loop);
    }
    scene->Release();
    state.counters["draws"] = benchmark::Counter(double(gLoopBenchDraws), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kLoopBenchNodes);
}
BENCHMARK(BM_DoRenderLoop)->Unit(benchmark::kMicrosecond);

// The device calls of the render loop's draws, issued straight.
template <bool kPassPerDraw>
void BM_DirectPassAndDraw(benchmark::State& state)
{
    LoopBenchWorld& world = LoopWorld();
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& context = *GetShaderPassContext();
    Pass& pass = LoopBenchPass(world);
    SharedRendererScene* scene = MakeLoopBenchScene(world);
    const RenderNode* nodes = scene->rendererNodes.GetNodeData();
    gLoopBenchDraws = 0;
    for (auto _ : state)
    {
        uint32_t channels = 0;
        if (!kPassPerDraw)
            channels = SharedMaterialData::ApplyPass(*world.material, context, world.shader, pass, 0, nullptr, nullptr, nullptr);
        for (uint32_t i = 0; i < kLoopBenchNodes; ++i)
        {
            // The loop's draw sets the world matrix with the transform type.
            device.SetWorldMatrixAndType(nodes[i].worldMatrix, nodes[i].transformType);
            if (kPassPerDraw)
                channels = SharedMaterialData::ApplyPass(*world.material, context, world.shader, pass, 0, nullptr, nullptr, nullptr);
            nodes[i].drawCallback(nodes, i, channels, 0);
        }
    }
    scene->Release();
    state.counters["draws"] = benchmark::Counter(double(gLoopBenchDraws), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kLoopBenchNodes);
}
BENCHMARK_TEMPLATE(BM_DirectPassAndDraw, true)->Name("BM_DirectPassAndDraw/pass_per_draw")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_DirectPassAndDraw, false)->Name("BM_DirectPassAndDraw/pass_once")->Unit(benchmark::kMicrosecond);
} // namespace
