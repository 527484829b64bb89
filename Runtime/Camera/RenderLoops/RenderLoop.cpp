/*
 * Allocates and tears down RenderLoop objects, and reports render loop calls, the GUI layer among
 * them, to a single listener shared by all loops, doing nothing while none is set.
 */
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char kSourceFile[] = "Runtime/Camera/RenderLoops/RenderLoop";
RenderLoopListener gListener = nullptr;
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
    // The context is released while the loop is still a live object; the memory label below must
    // match the one used at creation.
    ReleaseRenderLoopContext(*loop);
    loop->~RenderLoop();
    FreeMemory(loop, kMemRenderer);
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
