#pragma once
// The cache of skinned renderers' bone hierarchies: per renderer slot a dirty
// bit and, once prepared, a flattened record of the transforms its bones use,
// so that skin matrices come from one pass over local values instead of
// asking each bone for its world matrix. At most one manager exists; while
// none does every renderer is unmanaged and its bones are asked directly.
#include <atomic>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class RendererSkin;
struct Matrix4x4f;
struct TransformHierarchy;

// Cached transform i has the local values of hierarchy slot
// hierarchyIndices[i] under cached transform parentSlots[i] (slot 0 is the
// root); bone k uses cached transform boneSlots[k].
struct SkinnedMeshPreparedHierarchy
{
    int32_t rootInstanceID = 0;
    uint8_t valid = 0;
    TransformHierarchy* hierarchy = nullptr;
    int32_t cachedTransformCount = 0;
    int32_t maxBoneCount = 0;
    dynamic_array<int32_t> parentSlots{kMemDefault};
    dynamic_array<int32_t> hierarchyIndices{kMemDefault};
    dynamic_array<int32_t> boneSlots{kMemDefault};

    // Records are made and freed under the "Default" label.
    static SkinnedMeshPreparedHierarchy* Create();
    static void Destroy(SkinnedMeshPreparedHierarchy* record);
};

class SkinnedMeshRendererManager
{
public:
    static constexpr uint32_t kHashBucketCount = 1024;

    SkinnedMeshRendererManager();
    ~SkinnedMeshRendererManager();
    SkinnedMeshRendererManager(const SkinnedMeshRendererManager&) = delete;
    SkinnedMeshRendererManager& operator=(const SkinnedMeshRendererManager&) = delete;

    // A slot for the renderer, dirty until a record is prepared.
    void AddRenderer(RendererSkin& renderer);
    void RemoveRenderer(RendererSkin& renderer);
    // Takes the record over, links it under its root and clears the dirty bit.
    void SetPreparedHierarchy(RendererSkin& renderer, SkinnedMeshPreparedHierarchy* record);
    bool IsDirty(int32_t slot) const;
    uint32_t GetDirtyCount() const { return m_DirtyCount; }
    const SkinnedMeshPreparedHierarchy* GetPreparedHierarchy(int32_t slot) const;
    // Every managed renderer, by slot.
    void ForEachRenderer(void (*visit)(RendererSkin& renderer, void* userData), void* userData) const;
    // The records of one root, by chain order.
    uint32_t CountRecordsOfRoot(int32_t rootInstanceID) const;

    // The hierarchy-change systems whose interest the records hold (-1: none).
    void SetChangeSystems(int32_t rendererSystem, int32_t rootSystem);

    // Marks the renderer's slot dirty and frees its record; nothing for an
    // unmanaged renderer.
    static void SetDirty(RendererSkin& renderer);
    // out[k] = root x bone k x bindPoses[k] for count bones; false when the
    // bones cannot be had (nothing meaningful written then).
    static bool CalculateSkinMatrices(RendererSkin& renderer, const Matrix4x4f& root, const Matrix4x4f* bindPoses, Matrix4x4f* out,
                                      int32_t count);
    // The bones' world matrices (or what the animator gives).
    static bool CalculateBoneMatrices(RendererSkin& renderer, Matrix4x4f* out, int32_t count);

    // Robert Jenkins' 32-bit integer hash of a root's instance id, masked to the buckets.
    static uint32_t GetBucket(int32_t rootInstanceID);

private:
    struct Slot
    {
        RendererSkin* renderer = nullptr;
        SkinnedMeshPreparedHierarchy* record = nullptr;
        std::atomic<int32_t> next{-1};
    };

    // The prepared path; null when the renderer must ask its bones.
    const SkinnedMeshPreparedHierarchy* FindUsableRecord(const RendererSkin& renderer) const;
    void ReleaseRecord(int32_t slot);
    static bool WalkPreparedHierarchy(const SkinnedMeshPreparedHierarchy& record, const Matrix4x4f& root, const Matrix4x4f* bindPoses,
                                      Matrix4x4f* out, int32_t count);

    dynamic_array<Slot*> m_Slots{kMemDefault};
    dynamic_array<uint32_t> m_DirtyBits{kMemDefault};
    uint32_t m_DirtyCount = 0;
    std::atomic<int32_t> m_Buckets[kHashBucketCount];
    int32_t m_RendererSystem = -1;
    int32_t m_RootSystem = -1;
};

// Made by the player at start-up; null before and in tests that make none.
SkinnedMeshRendererManager* GetSkinnedMeshRendererManager();
void SetSkinnedMeshRendererManager(SkinnedMeshRendererManager* manager);
// The player's manager: made when none is installed, destroyed again by the
// destroy call (a manager installed by hand stays its installer's).
void CreateSkinnedMeshRendererManager();
void DestroySkinnedMeshRendererManager();
