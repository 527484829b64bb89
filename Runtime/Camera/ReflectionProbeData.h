#pragma once
// The registered reflection probes as culling reads them: per probe its
// bounds in its own frame and a record of its placement and scene mask,
// behind a mutex that culling jobs take while they read.
#include <cstdint>
#include "Runtime/Math/AABB.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ReflectionProbeRecord
{
    // Rows of the rotation that takes world directions into the probe's frame.
    Vector3f rotation[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Vector3f position{0, 0, 0};
    uint64_t sceneCullingMask = 0x8000000000000000ull;
};

struct ReflectionProbeData
{
    // Bounds about the probe's position, in the probe's frame; same index as records.
    dynamic_array<AABB> bounds{kMemRenderer};
    dynamic_array<ReflectionProbeRecord> records{kMemRenderer};
    mutable Mutex mutex;

    uint32_t GetProbeCount() const { return static_cast<uint32_t>(records.size()); }
};
