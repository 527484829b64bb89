#pragma once
// Failure injection for the kit's tests: output types, speaker modes, rates
// or drivers the system refuses, and a driver list in place of the output's.
#include <cstdint>
#include "Platform/Audio/KitTypes.h"

struct KitOutputDriver;

struct KitOutputFaults
{
    uint32_t refusedOutputTypes = 0;  // one bit per output type
    uint32_t driverlessOutputTypes = 0; // one bit per output type that lists no driver, as without a sound device
    uint32_t refusedSpeakerModes = 0; // one bit per speaker mode
    int32_t refusedRates[4] = {0, 0, 0, 0};
    // With drivers set: driverCount entries in place of the output's drivers.
    int32_t driverCount = -1;
    const KitOutputDriver* drivers = nullptr;
    // What selecting each driver answers once initialised.
    KitResult setDriverResults[8] = {};
    bool refuseInit = false;
};

// Null: no faults. The record must outlive its use.
void SetKitOutputFaults(const KitOutputFaults* faults);
const KitOutputFaults* GetKitOutputFaults();
