#pragma once
// Stored layouts of older particle data that both the tests and the fuzz
// target write type trees and bytes from.
#include <cstdint>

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
