#pragma once
// The kit's own effects, made by type number (KitSystem::CreateDSPByType):
// 1 "Mixer" passes its input on; 2 "Lowpass" and 3 "Highpass" are one-pole
// filters of each channel with one parameter, the cutoff frequency in Hz.
#include <cstdint>
#include "Platform/Audio/KitTypes.h"

enum : int32_t
{
    kKitDSPTypeMixer = 1,
    kKitDSPTypeLowpass = 2,
    kKitDSPTypeHighpass = 3,
};

// The description of a built-in type; false for a type the kit does not have.
bool GetKitBuiltinDSPDescription(int32_t type, KitDSPDescription& out);
