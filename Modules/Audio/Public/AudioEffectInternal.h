#pragma once
// Turns an effect definition (a native plug-in's, or the engine's own) into
// a kit DSP description, makes kit DSPs of it, and bridges every kit
// callback to the definition's with a per-instance state record. The
// description is counted: one reference per AudioEffectInternal and one per
// live instance, so a definition that leaves the registry keeps serving its
// running DSPs until they are released.
#include <cstdint>
#include "Modules/Audio/Public/AudioPluginInterface.h"
#include "Platform/Audio/KitTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct AudioEffectDescription;

// The state a definition's callbacks receive: the interface, then the engine's fields.
struct AudioEffectState : AudioEffectStateInterface
{
    AudioEffectDescription* description;
    KitDSP* dsp;
};

class AudioEffectInternal
{
public:
    explicit AudioEffectInternal(const AudioEffectDefinition& definition);
    ~AudioEffectInternal();
    AudioEffectInternal(const AudioEffectInternal&) = delete;
    AudioEffectInternal& operator=(const AudioEffectInternal&) = delete;

    // Null on failure. With spatializerData given, it receives the instance's
    // spatializer data (the listener's for definitions that ask for it).
    KitDSP* CreateDSP(KitSystem* system, void* effectData, float* sideChainBuffer, void* ambisonicData, AudioSpatializerData** spatializerData) const;

    // The copy of the definition (its name as cut to 31 characters).
    const AudioEffectDefinition& GetDefinition() const;
    const KitDSPDescription& GetKitDescription() const;
    const KitDSPParameterDescription* GetKitParameters() const;
    bool m_FoundInLastScan = true;

    // The registry, refreshed from the native plug-ins; null with count 0
    // while audio is disabled or has no kit system.
    static AudioEffectInternal** GetRegisteredEffects(int32_t* count);
    static void GetEffectsWithFlags(dynamic_array<AudioEffectInternal*>& out, uint32_t flagMask);

private:
    AudioEffectDescription* m_Description;
};

// The flags of the definition a state was made from (a DSP's user data is its state).
uint32_t GetAudioEffectDefinitionFlags(const AudioEffectState& state);

// The native plug-ins that list effect definitions: each lister answers its
// count and points at its array of definitions.
using AudioEffectDefinitionLister = int32_t (*)(AudioEffectDefinition*** definitions);
void RegisterAudioEffectDefinitionLister(AudioEffectDefinitionLister lister);
void UnregisterAudioEffectDefinitionLister(AudioEffectDefinitionLister lister);
