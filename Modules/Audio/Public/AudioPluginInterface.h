#pragma once
// The binary interface of native audio effect plug-ins: effect and parameter
// definitions, the per-instance state record and the spatializer data.
// Little-endian, 8-byte pointers; the layouts are shared with plug-in
// libraries and must not change.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct AudioEffectState;

enum : uint32_t
{
    kAudioEffectFlagSideChainTarget = 1u << 0,
    kAudioEffectFlagSpatializer = 1u << 1,
    kAudioEffectFlagAmbisonicDecoder = 1u << 2,
    // The spatializer attenuates by distance itself: the source's voices keep
    // their volume and the distance gain only ranks them for virtualisation.
    kAudioEffectFlagAppliesDistanceAttenuation = 1u << 3,
    kAudioEffectFlagWantsListenerData = 1u << 4,
};
// State flags: bits 0-1 come from the host state, bit 3 marks a side-chain target.
enum : uint32_t
{
    kAudioEffectStateRunning = 1u << 0,
    kAudioEffectStatePaused = 1u << 1,
    kAudioEffectStateSideChainTarget = 1u << 3,
};
constexpr uint32_t kAudioEffectHostAPIVersion = 0x10402;

using AudioEffectCallback = int32_t (*)(AudioEffectState* state);
using AudioEffectProcessCallback = int32_t (*)(AudioEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                                               int32_t outChannels);
using AudioEffectSetPositionCallback = int32_t (*)(AudioEffectState* state, uint32_t position);
using AudioEffectSetFloatParameterCallback = int32_t (*)(AudioEffectState* state, int32_t index, float value);
using AudioEffectGetFloatParameterCallback = int32_t (*)(AudioEffectState* state, int32_t index, float* value, char* valueText);
using AudioEffectGetFloatBufferCallback = int32_t (*)(AudioEffectState* state, const char* name, float* buffer, int32_t length);

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    float displayScale;
    float displayExponent;
    uint32_t padding;
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64);

struct AudioEffectDefinition
{
    uint32_t structSize;
    uint32_t paramStructSize;
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t numParameters;
    uint32_t flags;
    uint32_t flagsPadding;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* paramDefs;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    AudioEffectGetFloatBufferCallback getFloatBuffer;
};
static_assert(sizeof(AudioEffectDefinition) == 136);
static_assert(offsetof(AudioEffectDefinition, name) == 32 && offsetof(AudioEffectDefinition, create) == 64);
static_assert(offsetof(AudioEffectDefinition, getFloatBuffer) == 128);

// A plug-in's own distance gain: given the gain the source computed, a
// return of 0 makes *attenuationOut the gain used.
using AudioDistanceAttenuationCallback = int32_t (*)(AudioEffectState* state, float distanceIn, float attenuationIn, float* attenuationOut);

struct AudioSpatializerData
{
    float listenerMatrix[16]; // column-major
    float sourceMatrix[16];
    float spatialBlend;
    float reverbZoneMix;
    float spread; // degrees
    float stereoPan;
    AudioDistanceAttenuationCallback distanceAttenuationCallback; // null when the plug-in has none
    float minDistance;
    float maxDistance;
};
static_assert(sizeof(AudioSpatializerData) == 160);
static_assert(offsetof(AudioSpatializerData, spatialBlend) == 128 && offsetof(AudioSpatializerData, distanceAttenuationCallback) == 144);
static_assert(offsetof(AudioSpatializerData, maxDistance) == 156);

// What an ambisonic decoder reads of the source it decodes for: the first
// 152 bytes as in the spatializer data, then the output's channel count, the
// source's volume (0 while it is muted) and the decoder's parameter values,
// +infinity for a value the source has not set. Owned by the source.
struct AmbisonicDecoderData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float spatialBlend = 0.0f;
    float reverbZoneMix = 0.0f;
    float spread = 0.0f;
    float stereoPan = 0.0f;
    AudioDistanceAttenuationCallback distanceAttenuationCallback = nullptr;
    int32_t ambisonicOutChannels = 0;
    float volume = 1.0f;
    dynamic_array<float> parameters{kMemDynamicArray};
};
static_assert(sizeof(AmbisonicDecoderData) == 192);
static_assert(offsetof(AmbisonicDecoderData, distanceAttenuationCallback) == 144 && offsetof(AmbisonicDecoderData, ambisonicOutChannels) == 152);
static_assert(offsetof(AmbisonicDecoderData, parameters) == 160);

// The interface part of the state record; the engine's own fields follow it.
struct AudioEffectStateInterface
{
    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t flagsPadding;
    void* internal;
    AudioSpatializerData* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostAPIVersion;
    void* ambisonicData;
};
static_assert(sizeof(AudioEffectStateInterface) == 80);
static_assert(offsetof(AudioEffectStateInterface, flags) == 40 && offsetof(AudioEffectStateInterface, internal) == 48);
static_assert(offsetof(AudioEffectStateInterface, dspBufferSize) == 64 && offsetof(AudioEffectStateInterface, ambisonicData) == 72);
