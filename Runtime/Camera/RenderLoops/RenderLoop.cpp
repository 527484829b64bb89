#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/RenderLoops/RenderLoop";
RenderLoopListener gListener = nullptr;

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

void SortRenderNodesByQueue(const RenderNodeQueue& nodes, dynamic_array<uint32_t>& order)
{
    const RenderNode* data = nodes.GetNodeData();
    const uint32_t count = static_cast<uint32_t>(nodes.GetNodeCount());
    dynamic_array<int32_t> queues(kMemTempAlloc);
    queues.resize_uninitialized(count);
    order.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        queues[i] = RenderQueueOfFirstSlot(data[i]);
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&queues](uint32_t x, uint32_t y) { return queues[x] < queues[y]; });
}

void DrawGUILayer(Camera& camera, uint32_t, const RectInt&)
{
    NotifyRenderLoopListener(RenderLoopCall::kGUILayer, &camera, -1, nullptr);
}

void SetRenderLoopListener(RenderLoopListener listener)
{
    gListener = listener;
}

void NotifyRenderLoopListener(RenderLoopCall::Kind kind, const Camera* camera, int32_t renderingPath, const PersistentShadowMaps* shadowMaps)
{
    if (gListener)
        gListener(RenderLoopCall{kind, camera, renderingPath, shadowMaps});
}
