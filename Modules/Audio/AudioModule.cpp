// The Audio module's entry. Its start-up fills the player loop's two audio
// systems: the frame update of the audio manager and then of the sound
// layer, and the fixed-step update; its shut-down empties them.
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
ModuleFlag gAudioModuleFlag;
const ComponentRequirementPair kAudioRequirements[] = {
    {"AudioListener", "Transform"},
    {"AudioSource", "Transform"},
};
ModuleDescriptor gAudioDescriptor;
const char* const kUpdateAudioSystem = "PostLateUpdate/UpdateAudio";
const char* const kAudioFixedUpdateSystem = "FixedUpdate/AudioFixedUpdate";

void UpdateAudio()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    manager->Update();
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

void AudioFixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

// The engine fills the player loop's table after the modules started.
void RegisterAudioSystems()
{
    RegisterPlayerLoopSystem(kUpdateAudioSystem, &UpdateAudio);
    RegisterPlayerLoopSystem(kAudioFixedUpdateSystem, &AudioFixedUpdate);
}
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Audio()
{
    gAudioDescriptor = {kAudioRequirements, sizeof(kAudioRequirements) / sizeof(kAudioRequirements[0])};
    return &gAudioDescriptor;
}

void AudioModuleStartup()
{
    if (!gAudioModuleFlag.BeginStartup())
        return;
    CallbackArray<>& initialized = GlobalCallbacks::Get().initializedEngineNoGraphics;
    if (!initialized.IsRegistered(&RegisterAudioSystems))
        initialized.Register(&RegisterAudioSystems);
}

void AudioModuleShutdown()
{
    if (!gAudioModuleFlag.BeginShutdown())
        return;
    GlobalCallbacks::Get().initializedEngineNoGraphics.Unregister(&RegisterAudioSystems);
    if (FindPlayerLoopSystem(kUpdateAudioSystem) == &UpdateAudio)
        RegisterPlayerLoopSystem(kUpdateAudioSystem, nullptr);
    if (FindPlayerLoopSystem(kAudioFixedUpdateSystem) == &AudioFixedUpdate)
        RegisterPlayerLoopSystem(kAudioFixedUpdateSystem, nullptr);
}
