#pragma once
// The live graph of a mixer in the kit, built from its constant: a channel
// group per mixer group, arranged as the group tree under a muted
// "MuteGroup" until the mixer routes it; the groups' effects (the kit's own,
// plug-ins, and the mixer's faders, sends, receives and ducking) with wet/dry
// connections; side-chain buffers; and the flat parameter values that
// snapshot transitions and exposed overrides move every frame, pushed to the
// kit only where they changed. A plain structure with functions of its own,
// owned by one mixer, allocated from its allocator, called on the main
// thread. The constant must keep the runtime's rules
// (FindMixerConstantFault); the runtime indexes it without further checks.
//
// Kit failures print "Kit error in <module> line <n>: code=<text> (<code>)"
// to the console and leave the object concerned null; later steps skip it.
#include <cstdint>
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"

class AudioEffectInternal;
class KitChannelGroup;
class KitDSP;
class KitSystem;

namespace audio::mixer
{
struct MixerEffectInstance;
struct MixerFaderState;
struct MixerParameterState;

// The mixer's own effects, each made from its definition once per runtime.
enum MixerBuiltinEffect : int32_t
{
    kMixerBuiltinVUFader,
    kMixerBuiltinEmbeddedFader,
    kMixerBuiltinSend,
    kMixerBuiltinReceive,
    kMixerBuiltinDuckVolume,
    kMixerBuiltinEffectCount
};

struct AudioMixerRuntime
{
    KitChannelGroup** groupChannelGroups = nullptr;
    // The group's "VUFader", or null.
    KitDSP** headFaderDSPs = nullptr;
    MixerFaderState* embeddedFaderStates = nullptr;
    MixerFaderState* headFaderStates = nullptr;
    MixerEffectInstance* effectInstances = nullptr;
    MixerParameterState* parameters = nullptr;
    // Per group: muted by mute and solo.
    uint8_t* groupMuted = nullptr;
    KitChannelGroup* muteGroup = nullptr;
    float* sideChainMemory = nullptr;
    const AudioMixerConstant* constant = nullptr;
    AudioEffectInternal* builtinEffects[kMixerBuiltinEffectCount] = {};

    // The graph, the parameters at the start snapshot (clamped to the
    // snapshots there are) and one update with delta 0; null only without a
    // kit system.
    static AudioMixerRuntime* Create(const AudioMixerConstant& constant, KitSystem* system, memory::Allocator& allocator, int32_t startSnapshot,
                                     bool enableSuspend);
    // Advances the transition, pushes what changed, and suspends the master
    // output when nothing plays and its level has stayed below the threshold
    // (a power ratio) for a second of samples.
    static void Update(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, KitSystem* system, float deltaTime,
                       float suspendThreshold);
    // Releases the kit objects and every block; null is ignored. Without a
    // kit system (it went first, and its objects with it) only the blocks go.
    static void Release(AudioMixerRuntime* runtime, const AudioMixerConstant& constant, KitSystem* system, memory::Allocator& allocator);

    // Another snapshot starts from the current values; the duration is taken
    // in every case (for the current snapshot the transition goes on).
    static void TransitionToSnapshot(AudioMixerRuntime& runtime, int32_t snapshot, float duration);
    static int32_t FindSnapshot(const AudioMixerConstant& constant, const char* name);
    static int32_t FindExposedParameter(const AudioMixerConstant& constant, const char* name);
    static void SetExposedValue(AudioMixerRuntime& runtime, uint32_t exposedIndex, float value);
    static void ClearExposedValue(AudioMixerRuntime& runtime, uint32_t exposedIndex);
    static void ClearExposedValues(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
    static int32_t FindGroupIndex(const AudioMixerConstant& constant, const GUID& guid);
    // The group's channel group, the mute group while it is muted, null for an unknown GUID.
    static KitChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, const AudioMixerRuntime& runtime, const GUID& guid);
    // The master group moves under the target (out of the mute group or an earlier target).
    static void ConnectOutput(AudioMixerRuntime& runtime, KitChannelGroup* target);
    static void SetMuteState(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t groupIndex, bool muted);
    static void ApplyEffectBypass(const AudioMixerConstant& constant, AudioMixerRuntime& runtime);
    // Switches the master group's head unit off or on; waking an active head
    // re-arms the countdown to a second of samples.
    static void SetSuspended(AudioMixerRuntime& runtime, bool suspend);
    // A voice plays in the group or below it.
    static bool IsAnythingPlaying(KitChannelGroup* group);
};
} // namespace audio::mixer
