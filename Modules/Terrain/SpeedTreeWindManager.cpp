/*
 * Drives the tree winds once per frame from a player loop system. Winds marked dirty since the
 * last update are fed the current wind and advanced; the others just receive the time. Shared
 * winds belong to their callers and follow the global wind, while local winds live in a memory
 * pool and add the wind computed for their own bounds. Start-up creates the pool, two property
 * sheets for still wind and the manager, and shutdown takes them down again.
 */
#include "Modules/Terrain/SpeedTreeWindManager.h"
#include "Modules/Terrain/TerrainMemory.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/WindZones.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
const char* const kSourceFile = "Modules/Terrain/SpeedTreeWindManager";
const char* const kWindUpdateSystem = "PreUpdate/WindUpdate";
constexpr float kNoWindStrength = 0.000001f;
constexpr uint32_t kLocalWindPoolBlockSize = 16 * 1024;

SpeedTreeWindManager* gSpeedTreeWindManager = nullptr;
MemoryPool* gLocalWindPool = nullptr;
ShaderPropertySheet* gWindPropertySheets[2] = {};

void WindUpdate()
{
    if (!gSpeedTreeWindManager)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    gSpeedTreeWindManager->Update(time ? float(time->GetFrameTime()) : 0.0f);
}

void StartSpeedTreeWind(void*)
{
    CreateSpeedTreeWindManager();
}

void StopSpeedTreeWind(void*)
{
    DestroySpeedTreeWindManager();
}
} // namespace

SpeedTreeWindManager::SpeedTreeWindManager() : m_SharedWinds(kMemTerrain), m_LocalWinds(kMemTerrain) {}

SpeedTreeWindManager::~SpeedTreeWindManager()
{
    // Local winds were built by placement new in pool memory, so each needs an explicit destructor
    // call before its block goes back. The pool must therefore still exist here.
    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        local->~SpeedTreeLocalWind();
        if (gLocalWindPool)
            gLocalWindPool->Deallocate(local);
    }
}

Vector3f SpeedTreeWindManager::GetGlobalWind()
{
    // Update moves m_LastUpdateTime only at its end. The first call after that asks the wind
    // manager again, and later calls, including the one in the next Update, reuse the vector while
    // the time stays the same.
    if (m_GlobalWindTime != m_LastUpdateTime)
    {
        const IWind* wind = GetWindManager();
        m_GlobalWind = wind ? wind->ComputeWindVector(AABB(Vector3f::zero, Vector3f::zero), 0) : Vector3f::zero;
        m_GlobalWindTime = m_LastUpdateTime;
    }
    return m_GlobalWind;
}

void SpeedTreeWindManager::FeedWind(SpeedTreeWind& wind, const Vector3f& total, float time)
{
    const float strength = Magnitude(total);
    // Near zero there is no usable direction to divide out, so the old target direction stays and
    // the tree calms down without turning. A total of (0.3, 0, 0.4) gives strength 0.5 and
    // direction (0.6, 0, 0.8).
    if (strength <= kNoWindStrength)
        wind.SetDirectionAndStrength(wind.GetTargetDirection(), 0.0f);
    else
        wind.SetDirectionAndStrength(total / strength, strength);
    wind.Advance(true, time);
}

void SpeedTreeWindManager::Update(float time)
{
    const Vector3f global = GetGlobalWind();
    for (SharedWind& shared : m_SharedWinds)
    {
        // Storing the time keeps the next real step one frame long, however many updates the wind
        // has sat out. The flag is cleared after each feed, so a wind must be marked again for
        // every update it should move in.
        if (!shared.dirty)
        {
            shared.wind->SetTime(time);
            continue;
        }
        FeedWind(*shared.wind, global, time);
        shared.dirty = false;
    }
    const IWind* wind = GetWindManager();
    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        if (!local->dirty)
        {
            local->wind.SetTime(time);
            continue;
        }
        const Vector3f spherical = wind ? wind->ComputeWindVector(local->bounds, 1) : Vector3f::zero;
        FeedWind(local->wind, global + spherical, time);
        local->dirty = false;
    }
    m_LastUpdateTime = time;
}

void SpeedTreeWindManager::AddSharedWind(SpeedTreeWind* wind)
{
    // Just the pointer is kept and Update dereferences it, so the wind has to outlive its entry.
    // It starts unmarked.
    if (wind)
        m_SharedWinds.push_back(SharedWind{wind, false});
}

void SpeedTreeWindManager::MarkSharedWindDirty(SpeedTreeWind* wind)
{
    for (SharedWind& shared : m_SharedWinds)
    {
        if (shared.wind == wind)
            shared.dirty = true;
    }
}

SpeedTreeLocalWind* SpeedTreeWindManager::CreateLocalWind(const AABB& bounds)
{
    // Callers must handle null, returned when there is no pool or it has no memory to give. The
    // manager owns the result; release it through DestroyLocalWind.
    void* memory = gLocalWindPool ? gLocalWindPool->Allocate(sizeof(SpeedTreeLocalWind)) : nullptr;
    if (!memory)
        return nullptr;
    SpeedTreeLocalWind* local = new (memory) SpeedTreeLocalWind();
    local->bounds = bounds;
    m_LocalWinds.push_back(local);
    return local;
}

void SpeedTreeWindManager::DestroyLocalWind(SpeedTreeLocalWind* local)
{
    for (size_t i = 0; i < m_LocalWinds.size(); ++i)
    {
        // A pointer that is not in the list is ignored, so null does nothing.
        if (m_LocalWinds[i] != local)
            continue;
        m_LocalWinds.erase(m_LocalWinds.begin() + i);
        local->~SpeedTreeLocalWind();
        gLocalWindPool->Deallocate(local);
        return;
    }
}

SpeedTreeWindManager* GetSpeedTreeWindManager()
{
    return gSpeedTreeWindManager;
}

MemoryPool* GetSpeedTreeLocalWindPool()
{
    return gLocalWindPool;
}

const ShaderPropertySheet* GetWindPropertySheet(int32_t quality)
{
    return quality == 0 || quality == 1 ? gWindPropertySheets[quality] : nullptr;
}

// Quality 0 zeroes all the wind constants, any other value just three of them. Clearing first
// drops leftovers when a sheet is rebuilt, and the hash is computed once the last property is set.
void BuildWindPropertySheet(int32_t quality, ShaderPropertySheet& sheet)
{
    sheet.Clear();
    sheet.SetFloat(PropertyIDFromName("_WindEnabled"), 0.0f);
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (quality == 0)
    {
        for (const char* name : kSpeedTreeWindConstantNames)
            sheet.SetVector(PropertyIDFromName(name), zero);
    }
    else
    {
        for (SpeedTreeWindConstant constant : {kWindVector, kWindGlobal, kWindBranchAdherences})
            sheet.SetVector(PropertyIDFromName(kSpeedTreeWindConstantNames[constant]), zero);
    }
    sheet.ComputeHash();
}

void CreateSpeedTreeWindManager()
{
    // A second call leaves the existing manager and its pool alone.
    if (gSpeedTreeWindManager)
        return;
    gLocalWindPool = NewTerrainObject<MemoryPool>(kMemTerrain, kSourceFile, __LINE__, kMemTerrain, true, "SpeedTreeLocalWind",
                                                  uint32_t(sizeof(SpeedTreeLocalWind)), kLocalWindPoolBlockSize);
    for (int32_t quality = 0; quality < 2; ++quality)
    {
        gWindPropertySheets[quality] = NewTerrainObject<ShaderPropertySheet>(kMemTerrain, kSourceFile, __LINE__, kMemTerrain);
        if (gWindPropertySheets[quality])
            BuildWindPropertySheet(quality, *gWindPropertySheets[quality]);
    }
    gSpeedTreeWindManager = NewTerrainObject<SpeedTreeWindManager>(kMemTerrain, kSourceFile, __LINE__);
    RegisterPlayerLoopSystem(kWindUpdateSystem, &WindUpdate);
}

void DestroySpeedTreeWindManager()
{
    // The slot is emptied only if it still holds this function, so a replacement registered by
    // others survives.
    if (FindPlayerLoopSystem(kWindUpdateSystem) == &WindUpdate)
        RegisterPlayerLoopSystem(kWindUpdateSystem, nullptr);
    // The manager goes before the pool, because its destructor returns the remaining local winds
    // to it.
    DeleteTerrainObject(gSpeedTreeWindManager, kMemTerrain);
    for (ShaderPropertySheet*& sheet : gWindPropertySheets)
        DeleteTerrainObject(sheet, kMemTerrain);
    DeleteTerrainObject(gLocalWindPool, kMemTerrain);
}

// After the property-name table (order 0).
static StaticInitCleanupEntry gSpeedTreeWindStaticInit(&StartSpeedTreeWind, &StopSpeedTreeWind, 1);
