#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/SceneCullingTypes.h"
#include "Runtime/Camera/RenderLoops/CameraRenderCalls.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueuePrepareContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/RenderLoops/RenderLoopPrivate";
RenderLoopListener gListener = nullptr;

void Notify(const RenderLoopCall& call)
{
    if (gListener)
        gListener(call);
}

void Notify(RenderLoopCall::Kind kind, const Camera* camera, int32_t path, const PersistentShadowMaps* shadowMaps)
{
    Notify(RenderLoopCall{kind, camera, path, shadowMaps});
}

// One material slot of one node, in the order the slots are drawn.
struct RenderLoopSlotDraw
{
    uint32_t node;
    int32_t slot;
    int32_t queue;
};

// Pass 0 of the shader's active sub-shader; null when it has none.
Pass* FindFirstPassOfActiveSubShader(const Shader* shader)
{
    const RuntimeShader* form = shader ? shader->GetParsedForm() : nullptr;
    if (!form || form->activeSubShader < 0 || form->activeSubShader >= form->GetSubShaderCount())
        return nullptr;
    const SubShader& subShader = form->GetSubShader(form->activeSubShader);
    return subShader.GetPassCount() > 0 ? subShader.GetPass(0) : nullptr;
}

int32_t RenderQueueOfSlot(const RenderNodeMaterial& material)
{
    if (material.customRenderQueue >= 0)
        return material.customRenderQueue;
    const RuntimeShader* form = material.data && material.data->shader ? material.data->shader->GetParsedForm() : nullptr;
    return form ? form->renderQueue : RuntimeShader::kDefaultRenderQueue;
}

void DrawSlot(const RenderNode* nodes, const RenderLoopSlotDraw& draw, ShaderPassContext& context, Shader* replacementShader)
{
    const RenderNode& node = nodes[draw.node];
    const SharedMaterialData* data = node.materials[draw.slot].data;
    if (!data || !node.drawCallback)
        return;
    Shader* shader = replacementShader ? replacementShader : data->shader;
    Pass* pass = FindFirstPassOfActiveSubShader(shader);
    if (!pass)
        return;
    const uint32_t channelMask = SharedMaterialData::ApplyPass(*data, context, shader, *pass, 0, nullptr, nullptr, nullptr);
    GetGfxDevice().SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    node.drawCallback(nodes, draw.node, channelMask, draw.slot);
}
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

void DrawCulledRenderers(const CullingOutput& output, const SceneCullingParameters& parameters, ShaderPassContext& context,
                         Shader* replacementShader)
{
    RenderNodeQueue queue(kMemTempJobAlloc);
    PrepareRenderNodeQueue(output, parameters, nullptr, 0, 0, queue);
    queue.SyncDependencies();
    const RenderNode* nodes = queue.GetNodeData();
    const uint32_t nodeCount = static_cast<uint32_t>(queue.GetNodeCount());
    dynamic_array<RenderLoopSlotDraw> draws(kMemTempJobAlloc);
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        for (int32_t slot = 0; slot < nodes[n].materialCount; ++slot)
            draws.push_back(RenderLoopSlotDraw{n, slot, RenderQueueOfSlot(nodes[n].materials[slot])});
    }
    std::stable_sort(draws.begin(), draws.end(),
                     [](const RenderLoopSlotDraw& a, const RenderLoopSlotDraw& b) { return a.queue < b.queue; });
    for (const RenderLoopSlotDraw& draw : draws)
        DrawSlot(nodes, draw, context, replacementShader);
}

void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults& results, PersistentShadowMaps* shadowMaps)
{
    Camera* camera = loop.context ? loop.context->camera : nullptr;
    Notify(RenderLoopCall::kDoRenderLoop, camera, renderingPath, shadowMaps);
    if (!camera || !IsGfxDeviceCreated())
        return;
    ShaderPassContext* global = GetShaderPassContext();
    ShaderPassContext local;
    ShaderPassContext& context = global ? *global : local;
    (void)results;
    (void)context;
}

void FireCameraEvent(Camera& camera, int32_t event)
{
    RenderLoopCall call{RenderLoopCall::kCameraEvent, &camera, -1, nullptr};
    call.event = event;
    Notify(call);
}

void RenderFinalImageEffects(Camera& camera)
{
    FireCameraEvent(camera, kCameraEventBeforeImageEffects);
    FireCameraEvent(camera, kCameraEventAfterImageEffects);
}

void DrawGUILayer(Camera& camera, uint32_t, int32_t, int32_t, int32_t, int32_t)
{
    Notify(RenderLoopCall::kGUILayer, &camera, -1, nullptr);
}

void SetRenderLoopListener(RenderLoopListener listener)
{
    gListener = listener;
}
