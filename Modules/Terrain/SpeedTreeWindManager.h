#pragma once
// Feeds the tree winds once per frame with the wind manager's wind:
// directional wind for every tree, plus spherical-zone wind at a tree's
// bounds for trees with a local wind. The terrain and tree renderers that
// would register winds are not part of this build, so the update only
// refreshes its cached global wind.
#include "Modules/Terrain/SpeedTreeWind.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryPool;
class ShaderPropertySheet;

// A tree with a wind of its own at its bounds; from the "SpeedTreeLocalWind" pool.
struct SpeedTreeLocalWind
{
    AABB bounds;
    SpeedTreeWind wind;
    bool dirty = false;
};

class SpeedTreeWindManager
{
public:
    struct SharedWind
    {
        SpeedTreeWind* wind;
        bool dirty;
    };

    SpeedTreeWindManager();
    ~SpeedTreeWindManager();
    SpeedTreeWindManager(const SpeedTreeWindManager&) = delete;
    SpeedTreeWindManager& operator=(const SpeedTreeWindManager&) = delete;

    void Update(float time);
    // The directional wind, recomputed once per update time.
    Vector3f GetGlobalWind();

    // What the tree renderers would call; a wind marked dirty is advanced by
    // the next update, the others only follow the time.
    void AddSharedWind(SpeedTreeWind* wind);
    void MarkSharedWindDirty(SpeedTreeWind* wind);
    SpeedTreeLocalWind* CreateLocalWind(const AABB& bounds);
    void DestroyLocalWind(SpeedTreeLocalWind* local);

    const dynamic_array<SharedWind>& GetSharedWinds() const { return m_SharedWinds; }
    const dynamic_array<SpeedTreeLocalWind*>& GetLocalWinds() const { return m_LocalWinds; }
    float GetCachedGlobalWindTime() const { return m_GlobalWindTime; }
    float GetLastUpdateTime() const { return m_LastUpdateTime; }

private:
    void FeedWind(SpeedTreeWind& wind, const Vector3f& total, float time);

    dynamic_array<SharedWind> m_SharedWinds;
    dynamic_array<SpeedTreeLocalWind*> m_LocalWinds;
    Vector3f m_GlobalWind = Vector3f::zero;
    float m_GlobalWindTime = -1.0f;
    float m_LastUpdateTime = 0.0f;
};

// The manager, the "SpeedTreeLocalWind" pool and the two property sheets
// exist between the start-up entry and the clean-up; null outside.
SpeedTreeWindManager* GetSpeedTreeWindManager();
MemoryPool* GetSpeedTreeLocalWindPool();
// Quality 0: "_WindEnabled" and the fifteen constants; quality 1:
// "_WindEnabled", "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences".
const ShaderPropertySheet* GetWindPropertySheet(int32_t quality);
// Builds one of the two templates, its content hash computed.
void BuildWindPropertySheet(int32_t quality, ShaderPropertySheet& sheet);

// The start-up entry's work and its clean-up (tests run them directly).
void CreateSpeedTreeWindManager();
void DestroySpeedTreeWindManager();
