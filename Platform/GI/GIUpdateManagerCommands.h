#pragma once
// The null solver's queued requests, one record each, run in order.
#include "Platform/GI/GIUpdateManager.h"

class Semaphore;

enum class GICommandKind : uint8_t
{
    kAddSystem,
    kRemoveSystem,
    kReleaseSolutionSpace,
    kAddProbeSet,
    kRemoveProbeSet,
    kRemoveLight,
    kUpdateLight,
    kSetWorkerProperties,
    kSetEnvironment,
    kEnvironmentWithoutData,
    kMarkAll,
    kSetUpdateCounter,
    kSetSystemParameter,
    kSetSystemAlbedoData,
    kSetProbeSetParameter,
    kCopyInputLighting,
    kStep,
    kFlush,
    kStop,
};

struct GICommand
{
    explicit GICommand(GICommandKind commandKind) : kind(commandKind) {}

    GICommandKind kind;
    Hash128 identifier;
    Hash128 value;
    int32_t number = 0;
    GISystemBase* system = nullptr;
    GIProbeSet* probeSet = nullptr;
    GISolutionSpace* space = nullptr;
    GISystemParameterSetter systemSetter = nullptr;
    GISystemAlbedoSetter albedoSetter = nullptr;
    GISystemAlbedoData albedo;
    GIProbeSetParameterSetter probeSetSetter = nullptr;
    GILightCommand light;
    GIWorkerProperties properties;
    float mean[3] = {0.0f, 0.0f, 0.0f};
    dynamic_array<float>* out = nullptr;
    Semaphore* done = nullptr;
};
