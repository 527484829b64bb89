#pragma once
// The registered reflection probes as culling and the render loops read
// them: per probe its bounds in its own frame, a record of its placement and
// scene mask and what shaders sample of it, behind a mutex that culling jobs
// take while they read.
#include <cstdint>
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ReflectionProbeRecord
{
    // Rows of the rotation that takes world directions into the probe's frame.
    Vector3f rotation[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Vector3f position{0, 0, 0};
    uint64_t sceneCullingMask = 0x8000000000000000ull;
};

// What the render loops and blending read of one probe.
struct ReflectionProbePublishedData
{
    // The GPU id of its current texture (the black cube when it has none).
    int32_t textureID = 0;
    Vector4f hdrDecode{0, 0, 0, 0};
    Vector3f boxOffset{0, 0, 0};
    float blendDistance = 0.0f;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    int32_t importance = 0;
    // 0 when it has no texture.
    int32_t textureInstanceID = 0;
    uint8_t boxProjection = 0;
    // Its transform is a renderer's probe anchor.
    uint8_t isAnchor = 0;
    int32_t probeInstanceID = 0;
    intptr_t scene = 0;
    uint32_t cullingMask = 0;
};

struct ReflectionProbeData
{
    // Bounds about the probe's position, in the probe's frame; same index as records.
    dynamic_array<AABB> bounds{kMemRenderer};
    dynamic_array<ReflectionProbeRecord> records{kMemRenderer};
    dynamic_array<ReflectionProbePublishedData> published{kMemRenderer};
    mutable Mutex mutex;

    uint32_t GetProbeCount() const { return static_cast<uint32_t>(records.size()); }
};
