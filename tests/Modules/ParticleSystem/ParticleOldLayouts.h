#pragma once
// Stored layouts of older particle data that both the tests and the fuzz
// target write type trees and bytes from.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ShapeObjectReference.h"

// A pulse of version 1: its count was a range of two whole numbers.
struct OldBurstLayout
{
    static const char* GetTypeString() { return "ParticleSystemEmissionBurst"; }
    float time = 0.0f;
    uint32_t minCount = 0;
    uint32_t maxCount = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(time, "time");
        transfer.Transfer(minCount, "minCount");
        transfer.Transfer(maxCount, "maxCount");
    }
};

// The collision module's first layout: the three response factors as plain
// floats before they were curves.
struct OldCollisionLayout
{
    static const char* GetTypeString() { return "CollisionModule"; }
    bool enabled = true;
    int32_t type = 1;
    int32_t collisionMode = 0;
    float dampen = 0.25f;
    float bounce = 1.5f;
    float energyLossOnCollision = 0.75f;
    float radiusScale = 0.7f;
    int32_t quality = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(radiusScale, "radiusScale");
        transfer.Transfer(quality, "quality");
    }
};

// The sub-emitter module's first layout: two systems per type (birth,
// collision, death) as six references, held as instance ids.
inline constexpr char kOldSubEmitterReference[] = "PPtr<ParticleSystem>";
struct OldSubModuleLayout
{
    static const char* GetTypeString() { return "SubModule"; }
    bool enabled = true;
    ShapeObjectReference<kOldSubEmitterReference> references[6];
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[6] = {"subEmitterBirth",     "subEmitterBirth1", "subEmitterCollision",
                                              "subEmitterCollision1", "subEmitterDeath",  "subEmitterDeath1"};
        transfer.SetVersion(1);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        for (int k = 0; k < 6; ++k)
            transfer.Transfer(references[k], kNames[k]);
    }
};
