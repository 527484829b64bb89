#pragma once
// The lights the realtime GI solver is told of: one record per light,
// keyed by a content hash of the light's parameters, so that any change is
// one removal and one addition.
#include <cstddef>
#include <cstdint>
#include "Runtime/GI/SortedHashArray.h"
#include "Runtime/Utilities/dynamic_array.h"

enum GILightInputKind : uint32_t
{
    kGILightInputSpot = 0,
    kGILightInputDirectional = 1,
    kGILightInputPoint = 2,
    // Never sent.
    kGILightInputArea = 3,
};

// The falloff model of the lights given through SetExtraLights.
constexpr uint32_t kGIExtraLightFalloffModel = 3;

struct GILightInput
{
    uint32_t kind = kGILightInputPoint;
    float position[3] = {0, 0, 0};
    // World forward; zero for point lights.
    float direction[3] = {0, 0, 0};
    // Linear colour times intensity and bounce intensity.
    float colour[4] = {0, 0, 0, 0};
    float range = 0.0f;
    // Radians; 0 for other kinds than spot.
    float outerAngle = 0.0f;
    float innerAngle = 0.0f;
    uint32_t reserved = 0;
    uint32_t falloffModel = 0;
};

struct GILightRecord
{
    Hash128 key;
    GILightInput input;
};
inline const Hash128& SortedHashKey(const GILightRecord& record) { return record.key; }

// A spot light's inner cone (radians) for its outer cone.
float GISpotInnerAngle(float outerAngle);

// Scratch space of a batch: in place for up to InPlace elements, on the
// temporary heap beyond; it may grow past its expectation either way.
template <class T, size_t InPlace>
class GIScratchArray
{
public:
    explicit GIScratchArray(size_t expected) : m_Array(kMemTempAlloc)
    {
        if (expected <= InPlace)
            m_Array.assign_external(m_InPlace, 0, InPlace);
        else
            m_Array.reserve(expected);
    }
    GIScratchArray(const GIScratchArray&) = delete;
    GIScratchArray& operator=(const GIScratchArray&) = delete;

    dynamic_array<T>& Get() { return m_Array; }
    bool IsOnTempHeap() const { return m_Array.owns_data(); }

private:
    T m_InPlace[InPlace];
    dynamic_array<T> m_Array;
};

// Removed keys are gathered in place for fewer than 125 active lights, the
// removal's indices for up to 499 (1996 bytes).
using GIRemovedLightKeys = GIScratchArray<Hash128, 124>;
using GIRemovedLightIndices = GIScratchArray<uint32_t, 499>;
