#pragma once
// The mixer's own DSPs besides ducking: faders, which apply a group's
// volume with a per-block ramp and measure the level that lets a silent
// mixer suspend; sends, which add a group's signal with a ramped gain into
// a side-chain buffer; and receives, which add a side-chain buffer into
// another group's signal. The fields the main thread writes while the
// mixer thread runs are relaxed atomics: a block sees the old or the new value.
#include <atomic>
#include <cstdint>
#include "Modules/Audio/Public/AudioPluginInterface.h"

class KitDSP;
class KitDSPConnection;

namespace audio::mixer
{
enum : uint32_t
{
    kFaderApplyGain = 1u,
    kFaderSuspendLevel = 4u
};

struct MixerFaderState
{
    std::atomic<float> targetGain{0.0f};
    std::atomic<float> currentGain{0.0f};
    float levelCoefficient = 0.0f;
    std::atomic<float> suspendLevel{0.0f};
    std::atomic<uint32_t> flags{0};
    // Samples left before the mixer may suspend; -1 when disarmed.
    std::atomic<int32_t> suspendCountdown{0};

    // A one-pole level detector covering 99 % of a step in 0.3 seconds.
    void InitLevelDetector(float sampleRate);
};

struct MixerEffectInstance
{
    KitDSP* dsp = nullptr;
    KitDSPConnection* wetConnection = nullptr;
    KitDSPConnection* dryConnection = nullptr;
    std::atomic<float> wetGain{0.0f};
    std::atomic<float> sendGain{0.0f};
    float* sideChainBuffer = nullptr;
};

namespace MixerFader
{
int32_t Process(AudioEffectState* state, float* in, float* out, uint32_t frames, int32_t inChannels, int32_t outChannels);
}
namespace MixerSend
{
int32_t Process(AudioEffectState* state, float* in, float* out, uint32_t frames, int32_t inChannels, int32_t outChannels);
}
namespace MixerReceive
{
int32_t Process(AudioEffectState* state, float* in, float* out, uint32_t frames, int32_t inChannels, int32_t outChannels);
}

// The definitions the runtime instantiates: "VUFader", "EmbeddedFader", "Send", "Receive".
const AudioEffectDefinition& GetVUFaderDefinition();
const AudioEffectDefinition& GetEmbeddedFaderDefinition();
const AudioEffectDefinition& GetSendDefinition();
const AudioEffectDefinition& GetReceiveDefinition();
} // namespace audio::mixer
