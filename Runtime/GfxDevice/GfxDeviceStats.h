#pragma once
// The counters a device keeps per frame; saved and restored as one record.
#include <cstdint>

struct GfxDeviceStats
{
    uint32_t drawCalls = 0;
    uint32_t dynamicBatches = 0;
    uint32_t dynamicBatchedDrawCalls = 0;
    uint64_t vertices = 0;
    uint64_t primitives = 0;
    uint32_t setPassCalls = 0;
    uint32_t renderTargetSwitches = 0;
    // Seconds spent building dynamic batches.
    double dynamicBatchingTime = 0.0;
    uint64_t startTicks = 0;
    float renderTime = 0.0f;
    // Ticks spent clearing camera targets.
    uint64_t clearTicks = 0;
    bool insideFrame = false;
    // Fixed limits the device reports with its counters; never changed.
    uint32_t limits[7] = {64, 64, 4, 4, 4, 0xC000, 0};

    // The counters back to zero; the limits stay.
    void Reset();
};
