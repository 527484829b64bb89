#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/Culling/SceneCullingTypes.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueuePrepareContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Math/Rect.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/RenderLoops/RenderLoopPrivate";
RenderLoopListener gListener = nullptr;

void Notify(RenderLoopCall::Kind kind, const Camera* camera, int32_t path, const PersistentShadowMaps* shadowMaps)
{
    if (gListener)
        gListener(RenderLoopCall{kind, camera, path, shadowMaps});
}

int32_t RenderQueueOfFirstSlot(const RenderNode& node)
{
    if (node.materialCount <= 0 || !node.materials)
        return RuntimeShader::kDefaultRenderQueue;
    const RenderNodeMaterial& material = node.materials[0];
    if (material.customRenderQueue >= 0)
        return material.customRenderQueue;
    const RuntimeShader* form = material.data && material.data->shader ? material.data->shader->GetParsedForm() : nullptr;
    return form ? form->renderQueue : RuntimeShader::kDefaultRenderQueue;
}

// The scene record with its queue and order in one block.
struct SharedRendererSceneStorage
{
    SharedRendererScene scene;
    RenderNodeQueue queue{kMemTempJobAlloc};
    dynamic_array<uint32_t> order{kMemTempJobAlloc};
};
} // namespace

RenderLoop* CreateRenderLoop()
{
    void* memory = AllocateMemory(sizeof(RenderLoop), alignof(RenderLoop), kMemRenderer, 0, kSourceFile, __LINE__);
    return new (memory) RenderLoop();
}

void DeleteRenderLoop(RenderLoop* loop)
{
    if (!loop)
        return;
    ReleaseRenderLoopContext(*loop);
    loop->~RenderLoop();
    FreeMemory(loop, kMemRenderer);
}

void CreateRenderLoopContext(Camera& camera, const void* sharedRendererScene, RenderLoop& loop)
{
    ReleaseRenderLoopContext(loop);
    void* memory = AllocateMemory(sizeof(RenderLoopContext), alignof(RenderLoopContext), kMemRenderer, 0, kSourceFile, __LINE__);
    loop.context = new (memory) RenderLoopContext{&camera, sharedRendererScene};
    Notify(RenderLoopCall::kCreateContext, &camera, -1, nullptr);
}

void ReleaseRenderLoopContext(RenderLoop& loop)
{
    if (!loop.context)
        return;
    loop.context->~RenderLoopContext();
    FreeMemory(loop.context, kMemRenderer);
    loop.context = nullptr;
}

SharedRendererScene* CreateSharedRendererScene(const CullingOutput& output, const SceneCullingParameters& parameters,
                                               Shader* replacementShader)
{
    void* memory = AllocateMemory(sizeof(SharedRendererSceneStorage), alignof(SharedRendererSceneStorage), kMemTempJobAlloc, 0,
                                  kSourceFile, __LINE__);
    SharedRendererSceneStorage* storage = new (memory) SharedRendererSceneStorage();
    PrepareRenderNodeQueue(output, parameters, nullptr, 0, 0, storage->queue);
    storage->queue.SyncDependencies();
    const RenderNode* nodes = storage->queue.GetNodeData();
    const uint32_t count = static_cast<uint32_t>(storage->queue.GetNodeCount());
    dynamic_array<int32_t> queues(kMemTempJobAlloc);
    queues.resize_uninitialized(count);
    storage->order.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        queues[i] = RenderQueueOfFirstSlot(nodes[i]);
        storage->order[i] = i;
    }
    std::stable_sort(storage->order.begin(), storage->order.end(), [&queues](uint32_t a, uint32_t b) { return queues[a] < queues[b]; });
    SharedRendererScene& scene = storage->scene;
    scene.nodes = &storage->queue;
    scene.order = storage->order.data();
    scene.orderCount = count;
    scene.replacementShader = replacementShader;
    scene.storage = storage;
    return &scene;
}

void DestroySharedRendererScene(SharedRendererScene* scene)
{
    if (!scene)
        return;
    SharedRendererSceneStorage* storage = static_cast<SharedRendererSceneStorage*>(scene->storage);
    storage->~SharedRendererSceneStorage();
    FreeMemory(storage, kMemTempJobAlloc);
}

void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults&, PersistentShadowMaps* shadowMaps)
{
    Camera* camera = loop.context ? loop.context->camera : nullptr;
    Notify(RenderLoopCall::kDoRenderLoop, camera, renderingPath, shadowMaps);
    const SharedRendererScene* scene = loop.context ? static_cast<const SharedRendererScene*>(loop.context->sharedRendererScene) : nullptr;
    if (!camera || !scene || !IsGfxDeviceCreated())
        return;
    ShaderPassContext* global = GetShaderPassContext();
    ShaderPassContext local;
    ShaderPassContext& context = global ? *global : local;
    camera->Clear();
    camera->RenderSkybox(context);
    if (scene->nodes)
        DrawRenderNodesWithPass0(*scene->nodes, scene->order, scene->orderCount, scene->replacementShader, context);
}

void RenderFinalImageEffects(Camera& camera, ShaderPassContext& context)
{
    FireCameraEvent(camera, kCameraEventBeforeImageEffects, context);
    FireCameraEvent(camera, kCameraEventAfterImageEffects, context);
}

void DrawGUILayer(Camera& camera, uint32_t, const RectInt&)
{
    Notify(RenderLoopCall::kGUILayer, &camera, -1, nullptr);
}

void SetRenderLoopListener(RenderLoopListener listener)
{
    gListener = listener;
}
