#pragma once
// The shadow maps a camera already rendered for lights during its current
// rendering, by light instance id, so that later passes (and the second eye
// of a stereo frame) reuse them. Added shadow map textures belong to the
// store; clearing gives them back to the temporary pool.
#include <cstdint>
#include <map>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/LabelledAllocator.h"

class RenderTexture;

inline constexpr int32_t kMaxShadowCascades = 4;

// What shadow rendering produced for one light, copied whole.
struct ShadowMapRecord
{
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[kMaxShadowCascades] = {};
    Vector4f splitSpheres[kMaxShadowCascades] = {};
    // The cascades' start distances and the last one's end.
    float splitDistances[kMaxShadowCascades + 1] = {};
    int32_t cascadeCount = 1;
};

class PersistentShadowMaps
{
public:
    static PersistentShadowMaps* Create();
    // Frees the entries without releasing their textures.
    static void Destroy(PersistentShadowMaps* store);
    static const ShadowMapRecord* Find(const PersistentShadowMaps* store, int32_t lightInstanceID);
    // A light already present keeps its first record.
    static void Add(PersistentShadowMaps* store, const ShadowMapRecord& record, int32_t lightInstanceID);
    // Releases every set texture to the temporary pool in key order, then empties the store.
    static void Clear(PersistentShadowMaps* store);

    uint64_t size() const { return m_Records.size(); }

private:
    using RecordMap = std::map<int32_t, ShadowMapRecord, std::less<int32_t>, LabelledAllocator<std::pair<const int32_t, ShadowMapRecord>>>;
    RecordMap m_Records{RecordMap::allocator_type(kMemShadow)};
};
