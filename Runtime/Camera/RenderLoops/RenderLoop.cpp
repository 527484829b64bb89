#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/RenderLoops/RenderLoopPrivate";
RenderLoopListener gListener = nullptr;

void Notify(RenderLoopCall::Kind kind, const Camera* camera, int32_t path, const PersistentShadowMaps* shadowMaps)
{
    if (gListener)
        gListener(RenderLoopCall{kind, camera, path, shadowMaps});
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

void DoRenderLoop(RenderLoop& loop, int32_t renderingPath, CullResults&, PersistentShadowMaps* shadowMaps)
{
    Notify(RenderLoopCall::kDoRenderLoop, loop.context ? loop.context->camera : nullptr, renderingPath, shadowMaps);
}

void SetRenderLoopListener(RenderLoopListener listener)
{
    gListener = listener;
}
