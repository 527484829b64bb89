#pragma once
// One particle's light: a copy of the template light's shared data, moved,
// tinted and scaled after its particle, with its link in one of the lights
// module's two lists. The list holds one reference; the culling takes one
// more for each record it offers to rendering.
#include <cstddef>
#include "Runtime/Graphics/SharedLightData.h"

struct ParticleLightRecord final : SharedLightData
{
    ParticleLightRecord(MemLabelId label, const SharedLightData& source) : SharedLightData(label, source) {}

    ParticleLightRecord* prev = nullptr;
    ParticleLightRecord* next = nullptr;
};

// An intrusive doubly linked list of records, in insertion order.
struct ParticleLightList
{
    ParticleLightRecord* first = nullptr;
    ParticleLightRecord* last = nullptr;
    size_t size = 0;

    void PushBack(ParticleLightRecord* record);
    void Unlink(ParticleLightRecord* record);
};
