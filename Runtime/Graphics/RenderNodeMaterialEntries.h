#pragma once
// The material list of a node with one entry per slot of a renderer (any
// class with GetMaterialCount and GetMaterial), each filled by acquire from
// the slot's material id. Shared by the node fills of the renderer base and
// of renderers that call their own slot accessors directly.
#include "Runtime/Graphics/RenderNode.h"

template <class Slots, class Acquire>
void FillRenderNodeMaterialEntries(const Slots& renderer, PerThreadPageAllocator& allocator, RenderNode& node, Acquire acquire)
{
    const int32_t count = renderer.GetMaterialCount();
    node.materialCount = count;
    node.materials = nullptr;
    if (count < 1)
        return;
    RenderNodeMaterial* const entries = static_cast<RenderNodeMaterial*>(allocator.Allocate(uint32_t(count) * sizeof(RenderNodeMaterial)));
    if (!entries)
    {
        node.materialCount = 0;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        entries[i] = acquire(renderer.GetMaterial(i));
    node.materials = entries;
}
