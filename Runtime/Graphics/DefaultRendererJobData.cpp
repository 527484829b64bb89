/*
 * Both prepare callbacks build their record through one helper, and the finalize callback takes it
 * apart again. Finalize needs the label that prepare was given, because the memory is freed under
 * the label it maps to.
 */
#include "Runtime/Graphics/DefaultRendererJobData.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/RendererScene.h"

namespace
{
const char kDefaultJobDataSourceFile[] = "Runtime/Graphics/DefaultRendererJobData";

// A label outside the table would index past the allocator's labels.
MemLabelId DefaultJobDataLabel(int32_t label)
{
    return label >= 0 && label < kMemLabelCount ? MemLabelId{label} : kMemTempAlloc;
}

RendererUpdateJobData* NewDefaultRendererJobData(RendererScene& scene, int32_t label)
{
    void* const memory = AllocateMemory(sizeof(DefaultRendererJobData), 8, DefaultJobDataLabel(label), 0, kDefaultJobDataSourceFile, __LINE__);
    // A failed allocation reaches the caller as null, which finalize accepts.
    if (!memory)
        return nullptr;
    DefaultRendererJobData* const data = new (memory) DefaultRendererJobData();
    FillDefaultRendererJobData(*data, scene);
    return data;
}
} // namespace

void FillDefaultRendererJobData(DefaultRendererJobData& data, RendererScene& scene)
{
    // Node 0 is asked for only when the scene has one.
    data.sceneNodes = scene.GetNodeCount() != 0 ? &scene.GetNode(0) : nullptr;
    data.systemsMask = ~0ull;
    data.kindSystemBit = 0;
}

RendererUpdateJobData* PrepareDefaultRendererJobData(RendererScene& scene, int32_t label, RendererKind)
{
    return NewDefaultRendererJobData(scene, label);
}

RendererUpdateJobData* PrepareDefaultRendererSingleJobData(RendererScene& scene, Renderer&, int32_t label)
{
    return NewDefaultRendererJobData(scene, label);
}

void FinalizeDefaultRendererJobData(RendererUpdateJobData* data, int32_t label)
{
    if (!data)
        return;
    // The record was made by placement new in raw memory, so its destructor is called by hand
    // before the memory is freed.
    static_cast<DefaultRendererJobData*>(data)->~DefaultRendererJobData();
    FreeMemory(data, DefaultJobDataLabel(label));
}
