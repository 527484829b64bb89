#pragma once
// Reusable per-camera culling data of scripted pipeline renders, kept in a
// pool made on first use and emptied at shutdown. Any thread may take and
// give back.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

// What one camera's scripted culling fills: indices into the cull results'
// visible renderers, lights and reflection probes.
struct ScriptableCullingData
{
    dynamic_array<int32_t> visibleRenderers{kMemCulling};
    dynamic_array<int32_t> visibleLights{kMemCulling};
    dynamic_array<int32_t> visibleReflectionProbes{kMemCulling};

    // Empties the lists and frees their storage.
    void Clear();
};

// A pooled object with its lists as they were given back (emptied, storage
// kept), or a new one; null when memory ran out.
ScriptableCullingData* AcquireScriptableCullingData();
// Back into the pool for the next camera; null is ignored.
void ReleaseScriptableCullingData(ScriptableCullingData* data);
// Objects waiting in the pool (0 before it is made).
uint32_t GetPooledScriptableCullingDataCount();
