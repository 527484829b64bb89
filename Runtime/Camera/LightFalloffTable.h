#pragma once
// The falloff curves handed to the realtime GI kit: 16 samples per (falloff
// kind, range), built on request and cached by a 128-bit key of the two.
// Kinds 3 and 4 follow the engine's own falloff and share one table.
#include <cstdint>
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

constexpr int32_t kLightFalloffTableSize = 16;
constexpr int32_t kLightFalloffSampleCount = 13;

class QuarnInputLightFalloffTable : public ThreadSharedObject
{
public:
    QuarnInputLightFalloffTable(MemLabelId label, int32_t kind, float range);
    // Frees the sample block and forgets it (a second call does nothing);
    // the GI kit calls it once it has taken the curve.
    virtual void ReleaseTableData();
    // Releases the sample block if still held.
    ~QuarnInputLightFalloffTable() override;
    // Null once released.
    const float* GetValues() const { return m_Values; }
    int32_t GetKind() const { return m_Kind; }
    float GetRange() const { return m_Range; }
    float* GetValuesForWrite() { return m_Values; }

private:
    float* m_Values;
    int32_t m_Kind;
    float m_Range;
};

// What the GI kit supplies: its default table, its thirteen sample
// distances and the curves of kinds 0 and 1.
struct GIFalloffCurves
{
    float defaults[kLightFalloffTableSize] = {};
    float sampleDistances[kLightFalloffSampleCount] = {};
    float (*inverseSquareCurve)(float distanceSquared, float inverseRangeSquared) = nullptr;
    float (*quadraticCurve)(float distanceSquared) = nullptr;
};

// The falloff kind and range of one light.
struct LightFalloffSelector
{
    int32_t kind;
    float range;
};

class LightFalloffTableCache
{
public:
    explicit LightFalloffTableCache(const GIFalloffCurves& curves) : m_Curves(curves) {}
    ~LightFalloffTableCache();
    LightFalloffTableCache(const LightFalloffTableCache&) = delete;
    LightFalloffTableCache& operator=(const LightFalloffTableCache&) = delete;

    // The cached table (the cache keeps its own reference); null when out of memory.
    QuarnInputLightFalloffTable* Get(int32_t kind, float range);
    size_t GetCachedCount() const { return m_Entries.size(); }
    // With more than twice as many cached tables as lights, keeps only the
    // tables the lights select (the shared table stays); true when it pruned.
    bool Prune(const LightFalloffSelector* lights, size_t lightCount);

    // SpookyHash V2 over the kind, then over the range with the seeds that gave.
    static void ComputeKey(int32_t kind, float range, uint64_t& first, uint64_t& second);

private:
    struct Entry
    {
        uint64_t first, second;
        QuarnInputLightFalloffTable* table;
    };
    QuarnInputLightFalloffTable* Build(int32_t kind, float range);

    GIFalloffCurves m_Curves;
    dynamic_array<Entry> m_Entries{kMemGI};
    QuarnInputLightFalloffTable* m_Shared = nullptr;
};
