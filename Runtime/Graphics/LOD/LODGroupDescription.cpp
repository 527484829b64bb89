/*
 * Finds which LODs of a group list a given renderer, and takes a renderer out of them, by a linear
 * scan of the lists.
 */
#include "Runtime/Graphics/LOD/LODGroupDescription.h"

uint8_t LODGroupDescription::GetLODMask(const BaseRenderer& renderer) const
{
    uint8_t mask = 0;
    const int32_t count = lodCount < kMaximumLODLevels ? lodCount : kMaximumLODLevels;
    for (int32_t i = 0; i < count; ++i)
        for (const BaseRenderer* listed : lods[i].renderers)
            if (listed == &renderer)
                mask |= static_cast<uint8_t>(1u << i);
    return mask;
}

void LODGroupDescription::RemoveRenderer(const BaseRenderer& renderer)
{
    for (LODGroupLevel& lod : lods)
    {
        dynamic_array<BaseRenderer*>& list = lod.renderers;
        for (uint64_t i = 0; i < list.size();)
        {
            if (list[i] != &renderer)
            {
                ++i;
                continue;
            }
            // The index stays put after a removal, so the entry moved into the gap is checked too
            // and repeated entries all go.
            list[i] = list.back();
            list.pop_back();
        }
    }
}
